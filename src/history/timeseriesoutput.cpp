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
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <optional>
#include <utility>

#include <sys/statvfs.h>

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

// A repair of the copy that failed is tried again no sooner than this, in tick-clock milliseconds.
constexpr uint32_t kCopyRetryMs = 5000;
// The names of the output file and its copy are looked at by the first row, by the first row this
// long after the last look, and at Exit: a stat of a name costs about what the row's write costs.
constexpr uint32_t kNameLookMs = 100;

// The copy beside the output file while a run writes rows.
struct OutputCopy {
    QString of;          // the file it copies
    QString extension;   // the extension it was asked under
    QString name;        // its name; empty: none
    QByteArray folder;   // its folder, as the system takes it
    kit::AppendStream stream;
    // The copy holds the file's first `size` bytes (all of them while it equals the file), open in
    // the stream; -1: not known to, so that only a copy made whole from the file mends it.
    qint64 size = -1;
    // The file's size as the run's last row left it; -1: not known.
    qint64 fileSize = -1;
    // The tick of the last look at the names; none: the next row looks.
    std::optional<uint32_t> lookedAt;
    // Rows were written since that look, after the one that followed it at once.
    bool rowsSinceLook = false;
    // The tick at which a repair failed last, before kCopyRetryMs have passed none is tried.
    std::optional<uint32_t> failedAt;
    // Why the copy is not equal to the file, once that was told; empty while it is.
    QString told;
};

OutputCopy &outputCopy()
{
    static OutputCopy copy;
    return copy;
}

void forgetOutputCopy()
{
    OutputCopy &copy = outputCopy();
    copy.stream.close();
    copy.of.clear();
    copy.extension.clear();
    copy.name.clear();
    copy.folder.clear();
    copy.size = -1;
    copy.fileSize = -1;
    copy.lookedAt.reset();
    copy.rowsSinceLook = false;
    copy.failedAt.reset();
    copy.told.clear();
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

// A failure told once, until what failed works again.
class Outage {
public:
    void tell(const QString &text)
    {
        if (!std::exchange(m_told, true))
            tellAfterTheHandler(text);
    }
    void over() { m_told = false; }

private:
    bool m_told = false;
};

Outage &rowOutage()
{
    static Outage outage;
    return outage;
}

Outage &saturationLogOutage()
{
    static Outage outage;
    return outage;
}

QString fileNameOf(const QString &path)
{
    return path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// The copy is no longer taken as holding the file's bytes unless it is still the file the run
// last wrote, under its name, with the size it left, and the file too has the size the run left:
// one stat of its name.
void checkCopy(OutputCopy &copy, qint64 fileSize, bool moved)
{
    if (copy.size < 0)
        return;
    const kit::AppendStream::OpenFile open = copy.stream.openFile();
    if (moved || fileSize != copy.fileSize || !open.underItsName || open.size != copy.size) {
        copy.stream.close();
        copy.size = -1;
    }
}

// A write to the copy failed: it is told once until the copy equals the file again (at Exit by
// the caller), and no repair is tried for a while. A copy cut back to what it held still holds the
// file's first bytes.
void copyFailed(OutputCopy &copy, const QString &cause, bool atExit)
{
    copy.failedAt = platform::GetTickCount();
    if (copy.size >= 0 && copy.stream.openFile().size != copy.size) {
        copy.stream.close();
        copy.size = -1;
    }
    const bool told = !copy.told.isEmpty();
    copy.told = cause;
    if (!told && !atExit)
        tellAfterTheHandler(cause + QStringLiteral("\rThe copy \"%1\" is not equal to \"%2\", which holds the rows; the "
                                                   "series measures on and makes the copy equal as soon as the disk takes it.")
                                        .arg(fileNameOf(copy.name), fileNameOf(copy.of)));
}

// Whether the copy's folder has room for so many bytes more (as far as the system tells).
bool roomFor(const OutputCopy &copy, qint64 bytes)
{
    struct statvfs disk {};
    if (::statvfs(copy.folder.constData(), &disk) != 0)
        return true;
    return static_cast<qint64>(disk.f_bavail) >= bytes / std::max<qint64>(static_cast<qint64>(disk.f_frsize), 1) + 1;
}

// The bytes of the file from offset to its size as the run left it.
QByteArray fileBytesFrom(const OutputCopy &copy, qint64 offset)
{
    QFile file(copy.of);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.seek(offset))
        bytes = file.read(copy.fileSize - offset);
    if (bytes.size() != copy.fileSize - offset)
        throw platform::EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(copy.of, file.errorString()),
                                    platform::IoDiskReadError);
    return bytes;
}

// The copy made equal to the file: what it lacks appended where it holds the file's first bytes,
// else made whole from the file (through a temporary file and a rename, so that a failed write
// leaves the old copy whole). Only when its folder has room for the bytes, and, after a failed
// repair, not before kCopyRetryMs have passed, but for Exit.
void repairCopy(OutputCopy &copy, bool atExit)
{
    if (!atExit && copy.failedAt
        && static_cast<int32_t>(platform::GetTickCount() - *copy.failedAt) < static_cast<int32_t>(kCopyRetryMs))
        return;
    const bool append = copy.size >= 0 && copy.size <= copy.fileSize;
    if (!roomFor(copy, append ? copy.fileSize - copy.size : copy.fileSize)) {
        copyFailed(copy, QStringLiteral("Cannot write \"%1\": %2").arg(copy.name, platform::SystemErrorText(ENOSPC)),
                   atExit);
        return;
    }
    try {
        if (append) {
            copy.size += copy.stream.write(platform::FromWindows1252(fileBytesFrom(copy, copy.size)));
        } else {
            copy.stream.close();
            copy.size = -1;
            const QByteArray bytes = kit::ReadFileBytes(copy.of);
            kit::WriteFileBytes(copy.name, bytes);
            copy.stream.openForAppend(copy.name);
            copy.size = copy.fileSize = bytes.size();
        }
        copy.failedAt.reset();
        copy.told.clear();
    } catch (const platform::EInOutError &error) {
        copyFailed(copy, error.message(), atExit);
    }
}

} // namespace

void AppendSecuredRow(kit::AppendStream &file, QStringView row, QStringView copyExtension)
{
    OutputCopy &copy = outputCopy();
    if (copy.extension != copyExtension || copy.of != file.path()) {
        forgetOutputCopy();
        copy.of = file.path();
        copy.extension = copyExtension.toString();
        if (!copyExtension.isEmpty()) {
            copy.name = WithExtension(copy.of, copy.extension);
            if (copy.name.compare(copy.of, Qt::CaseInsensitive) == 0)
                copy.name.clear();
            const qsizetype slash = copy.name.lastIndexOf(u'/');
            copy.folder = QFile::encodeName(slash > 0 ? copy.name.left(slash) : QStringLiteral("."));
        }
    }
    // The rows go to the file under the output name, whatever became of the one opened, and the
    // copy is looked at: at a look, one stat of each name while it leads to its open file. Between
    // two looks the file is taken to be as the run left it; the rows written to a file that another
    // took the name of meanwhile are not lost from the file under the name (followName).
    const uint32_t now = platform::GetTickCount();
    const bool look = !copy.lookedAt || static_cast<int32_t>(now - *copy.lookedAt) >= static_cast<int32_t>(kNameLookMs);
    if (look) {
        const kit::AppendStream::Followed named = file.followName();
        if (!copy.name.isEmpty())
            checkCopy(copy, named.size, named.moved);
        copy.fileSize = named.size;
        copy.lookedAt = now;
        copy.rowsSinceLook = false;
    }
    // A row the file refuses is in neither file, and the copy is as it was.
    const qint64 before = copy.fileSize;
    const qint64 written = file.write(row);
    rowOutage().over();
    copy.fileSize = before + written;
    copy.rowsSinceLook = copy.rowsSinceLook || !look;
    if (copy.name.isEmpty())
        return;
    if (copy.size == before) {
        try {
            copy.size += copy.stream.write(row);
        } catch (const platform::EInOutError &error) {
            copyFailed(copy, error.message(), false);
        }
        return;
    }
    repairCopy(copy, false);
}

void CloseOutputMakingCopyEqual()
{
    kit::AppendStream &file = TimeSeriesOutputFile();
    OutputCopy &copy = outputCopy();
    const bool ours = copy.of == file.path();
    const bool withCopy = ours && !copy.name.isEmpty();
    // The file under the name takes the rows written since the last look, as the next row's look
    // would have given it them; with a copy, whatever became of it since.
    if (file.isOpen() && ours && (withCopy || copy.rowsSinceLook)) {
        bool moved = false;
        try {
            moved = file.followName().moved;
        } catch (const platform::EInOutError &error) {
            tellNow(error.message());
        }
        if (withCopy) {
            // The file's own size too: it may have changed under the run.
            const qint64 size = file.openFile().size;
            checkCopy(copy, size, moved);
            copy.fileSize = size;
            if (copy.size != size || size < 0)
                repairCopy(copy, true);
            if (!copy.told.isEmpty())
                tellNow(copy.told + QStringLiteral("\rThe series has ended; its copy \"%1\" is not equal to \"%2\", which holds the rows.")
                                        .arg(fileNameOf(copy.name), fileNameOf(copy.of)));
        }
    }
    forgetOutputCopy();
    file.close();
}

void TellRowNotWritten(const platform::EInOutError &error)
{
    rowOutage().tell(error.message() + QStringLiteral(
        "\rThe series measures on; its rows are written again as soon as the disk takes them."));
}

void TellSaturationNotLogged(const platform::EInOutError &error)
{
    saturationLogOutage().tell(error.message() + QStringLiteral(
        "\rThe series measures on and writes its rows; its saturations are not logged."));
}

void SaturationLogged()
{
    saturationLogOutage().over();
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
    forgetOutputCopy();
    rowOutage().over();
    saturationLogOutage().over();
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
