#pragma once
// Settings files of the applications, kept in ProgramDir: process outputs ("digital.ini",
// "analog.ini"), oxygen ("oxygen.ini"), the chemometry model list, LIBS ("libs.ini"), and the
// lamp line lists of the chart overlays. A load creates a missing file; a save rewrites it whole.
// A damaged file gives nothing of it: it is kept aside and replaced (core::LoadSettingsFile), the
// defaults taken (the process outputs keep the values in use).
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
// Also works out LibsMinIntDelay from the active channels' detectors.
void LoadLibsIni();
void SaveLibsIni();
// Reads up to MaxLampLines lines of a lamp line list (full path) into lines; count is the number
// taken. A missing file changes nothing.
void ReadLampLines(const QString &fileName, int16_t &count, LampLineList &lines);

} // namespace core
