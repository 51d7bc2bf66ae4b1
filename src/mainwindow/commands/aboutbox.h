#pragma once
// Help, "&About": the program's name and version, the driver layer's version, a line per
// active spectrometer, the operating system and the physical memory, shown in the about box.
#include "platform/kr4107/kr4107.h"
#include "state/records.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace mainwindow {

struct aboutboxtype {
    QString title;
    QString product;
    QString version;
    QString notice;
    platform::VersionText library{};
    core::DeviceIdentity identities[8]{};
    uint8_t detectorTypes[8]{};
    platform::VersionText firmware[8]{};
    platform::VersionText fpga[8]{};
};

// The record of the menu command: every active channel's versions (a failing query shows
// "Error in QVX_GetVersionInfo" and leaves its texts as they were), identity and detector type;
// in simulation mode one channel "Simulated" without versions.
aboutboxtype AboutRecord();
// The menu command: AboutRecord shown in the about box.
void About1Click();
// Creates the about box, fills it from the record, shows it modally and frees it.
void ShowAboutBox(const aboutboxtype &record);

// The list's line per active channel: serial number in 9 characters, detector name in 16,
// firmware and FPGA versions, two blanks apart. A detector type without a name gives an empty column.
QStringList AboutListLines(const aboutboxtype &record);

enum class OsPlatform { Windows9x, WindowsNT, Other };
// The operating-system line. The 9x and NT platforms name the Windows versions they know
// (" 64 bit" added on NT where the version tells), followed by the build and the service pack
// when there is one; any other platform gives "<system> <major>.<minor>".
QString ShowOSVersion(OsPlatform platform, int major, int minor, uint32_t build, const QString &servicePack,
                      bool win64, const QString &systemName = QStringLiteral("Windows"));
// The line of this system: the kernel's name and release (uname).
QString SystemOSVersion();

// Total physical memory in MB, rounded up, and its line, which names this system (its kernel).
int64_t PhysicalMemoryMB(uint64_t bytes);
QString PhysicalMemoryText(uint64_t bytes);
// Total physical memory of this system in bytes (0 when unknown).
uint64_t SystemPhysicalMemory();

} // namespace mainwindow
