#include "history/timeseriesoutput.h"

#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesdescriptions.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/toldonce.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

namespace history {

using core::global;

namespace {

bool isOutputChannel(int ch)
{
    return global.TimeSeriesChannels[static_cast<std::size_t>(ch)] == 1;
}

// The start as it was stored: whole days since 30 Dec 1899 and the fraction of the day.
QString startDateText()
{
    return kit::DateToStr(QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(global.TimeSeriesStartDate))));
}

QString startTimeText()
{
    const auto ms = static_cast<int>(std::llround(global.TimeSeriesStartTime * 86400000.0));
    return kit::TimeToStr(QTime::fromMSecsSinceStartOfDay(std::clamp(ms, 0, 86399999)));
}

} // namespace

kit::AppendStream &TimeSeriesOutputFile()
{
    static kit::AppendStream file;
    return file;
}

RunOutputSettings OutputSettingsOf(uint8_t kind)
{
    const core::Global &g = global;
    if (kind == 1)
        return {kind, g.CooTimeSave, g.CooTimeSaveEvery, g.CooTimeOutputFile, g.CooTimeNoDisplay, g.CooTimeCreateBackup};
    if (kind == 2)
        return {kind, g.IrrTimeSave, g.IrrTimeSaveEvery, g.IrrTimeOutputFile, g.IrrTimeNoDisplay, g.IrrTimeCreateBackup};
    return {0, g.HistorySave == 1, g.HistorySaveEvery, g.HistoryOutputFile, g.HistoryNoDisplay, g.HistoryCreateBackup};
}

uint8_t RunKind()
{
    const core::Global &g = global;
    return g.ColorTimeSeriesActive ? 1 : g.IrrTimeSeriesActive ? 2 : 0;
}

namespace {

// A repair of the copy, or a making again of the file under its name, that failed is tried again
// no sooner than this, in tick-clock milliseconds.
constexpr uint32_t kRetryMs = 5000;
// The names of the output file and its copy are looked at by the first row, by the first row this
// long after the last look, and at Exit: a stat of a name costs about what the row's write costs.
constexpr uint32_t kNameLookMs = 100;

// The output file while a run writes rows to it.
struct OutputFile {
    QString path;  // the name the rows go to
    // Its size as the run's last row left it; -1: not known.
    qint64 size = -1;
    // The tick of the last look at the names; none: the next row looks.
    std::optional<uint32_t> lookedAt;
    // Rows were written since that look, after the one that followed it at once, or while the
    // name could not be followed.
    bool rowsSinceLook = false;
    // A look that could not keep the rows on the file under the name: when, and why.
    std::optional<uint32_t> failedAt;
    std::optional<platform::EInOutError> failure;
};

// The copy beside the output file while a run writes rows.
struct OutputCopy {
    QString extension;   // the extension it was asked under
    QString name;        // its name; empty: none
    QByteArray folder;   // its folder, as the system takes it
    kit::AppendStream stream;
    // The copy holds the file's first `size` bytes (all of them while it equals the file), open in
    // the stream; -1: not known to, so that only a copy made whole from the file mends it.
    qint64 size = -1;
    // The tick at which a repair failed last, before kRetryMs have passed none is tried.
    std::optional<uint32_t> failedAt;
};

OutputFile &outputFile()
{
    static OutputFile file;
    return file;
}

OutputCopy &outputCopy()
{
    static OutputCopy copy;
    return copy;
}

// The failures of a run's output told once, by what failed: its rows, its copy, its saturation
// log.
kit::ToldOnce &outages()
{
    static kit::ToldOnce told;
    return told;
}

// What failed, for outages(): the rows, the file's name, the copy, the saturation log.
const QString kRowsOutage = QStringLiteral("rows");
const QString kNameOutage = QStringLiteral("name");
const QString kCopyOutage = QStringLiteral("copy");
const QString kSaturationOutage = QStringLiteral("saturation log");

void forgetOutput()
{
    outputFile() = OutputFile{};
    OutputCopy &copy = outputCopy();
    copy.stream.close();
    copy.extension.clear();
    copy.name.clear();
    copy.folder.clear();
    copy.size = -1;
    copy.failedAt.reset();
    outages().worked(kCopyOutage);
}

// Whether what failed at failedAt (none: nothing failed) may be tried again.
bool mayTryAgain(const std::optional<uint32_t> &failedAt)
{
    return !failedAt || static_cast<int32_t>(platform::GetTickCount() - *failedAt) >= static_cast<int32_t>(kRetryMs);
}

// Shown once the handler under way is over, so that the scan it handles is done with first.
void tellAfterTheHandler(const QString &text)
{
    platform::ScheduleAfter(0, nullptr, [text] {
        platform::RunHandler([&text] { platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK); });
    });
}

void tellNow(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

// The failure told once after the handler, until what failed works again.
void tellOnce(const QString &key, const QString &text)
{
    if (outages().failed(key, text))
        tellAfterTheHandler(text);
}

QString fileNameOf(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// The rows kept on the file under the output name (AppendStream::followName). After a look that
// could not, and until kRetryMs have passed, only whether the name leads to the open file again
// is looked at (one stat): else that failure is thrown again, nothing read or written. At Exit the
// name is followed whatever failed before.
kit::AppendStream::Followed followTheName(kit::AppendStream &file, OutputFile &out, bool atExit)
{
    if (out.failure && !atExit && !mayTryAgain(out.failedAt)) {
        const kit::AppendStream::OpenFile open = file.openFile();
        if (!open.underItsName)
            throw *out.failure;
        out.failure.reset();
        out.failedAt.reset();
        return {open.size, false};
    }
    try {
        const kit::AppendStream::Followed named = file.followName();
        out.failure.reset();
        out.failedAt.reset();
        return named;
    } catch (const platform::EInOutError &error) {
        out.failedAt = platform::GetTickCount();
        out.failure = error;
        throw;
    }
}

// The copy is no longer taken as holding the file's bytes unless it is still the file the run
// last wrote, under its name, with the size it left, and the file too has the size the run left
// (out.size): one stat of its name.
void checkCopy(OutputCopy &copy, const OutputFile &out, qint64 fileSize, bool moved)
{
    if (copy.size < 0)
        return;
    const kit::AppendStream::OpenFile open = copy.stream.openFile();
    if (moved || fileSize != out.size || !open.underItsName || open.size != copy.size) {
        copy.stream.close();
        copy.size = -1;
    }
}

// A write to the copy failed: it is told once until the copy equals the file again (at Exit by
// the caller), and no repair is tried for a while. A copy cut back to what it held still holds the
// file's first bytes.
void copyFailed(OutputCopy &copy, const OutputFile &out, const QString &cause, bool atExit)
{
    copy.failedAt = platform::GetTickCount();
    if (copy.size >= 0 && copy.stream.openFile().size != copy.size) {
        copy.stream.close();
        copy.size = -1;
    }
    if (outages().failed(kCopyOutage, cause) && !atExit)
        tellAfterTheHandler(cause + QStringLiteral("\rThe copy \"%1\" is not equal to \"%2\", which holds the rows; the "
                                                   "series measures on and makes the copy equal as soon as the disk takes it.")
                                        .arg(fileNameOf(copy.name), fileNameOf(out.path)));
}

// The copy made equal to the file: what it lacks appended where it holds the file's first bytes,
// else made whole from the file (through a temporary file and a rename, so that a failed write
// leaves the old copy whole). The file's bytes are read by its open descriptor. Only when its
// folder has room for the bytes, and, after a failed repair, not before kRetryMs have passed, but
// for Exit.
void repairCopy(OutputCopy &copy, const kit::AppendStream &file, OutputFile &out, bool atExit)
{
    if (!atExit && !mayTryAgain(copy.failedAt))
        return;
    const bool append = copy.size >= 0 && copy.size <= out.size;
    if (!platform::RoomFor(copy.folder, append ? out.size - copy.size : out.size)) {
        copyFailed(copy, out, QStringLiteral("Cannot write \"%1\": %2").arg(copy.name, platform::SystemErrorText(ENOSPC)),
                   atExit);
        return;
    }
    try {
        if (append) {
            QByteArray lacking = file.bytesFrom(copy.size);
            if (lacking.size() < out.size - copy.size)
                throw platform::EInOutError(QStringLiteral("Cannot read \"%1\": it was cut short").arg(out.path),
                                            platform::IoDiskReadError);
            lacking.truncate(out.size - copy.size);
            copy.stream.writeBytes(lacking.constData(), lacking.size());
            copy.size = out.size;
        } else {
            copy.stream.close();
            copy.size = -1;
            const QByteArray bytes = file.bytesFrom(0);
            kit::WriteFileBytes(copy.name, bytes);
            copy.stream.openForAppend(copy.name);
            copy.size = out.size = bytes.size();
        }
        copy.failedAt.reset();
        outages().worked(kCopyOutage);
    } catch (const platform::EInOutError &error) {
        copyFailed(copy, out, error.message(), atExit);
    }
}

} // namespace

void AppendSecuredRow(kit::AppendStream &file, QStringView row, QStringView copyExtension)
{
    OutputFile &out = outputFile();
    OutputCopy &copy = outputCopy();
    if (copy.extension != copyExtension || out.path != file.path()) {
        forgetOutput();
        out.path = file.path();
        copy.extension = copyExtension.toString();
        if (!copyExtension.isEmpty()) {
            copy.name = WithExtension(out.path, copy.extension);
            if (copy.name.compare(out.path, Qt::CaseInsensitive) == 0)
                copy.name.clear();
            const qsizetype slash = copy.name.lastIndexOf(u'/');
            copy.folder = QFile::encodeName(slash > 0 ? copy.name.left(slash) : QStringLiteral("."));
        }
    }
    // The rows go to the file under the output name, whatever became of the one opened, and the
    // copy is looked at: at a look, one stat of each name while it leads to its open file. Between
    // two looks the file is taken to be as the run left it; the rows written to a file that another
    // took the name of meanwhile are not lost from the file under the name (followName). While the
    // name cannot be followed the rows go on into the open file, which takes them to the name once
    // it can.
    const uint32_t now = platform::GetTickCount();
    const bool look = !out.lookedAt || static_cast<int32_t>(now - *out.lookedAt) >= static_cast<int32_t>(kNameLookMs);
    if (look) {
        out.lookedAt = now;
        try {
            const kit::AppendStream::Followed named = followTheName(file, out, false);
            if (!copy.name.isEmpty())
                checkCopy(copy, out, named.size, named.moved);
            out.size = named.size;
            out.rowsSinceLook = false;
            outages().worked(kNameOutage);
        } catch (const platform::EInOutError &error) {
            if (out.size < 0)
                out.size = file.openFile().size;
            tellOnce(kNameOutage, error.message() + QStringLiteral("\rThe series measures on; its rows go on into the "
                                                                    "file it has open and reach \"%1\" as soon as the "
                                                                    "disk takes them.")
                                                         .arg(fileNameOf(out.path)));
        }
    }
    // A row the file refuses is in neither file, and the copy is as it was.
    const qint64 before = out.size;
    const qint64 written = file.write(row);
    outages().worked(kRowsOutage);
    out.size = before + written;
    out.rowsSinceLook = out.rowsSinceLook || !look || out.failure.has_value();
    if (copy.name.isEmpty())
        return;
    if (copy.size == before) {
        try {
            copy.size += copy.stream.write(row);
        } catch (const platform::EInOutError &error) {
            copyFailed(copy, out, error.message(), false);
        }
        return;
    }
    repairCopy(copy, file, out, false);
}

void CloseOutputMakingCopyEqual()
{
    kit::AppendStream &file = TimeSeriesOutputFile();
    OutputFile &out = outputFile();
    OutputCopy &copy = outputCopy();
    const bool ours = out.path == file.path();
    const bool withCopy = ours && !copy.name.isEmpty();
    // The file under the name takes the rows written since the last look, as the next row's look
    // would have given it them, and is made again where a look could not; with a copy, whatever
    // became of it since.
    if (file.isOpen() && ours && (withCopy || out.rowsSinceLook)) {
        bool moved = false;
        try {
            moved = followTheName(file, out, true).moved;
        } catch (const platform::EInOutError &error) {
            tellNow(error.message()
                    + QStringLiteral("\rThe series has ended; \"%1\" lacks the rows written since it could not be written.")
                          .arg(fileNameOf(out.path)));
        }
        if (withCopy) {
            // The file's own size too: it may have changed under the run.
            const qint64 size = file.openFile().size;
            checkCopy(copy, out, size, moved);
            out.size = size;
            if (copy.size != size || size < 0)
                repairCopy(copy, file, out, true);
            if (outages().failing(kCopyOutage))
                tellNow(outages().text(kCopyOutage)
                        + QStringLiteral("\rThe series has ended; its copy \"%1\" is not equal to \"%2\", which holds the rows.")
                              .arg(fileNameOf(copy.name), fileNameOf(out.path)));
        }
    }
    forgetOutput();
    file.close();
}

void TellRowNotWritten(const platform::EInOutError &error)
{
    // Met at every row of an outage: its text is made once.
    if (outages().failing(kRowsOutage))
        return;
    tellOnce(kRowsOutage, error.message() + QStringLiteral(
        "\rThe series measures on; its rows are written again as soon as the disk takes them."));
}

void TellSaturationNotLogged(const platform::EInOutError &error)
{
    if (outages().failing(kSaturationOutage))
        return;
    tellOnce(kSaturationOutage, error.message() + QStringLiteral(
        "\rThe series measures on and writes its rows; its saturations are not logged."));
}

void SaturationLogged()
{
    outages().worked(kSaturationOutage);
}

QString WithExtension(const QString &path, const QString &extension)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

QString HistoryFileDescription(int f)
{
    const core::Global &g = global;
    const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
    const QString name = DescribedChannelName(h.Channel);
    switch (h.FunctionType) {
    case 0: return QStringLiteral("Not Activated");
    case 1: return DescribedIntegral(h);
    case 2: return DescribedExpression(h, u". ");
    case 3: return QStringLiteral("View Spectrum in ") + MeasureModeText(h.MeasureMode) + QStringLiteral("  No Data Saved ");
    case 4: return DescribedPeak(h);
    case 5: {
        const bool inRange = h.Channel < core::MaxChannels;
        if (core::MainUi().checked(ui::OxygenEnabled1))
            return QStringLiteral("Oxygen level in ") + (inRange ? g.OxUnit[h.Channel] : QString());
        if (core::MainUi().checked(ui::ChemEnabled1))
            return QStringLiteral("Concentration in ") + (inRange ? g.ChemUnits[h.Channel] : QString());
        return {};
    }
    case 6: return QStringLiteral("User Defined Function: Script");
    case 7: return QStringLiteral("Film Thickness at ") + name + QStringLiteral(" Channel");
    case 8: return QStringLiteral("Fit Quality ") + name + QStringLiteral(" Channel");
    default: return {};
    }
}

QStringList HistoryReportHeader()
{
    return TimeSeriesReportHeader(0);
}

QStringList TimeSeriesReportHeader(uint8_t kind)
{
    const core::Global &g = global;
    QString times = QStringLiteral("Integration time: ");
    QString averages = QStringLiteral("Average         : ");
    QString labels = QStringLiteral("Description of the Functions ( ");
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!isOutputChannel(ch))
            continue;
        const auto c = static_cast<std::size_t>(ch);
        const QString &name = g.ChannelNames[c];
        times += u' ' + name + QStringLiteral(": ") + kit::FixedText(g.MeasConfigs[c].IntegrationTime, 2)
            + QStringLiteral(" ms ");
        averages += u' ' + name + QStringLiteral(": ") + QString::number(g.MeasConfigs[c].NrOfAverages)
            + QStringLiteral(" scans ");
        labels += g.ChannelLabels[c] + u'=' + name + u' ';
    }
    labels += QStringLiteral("):");

    static const std::array<QString, 3> titles{QStringLiteral("History Channel Functions Measurement Report"),
                                               QStringLiteral("Color of Object Timeseries Measurement Report"),
                                               QStringLiteral("Irradiance Timeseries Measurement Report")};
    kind = std::min<uint8_t>(kind, 2);
    QStringList lines{titles[kind], QString(),
                      QStringLiteral("Measurements started at ") + startDateText() + QStringLiteral("   Time: ")
                          + startTimeText(),
                      QString(), times, averages, QString(), labels, QString()};
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f)
        lines << QStringLiteral("FUNCTION ") + QString::number(f + 1)
              << (kind == 1 ? ColorFileDescription(f) : kind == 2 ? IrradianceFileDescription(f) : HistoryFileDescription(f))
              << QString();
    lines << QString() << QString();

    QString heading = QStringLiteral("Time            Seconds   ");
    for (int column = 1; column <= g.ActiveFunctionCount; ++column) {
        const int f = FunctionOfColumn(column);
        // Every used colour and irradiance function has a column; a view spectrum has none.
        if (f < core::Global::HistoryFunctionCount
            && (kind != 0 || g.HcfFunctions[static_cast<std::size_t>(f)].FunctionType != 3))
            heading += u'F' + QString::number(f + 1) + QStringLiteral("        ");
    }
    lines << heading;
    return lines;
}

namespace {

void WriteReportHeader(const QString &path, const QStringList &header, bool backup)
{
    // Written whole, so that a failed start leaves the file it was to replace as it was.
    kit::AppendStream &file = TimeSeriesOutputFile();
    file.close();
    forgetOutput();
    outages().clear();
    kit::WriteTextLines(path, header);
    if (backup)
        kit::WriteTextLines(WithExtension(path, QStringLiteral(".bak")), header);
    file.openForAppend(path);
}

} // namespace

void WriteHistoryReportHeader()
{
    WriteReportHeader(global.HistoryOutputFile, HistoryReportHeader(), global.HistoryCreateBackup);
}

void WriteColorReportHeader()
{
    WriteReportHeader(global.CooTimeOutputFile, TimeSeriesReportHeader(1), global.CooTimeCreateBackup);
}

void WriteIrradianceReportHeader()
{
    WriteReportHeader(global.IrrTimeOutputFile, TimeSeriesReportHeader(2), global.IrrTimeCreateBackup);
}

} // namespace history
