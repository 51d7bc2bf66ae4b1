/*
 * Writes the scans recorded to RAM as files. Each scan becomes a spectrum file in the V70 layout,
 * built from the recording's instrument and configuration plus the scan's stored counts and
 * timestamp, and a text file holding its time since the recording's start. Both read the global
 * stored scans, timestamps and start time, so a scan index beyond what was received gives zero
 * data and zero time instead of failing. File names are a base plus a five-digit number counted
 * from 1, and ScanFileBase strips such a number from a name the user chose.
 */
#include "modes/scanfiles.h"

#include "files/rtfwriter.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QFileInfo>
#include <algorithm>

namespace modes {

using core::global;

files::SpectrumFileV70 BuildScanFile(int scan, const RecordedInstrument &run)
{
    const core::Global &g = global;
    const core::MeasConfig &config = run.config;
    const QDateTime now = kit::Now();
    files::SpectrumFileV70 f;
    f.SerialNumber = run.serialNumber;
    f.FriendlyName = run.friendlyName;
    for (std::size_t i = 0; i < f.Coefficients.size(); ++i)
        f.Coefficients[i] = static_cast<float>(run.coefficients[i]);
    f.StartPixel = config.StartPixel;
    f.StopPixel = config.StopPixel;
    // Mode and channel are fixed at 0, and the save time is the moment of writing, not the time of
    // the scan.
    f.Mode = 0;
    f.Channel = 0;
    f.LaserWavelength = config.LaserWavelength;
    f.LaserDelay = config.LaserDelay;
    f.LaserWidth = config.LaserWidth;
    f.StrobeControl = config.StrobeControl;
    f.SaveTime = files::PackFileTime(now.time());
    f.SaveDate = files::PackFileDate(now.date());
    // A negative scan index is clamped to 0.
    const auto s = static_cast<std::size_t>(std::max(scan, 0));
    f.ScanTimestamp = s < g.StoreToRamTimestamps.size() ? static_cast<float>(g.StoreToRamTimestamps[s]) : 0.0f;
    f.DynamicDark = config.DynamicDark;
    f.SmoothingPixels = run.smoothingPixels;
    f.SmoothModel = config.SmoothModel;
    f.TriggerMode = config.TriggerMode;
    f.TriggerSource = config.TriggerSource;
    f.TriggerSourceType = config.TriggerSourceType;
    // Raw counts of the run's pixels; a row shorter than the range (none received) gives 0.
    const std::vector<double> *row = s < g.StoreToRamScans.size() ? &g.StoreToRamScans[s] : nullptr;
    // The data always holds StopPixel minus StartPixel plus one values; pixels 100 to 199, for
    // example, give 100 values.
    for (int p = config.StartPixel; p <= config.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p - config.StartPixel);
        f.Data.push_back(row && i < row->size() ? static_cast<float>((*row)[i]) : 0.0f);
    }
    f.IntegrationTime = config.IntegrationTime;
    f.Averages = config.NrOfAverages;
    f.IntegrationDelay = config.IntegrationDelay;
    return f;
}

namespace {

QByteArray scanFileBytes(int scan, const RecordedInstrument &run)
{
    kit::BinaryWriter out;
    files::WriteSpectrumFileV70(out, BuildScanFile(scan, run));
    return out.bytes();
}

QByteArray scanTimeFileBytes(int scan)
{
    // The time text is written in Windows-1252 with a CRLF line end.
    return kit::ToWindows1252(ScanTimeText(scan)) + "\r\n";
}

} // namespace

void SaveScanFile(const QString &fileName, int scan, const RecordedInstrument &run)
{
    kit::WriteFileBytes(fileName, scanFileBytes(scan, run));
}

QString ScanTimeText(int scan)
{
    const std::vector<uint32_t> &stamps = global.StoreToRamTimestamps;
    const auto s = static_cast<std::size_t>(std::max(scan, 0));
    // Ticks of 10 us on a 32-bit counter that may wrap; microseconds need more than 32 bits.
    const uint32_t ticks = s < stamps.size() ? stamps[s] - global.StoreToRamStartTime : 0u;
    // The ticks are widened to 64 bits before the multiplication by 10: a start of 0xFFFFFFF0 and
    // a stamp of 0x10 give 32 ticks, which is 320 us, right-aligned in ten characters.
    return kit::Format(QStringLiteral("%10d"), {static_cast<int64_t>(ticks) * 10});
}

void SaveScanTimeFile(const QString &fileName, int scan)
{
    kit::WriteFileBytes(fileName, scanTimeFileBytes(scan));
}

void SaveScanFiles(const QString &folder, const QString &base, int first, int last, const RecordedInstrument &run,
                   const std::function<void(int scan)> &after)
{
    const kit::FolderFiles existing(folder);
    for (int s = first; s <= last; ++s) {
        kit::WriteFileBytesAs(existing.pathFor(ScanFileName(base, s, QStringLiteral(".roh"))), scanFileBytes(s, run));
        kit::WriteFileBytesAs(existing.pathFor(ScanFileName(base, s, QStringLiteral(".rcm"))), scanTimeFileBytes(s));
        // The callback runs once each scan's pair of files is written.
        if (after)
            after(s);
    }
}

QString ScanFileBase(const QString &chosenName)
{
    const QString base = QFileInfo(chosenName).completeBaseName();
    // A name shorter than five characters cannot end in a scan number, so it is kept whole.
    if (base.size() < 5)
        return base;
    try {
        // For example, "Run00012" gives "Run", while "Photo" fails the conversion and stays as it
        // is.
        if (kit::StrToInt(base.right(5)) >= 0)
            return base.left(base.size() - 5);
    } catch (const platform::EConvertError &) {
    }
    return base;
}

QString ScanFileName(const QString &base, int scan, const QString &ext)
{
    // The number shown is one above the index, so scan 0 gives base00001 with the extension.
    return base + kit::Format(QStringLiteral("%5.5d"), {scan + 1}) + ext;
}

void SaveChartsReport(const QString &folder,
                      const std::function<void(files::RtfWriter &rtf, const QByteArray &comment)> &body)
{
    const std::optional<files::RtfReportTarget> target = files::AskRtfReport(folder);
    // When the user cancels the question, nothing is written.
    if (!target)
        return;

    files::RtfWriter rtf;
    // A4 upright with margins of 850 twips.
    rtf.header({R"(\paperw11907 \paperh16839)", R"(\margl850 \margr850 \margt850 \margb850)"});
    body(rtf, target->comment);
    rtf.save(target->path);
}

} // namespace modes
