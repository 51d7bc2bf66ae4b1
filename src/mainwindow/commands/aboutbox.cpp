/*
 * Gathers the about box's record from the global device state, turns it into the dialog's texts
 * and list lines, and builds the operating-system and memory lines. AboutRecord fills an
 * aboutboxtype by querying each active channel, and About1Click hands it to ShowAboutBox, which
 * builds the dialog, fills it through versionText and AboutListLines and shows it modally.
 * ShowOSVersion maps a platform and version numbers to a name, and SystemOSVersion feeds it the
 * release from uname. PhysicalMemoryText turns a byte count into a line that names the kernel.
 */
#include "mainwindow/commands/aboutbox.h"

#include "mainwindow/commands/TAboutBox.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <memory>

namespace mainwindow {

using core::global;

namespace {

// Each fixed-size version text (library, firmware, FPGA) becomes a QString through the same
// platform helper.
QString versionText(const platform::VersionText &text)
{
    return platform::FixedText(text);
}

// The kernel's name (uname).
QString systemName()
{
    // Zero-initialised; sysname is read only when uname succeeds.
    utsname u{};
    return uname(&u) == 0 ? QString::fromLocal8Bit(u.sysname) : QStringLiteral("unknown");
}

} // namespace

aboutboxtype AboutRecord()
{
    const core::Global &g = global;
    aboutboxtype r;
    r.title = QStringLiteral("About Quintelle©");
    r.product = QStringLiteral("Quintelle©");
    r.version = QStringLiteral("Version 7.5.0");
    r.notice = QStringLiteral("Quintelle is the operating program of the Ostrelon fibre-optic spectrometers.");
    // No device is queried in simulation mode: only the first identity gets the serial text, and
    // every version text keeps its value-initialised state.
    if (g.SimulationMode) {
        platform::SetFixedText(r.identities[0].SerialNumber, QStringLiteral("Simulated"));
        return r;
    }
    // Inactive channels keep their zero identity, detector type and version texts.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        // Every query is handed the same r.library as output. A failing query is only reported:
        // the identity and detector type are still copied below.
        if (platform::QVX_GetVersionInfo(g.DeviceHandles[ch], r.fpga[ch], r.firmware[ch], r.library) != platform::QVX_OK)
            platform::ShowMessage(QStringLiteral("Error in QVX_GetVersionInfo"));
        r.identities[ch] = g.DeviceIdentities[ch];
        r.detectorTypes[ch] = g.DeviceConfigs[ch].DetectorType;
    }
    return r;
}

void About1Click()
{
    ShowAboutBox(AboutRecord());
}

QStringList AboutListLines(const aboutboxtype &record)
{
    QStringList lines;
    // The same active test as AboutRecord, so the lines follow the channels in order.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        // The serial number in its nine characters, so that the columns stand under their headings.
        lines << kit::Format(QStringLiteral("%-9s  %-16s  %s  %s"),
                             {platform::FixedText(record.identities[ch].SerialNumber),
                              core::DetectorTypeName(record.detectorTypes[ch]), versionText(record.firmware[ch]),
                              versionText(record.fpga[ch])});
    }
    return lines;
}

void ShowAboutBox(const aboutboxtype &record)
{
    // The unique_ptr frees the dialog when ShowAboutBox returns after the modal show.
    const auto box = std::make_unique<TAboutBox>();
    box->setWindowTitle(record.title);
    box->SKUName->setText(record.product);
    box->Version->setText(record.version);
    box->Notice->setText(record.notice);
    box->lblDLLversion->setText(QStringLiteral("KR4107 driver layer version: ") + versionText(record.library));
    box->ListBox1->addItems(AboutListLines(record));
    platform::ShowModal(box.get(), record.title);
}

QString ShowOSVersion(OsPlatform platform, int major, int minor, uint32_t build, const QString &servicePack,
                      bool win64, const QString &systemName)
{
    QString name;
    switch (platform) {
    case OsPlatform::Windows9x:
        // Minor 0 and minor 3 both name the first 9x release. Any 9x version not listed falls back
        // to "Windows major.minor".
        if (major == 4 && (minor == 0 || minor == 3))
            name = QStringLiteral("Windows 95");
        else if (major == 4 && minor == 10)
            name = QStringLiteral("Windows 98");
        else if (major == 4 && minor == 90)
            name = QStringLiteral("Windows Me");
        else
            name = kit::Format(QStringLiteral("Windows %d.%d"), {major, minor});
        // The 9x platform keeps only the low 16 bits of the build: build 67109814 becomes 67109814
        // % 65536 = 950.
        build %= 65536;
        break;
    case OsPlatform::WindowsNT:
        if (major == 5) {
            name = minor == 0   ? QStringLiteral("Windows 2000")
                   : minor == 1 ? QStringLiteral("Windows XP")
                                : kit::Format(QStringLiteral("Windows %d.%d"), {major, minor});
            // On 5.0 the 64-bit flag is ignored; only 5.1 and later get the suffix.
            if (minor > 0 && win64)
                name += QStringLiteral(" 64 bit");
        } else if (major == 6) {
            name = minor == 0 ? QStringLiteral("Windows Vista") : kit::Format(QStringLiteral("Windows %d.%d"), {major, minor});
            if (win64)
                name += QStringLiteral(" 64 bit");
        } else {
            name = kit::Format(QStringLiteral("Windows NT %d.%d"), {major, minor});
        }
        break;
    case OsPlatform::Other:
        // Other platforms return here, without build or service pack: systemName "Linux" with 6
        // and 1 gives "Linux 6.1".
        return kit::Format(QStringLiteral("%s %d.%d"), {systemName, major, minor});
    }
    // A service pack of only blanks counts as none.
    if (!servicePack.trimmed().isEmpty())
        return kit::Format(QStringLiteral("%s (Build %d: %s)"), {name, build, servicePack});
    return kit::Format(QStringLiteral("%s (Build %d)"), {name, build});
}

QString SystemOSVersion()
{
    utsname u{};
    if (uname(&u) != 0)
        return ShowOSVersion(OsPlatform::Other, 0, 0, 0, {}, false, QStringLiteral("unknown"));
    // Only the leading major.minor digits of the release are used, so "6.1.0-arch" gives 6 and 1.
    // A release that does not match yields empty captures, which convert to 0.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)")).match(QString::fromLocal8Bit(u.release));
    return ShowOSVersion(OsPlatform::Other, m.captured(1).toInt(), m.captured(2).toInt(), 0, {}, false,
                         QString::fromLocal8Bit(u.sysname));
}

int64_t PhysicalMemoryMB(uint64_t bytes)
{
    constexpr uint64_t kMB = 1048576;
    // Any remainder rounds up: 1048577 bytes give 1 + 1 = 2 MB, while exactly 1048576 bytes give
    // 1.
    return static_cast<int64_t>(bytes / kMB + (bytes % kMB != 0 ? 1 : 0));
}

QString PhysicalMemoryText(uint64_t bytes)
{
    return kit::Format(QStringLiteral("Physical memory available to %s: %d MB"), {systemName(), PhysicalMemoryMB(bytes)});
}

uint64_t SystemPhysicalMemory()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes. Widening to 64 bits before the product keeps the
    // byte count from overflowing.
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

} // namespace mainwindow
