#pragma once
// Settings files of the applications, kept in ProgramDir: process outputs ("digital.ini",
// "analog.ini"), oxygen ("oxygen.ini"), the chemometry model list, LIBS ("libs.ini"), and the
// lamp line lists of the chart overlays. A load creates a missing file; a save rewrites it whole.
// A damaged file gives nothing of it: it is kept aside and replaced (core::LoadSettingsFile), the
// defaults taken (the process outputs keep the values in use).
#include "state/global.h"

#include <QString>
#include <array>
#include <cstdint>

namespace core {

struct LampLineList {
    std::array<double, 200> Wavelength{};  // nm
    std::array<double, 200> Intensity{};   // relative
    std::array<uint8_t, 200> Marker{};
};

constexpr int MaxLampLines = 199;

void LoadDigitalIni();
void SaveDigitalIni();
void LoadAnalogIni();
void SaveAnalogIni();
void LoadOxygenIni();
void SaveOxygenIni();
// fileName is relative to ProgramDir.
void LoadChemModelList(const QString &fileName);
void SaveChemModelList(const QString &fileName);
// The values of oxygen.ini and chem.ini, and those read from them, are kept by channel position
// and belong to the instruments at those positions. Where each position's values come from once
// the instruments moved: position k takes those of position moves[k] before, or the defaults (-1).
using SlotMoves = PerChannel<int>;
// The moves for the instruments that owned the positions (owners: a serial number, empty for a
// position of no instrument) and the serial numbers at the channels now (empty past them); owners
// becomes the owners after. An instrument that stayed takes its values to its channel; one that
// came takes those of its channel's position when no instrument owned them, else the defaults;
// the values of one that went move to a position no instrument holds, and come back with it; the
// values of no instrument stay at their position where they can; what finds no position is
// dropped, the values of no instrument first.
SlotMoves FollowSlots(PerChannel<QString> &owners, const PerChannel<QString> &now);
// At every full configuration of the window (global.SettingsSlotOwners known from the first on):
// after a device change the oxygen and chemometry values, in memory and in their files, follow
// their instruments.
void FollowSettingsInstruments();

// Also works out LibsMinIntDelay from the active channels' detectors.
void LoadLibsIni();
// LibsMinIntDelay from the active channels' detectors.
void TakeLibsMinIntDelay();
void SaveLibsIni();
// Reads up to MaxLampLines lines of a lamp line list (full path) into lines; count is the number
// taken. A missing file changes nothing.
void ReadLampLines(const QString &fileName, int16_t &count, LampLineList &lines);

} // namespace core
