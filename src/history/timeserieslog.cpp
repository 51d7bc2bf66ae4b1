/*
 * Drives the spreadsheet log of a time-series run through the files:: spreadsheet operations. Each
 * start clears the per-run LogPlan and the scan count. When "Excel Output" is enabled, it opens
 * the logs for the mode: mode 0 opens a row log of values and spectra logs, and mode 1 opens
 * continuous records. For each scan, IsSpreadsheetLogDue decides and counts. The feeding functions
 * then write only when the scan's spreadsheetNow is set and the plan opened that log. ExcelMode
 * values other than 0 and 1 open and feed nothing.
 */
#include "history/timeserieslog.h"

#include "files/excelcontinuous.h"
#include "history/THisdrawForm.h"
#include "history/timeseriesstart.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDateTime>
#include <limits>

namespace history {

using core::global;

namespace {

// What the run's start decided: the functions whose spectra are logged, and whether rows of
// values are.
struct LogPlan {
    // This is indexed by history function; it marks the functions whose spectra log was opened.
    std::array<bool, 8> spectra{};
    bool valueRows = false;
};

LogPlan &plan()
{
    // The plan lives across runs until startAfresh replaces it.
    static LogPlan p;
    return p;
}

bool enabled()
{
    return core::MainUi().checked(ui::ExcelEnable1);
}

// Function f's record: its points and their wavelengths.
void fillPoints(int f, files::ExcelLogRecord &r)
{
    const core::Global &g = global;
    const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
    const PixelRange range = ViewSpectrumPixels(f);
    // The record is marked active and given its function and channel even when no points follow.
    const int count = range.count();
    r.Active = 1;
    r.FunctionIndex = static_cast<uint8_t>(f);
    r.Channel = h.Channel;
    // An empty range, a count beyond int16, or a channel outside the table leaves the record with
    // no points or wavelengths.
    if (count <= 0 || count > std::numeric_limits<int16_t>::max() || h.Channel >= core::MaxChannels)
        return;
    // Only the first MaxLogPoints wavelengths of a longer range are logged.
    r.NrOfPoints = std::min(count, files::MaxLogPoints);
    const auto &wavelengths = g.WavelengthData[h.Channel];
    for (int p = range.first; p < range.first + r.NrOfPoints; ++p)
        r.Wavelengths.push_back(wavelengths[static_cast<std::size_t>(p)]);
}

// Every run logs its own scans: none logged yet, whatever an earlier run logged.
void startAfresh()
{
    // The reset comes before the enabled check, so a disabled run keeps no plan from an earlier
    // one.
    plan() = LogPlan{};
    files::xlauto.ExcelScanCount = 0;
}

bool isViewSpectrum(int f)
{
    return global.HcfFunctions[static_cast<std::size_t>(f)].FunctionType == 3;
}

} // namespace

bool PrepareSpectraLogRecords()
{
    // All records are reset, so every function that is not a view spectrum keeps a default record.
    files::SpectraLogRecords = {};
    plan().spectra.fill(false);
    bool any = false;
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f) {
        if (!isViewSpectrum(f))
            continue;
        files::ExcelLogRecord &r = files::SpectraLogRecords[static_cast<std::size_t>(f)];
        plan().spectra[static_cast<std::size_t>(f)] = true;
        fillPoints(f, r);
        // The sheet name is 1-based: function index 2 becomes "F3".
        r.SheetName = r.CurrentSheetName = QStringLiteral("F%1").arg(f + 1);
        any = true;
    }
    return any;
}

void PrepareContinuousSpectraRecords(files::ExcelLogRecords &records)
{
    records = {};
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f)
        if (isViewSpectrum(f))
            fillPoints(f, records[static_cast<std::size_t>(f)]);
}

files::ExcelFunctionHeaders HistoryLogHeaders()
{
    files::ExcelFunctionHeaders headers;
    for (std::size_t f = 0; f < headers.size(); ++f) {
        // A column from 1 to 8 selects FunctionDescriptions[column - 1]. Column 0, or no window,
        // leaves the header empty.
        const int column = global.TimeSeriesColumn[f];
        if (column > 0 && column <= 8)
            headers[f] = HisdrawForm ? HisdrawForm->FunctionDescriptions[static_cast<std::size_t>(column - 1)] : QString();
    }
    return headers;
}

void StartHistoryLog()
{
    startAfresh();
    if (!enabled())
        return;
    if (files::xlauto.ExcelMode == 0) {
        // The value-row log opens only when AnyValueFunction is true; the spectra logs are decided
        // separately.
        plan().valueRows = AnyValueFunction();
        if (plan().valueRows)
            files::ExcelStartHistoryLog(HistoryLogHeaders(), files::HistoryLogRecord);
        if (PrepareSpectraLogRecords())
            files::ExcelStartSpectraLog(files::SpectraLogRecords);
    } else if (files::xlauto.ExcelMode == 1) {
        PrepareContinuousSpectraRecords(files::ContinuousRecords);
        files::ExcelStartContinuous(HistoryLogHeaders(), files::ContinuousRecords);
    }
}

void StartValueSeriesLog()
{
    startAfresh();
    if (!enabled())
        return;
    if (files::xlauto.ExcelMode == 0) {
        plan().valueRows = true;
        files::HistoryLogRecord = {};
        files::ExcelStartHistoryLog(HistoryLogHeaders(), files::HistoryLogRecord);
    } else if (files::xlauto.ExcelMode == 1) {
        files::ContinuousRecords = {};
        // In continuous mode a function is active exactly when it has a chart column.
        for (std::size_t f = 0; f < files::ContinuousRecords.size(); ++f)
            files::ContinuousRecords[f].Active = global.TimeSeriesColumn[f] != 0 ? 1 : 0;
        files::ExcelStartContinuous(HistoryLogHeaders(), files::ContinuousRecords);
    }
}

void IsSpreadsheetLogDue(uint8_t ch, bool &due)
{
    core::Global &g = global;
    due = false;
    if (!enabled() || ch >= core::MaxChannels)
        return;
    if (files::xlauto.ExcelMode == 1) {
        due = true;
    } else if (files::xlauto.ExcelMode == 0) {
        // These are milliseconds since midnight in unsigned arithmetic. After midnight, for
        // example a last time of 86,399,000 and now of 500, the difference wraps to about 4.29
        // billion, so the scan is due.
        const auto now = static_cast<uint32_t>(kit::Now().time().msecsSinceStartOfDay());
        // The comparison is strictly greater: with an interval of 5 seconds, a scan 5000 ms after
        // the last is not due, and one at 5001 ms is.
        due = (now - g.LastSpreadsheetLogTime[ch]) / 1000.0 > files::xlauto.ExcelInterval;
        if (due)
            g.LastSpreadsheetLogTime[ch] = now;
    }
    // ExcelScanCount counts due scans only.
    if (due)
        ++files::xlauto.ExcelScanCount;
}

void LogHistoryFunction(int f, std::span<const double> spectrum, const TimeSeriesScanRecord &scan)
{
    if (!scan.spreadsheetNow || f < 0 || f >= core::Global::HistoryFunctionCount)
        return;
    const auto i = static_cast<std::size_t>(f);
    if (files::xlauto.ExcelMode == 0) {
        // A function is logged only if it was marked at the start and is still a view spectrum.
        if (!plan().spectra[i] || !isViewSpectrum(f))
            return;
        files::ExcelLogRecord &r = files::SpectraLogRecords[i];
        r.Saturated = global.FunctionSaturated[i];
        r.FunctionIndex = static_cast<uint8_t>(f);
        r.Channel = global.HcfFunctions[i].Channel;
        files::ExcelAddSpectrumColumn(r, spectrum);
    } else if (files::xlauto.ExcelMode == 1) {
        // Continuous mode writes every function passed here, with its value from the scan.
        files::ExcelWriteContinuous(f, files::ContinuousRecords[i], true, scan.value(i), spectrum);
    }
}

void LogHistoryRow(const TimeSeriesScanRecord &scan)
{
    // Rows are written in export mode only, and only when the start opened the value-row log.
    if (!scan.spreadsheetNow || files::xlauto.ExcelMode != 0 || !plan().valueRows)
        return;
    files::ExcelRowValues values;
    for (std::size_t f = 0; f < values.size(); ++f)
        values[f] = scan.value(f);
    files::ExcelAddHistoryRow(files::HistoryLogRecord, true, values);
}

void LogValueSeriesScan(const TimeSeriesScanRecord &scan)
{
    if (!scan.spreadsheetNow)
        return;
    if (files::xlauto.ExcelMode == 0) {
        // StartValueSeriesLog sets valueRows, so LogHistoryRow's own check passes after that
        // start.
        LogHistoryRow(scan);
    } else if (files::xlauto.ExcelMode == 1) {
        // A function not computed from this scan keeps the value of its last one.
        for (std::size_t f = 0; f < files::ContinuousRecords.size(); ++f)
            if (files::ContinuousRecords[f].Active && scan.computed[f])
                files::ExcelWriteContinuous(static_cast<int>(f), files::ContinuousRecords[f], true, scan.values[f], {});
    }
}

void ReleaseHistoryLog()
{
    // The release depends on the option as it is at exit.
    if (enabled())
        files::ExcelReleaseLog();
}

} // namespace history
