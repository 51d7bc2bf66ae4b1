#include "history/timeseriesoutput.h"

#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesdescriptions.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDate>
#include <QTime>
#include <cmath>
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

// The copy beside the output file while a run writes rows.
struct OutputCopy {
    QString of;          // the file it copies
    QString extension;   // the extension it was asked under
    QString name;        // its name; empty: none
    kit::AppendStream stream;
    qint64 size = -1;  // its size while it equals the file; -1: not known to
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
    copy.size = -1;
}

// Whether a refused row was told in the run of that number: a new output file begins anew.
struct RowFailureTold {
    bool told = false;
    uint32_t run = 0;
};

RowFailureTold &rowFailureTold()
{
    static RowFailureTold told;
    return told;
}

// Shown once the handler under way is over, so that the scan it handles is done with first.
void tellAfterTheHandler(const QString &text)
{
    platform::ScheduleAfter(0, nullptr, [text] {
        platform::RunHandler([&text] { platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK); });
    });
}

// Whether the copy is still the file its last row was appended to, under its name, with the size
// that row left: one fstat of the open copy and one stat of its name.
bool copyAsLastRowLeftIt(const OutputCopy &copy)
{
    const kit::AppendStream::OpenFile open = copy.stream.openFile();
    return copy.size >= 0 && open.underItsName && open.size == copy.size;
}

void makeCopyWhole(OutputCopy &copy, const QString &file)
{
    copy.stream.close();
    copy.size = -1;
    try {
        const QByteArray bytes = kit::ReadFileBytes(file);
        kit::WriteFileBytes(copy.name, bytes);
        copy.stream.openForAppend(copy.name);
        copy.size = bytes.size();
    } catch (const platform::EInOutError &) {
        copy.stream.close();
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
        }
    }
    // The rows go to the file under the output name, whatever became of the one opened.
    const bool moved = file.followName();
    if (copy.name.isEmpty()) {
        file.write(row);
        return;
    }
    const bool asLeft = !moved && copyAsLastRowLeftIt(copy);
    const qint64 size = std::exchange(copy.size, -1);
    try {
        file.write(row);
    } catch (const platform::EInOutError &) {
        // The file is as it was before the row, and so is the copy.
        if (asLeft)
            copy.size = size;
        throw;
    }
    if (!asLeft) {
        makeCopyWhole(copy, copy.of);
        return;
    }
    try {
        copy.size = size + copy.stream.write(row);
    } catch (const platform::EInOutError &) {
        copy.stream.close();
    }
}

void CloseOutputMakingCopyEqual()
{
    kit::AppendStream &file = TimeSeriesOutputFile();
    OutputCopy &copy = outputCopy();
    if (file.isOpen() && !copy.name.isEmpty() && copy.of == file.path()) {
        try {
            file.followName();
        } catch (const platform::EInOutError &error) {
            tellAfterTheHandler(error.message());
        }
        // The file's own size too: it may have changed under the run.
        if (!copyAsLastRowLeftIt(copy) || file.openFile().size != copy.size)
            makeCopyWhole(copy, copy.of);
    }
    forgetOutputCopy();
    file.close();
}

void TellRowNotWritten(const platform::EInOutError &error)
{
    RowFailureTold &told = rowFailureTold();
    if (told.told && told.run == global.RunNumber)
        return;
    told = {true, global.RunNumber};
    tellAfterTheHandler(error.message() + QStringLiteral(
        "\rThe series measures on; its rows are written again as soon as the disk takes them."));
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
    rowFailureTold() = {};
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
