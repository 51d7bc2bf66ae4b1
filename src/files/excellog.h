#pragma once
// Live logging of a running time series to the spreadsheet. Export mode appends: a history log
// (one row of the eight function values per logged scan) and spectra logs (one workbook per
// logged spectrum function, one column per logged scan, continued on further sheets). The
// operations know nothing of the run: the caller hands in the descriptions, values and spectra.
#include "files/excelautomation.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace files {

constexpr int MaxLogPoints = 3648;
constexpr int64_t ExcelCellBudget = 85000000;

// One log target: the history log, a spectra log or a function's part of the continuous
// workbook.
struct ExcelLogRecord {
    uint8_t Active = 0;
    QString WorkbookName;      // as the spreadsheet named it
    QString SheetName;         // the first sheet
    int32_t SheetCount = 0;    // continuation sheets added
    QString CurrentSheetName;  // the sheet of the next spectrum column
    QString DateFormat;
    int32_t NextColumn = 0;    // from 1
    int32_t NrOfPoints = 0;    // at most MaxLogPoints
    std::vector<double> Wavelengths;
    bool Saturated = false;    // the caller's spectrum comes from a saturated scan
    uint8_t FunctionIndex = 0;
    uint8_t Channel = 0;
};

using ExcelLogRecords = std::array<ExcelLogRecord, 8>;

// Per function F1 .. F8: its description when it is active, nothing when not.
using ExcelFunctionHeaders = std::array<std::optional<QString>, 8>;

extern ExcelLogRecord HistoryLogRecord;
extern ExcelLogRecords SpectraLogRecords;
extern int32_t ExcelHistoryRow;

// The date-time number format from the spreadsheet's day, month, year, hour, minute and second
// codes: "dd/mm/yyyy hh:mm:ss".
void ExcelDateTimeFormat(QString &format);

// A new workbook with the sheet "Quintelle Data": headers "Time", "Elapsed msec." and "F<n> " +
// description (" " for an inactive function); rows from 3.
void ExcelStartHistoryLog(const ExcelFunctionHeaders &headers, ExcelLogRecord &record);
// The values of F1 .. F8 of one logged scan: none for a function without a value from it.
using ExcelRowValues = std::array<std::optional<double>, 8>;

// Row ExcelHistoryRow: date-time, milliseconds since midnight, values of F1 .. F8 (the cell of a
// function without a value left empty). Only while the scan count is within ScansToLog and below
// 65535.
void ExcelAddHistoryRow(const ExcelLogRecord &record, bool screenUpdating, const ExcelRowValues &values);

// A workbook per active record: the wavelength column A and its headers; the continuation-sheet
// limit from the cell budget.
void ExcelStartSpectraLog(ExcelLogRecords &records);
// The spectrum (its first NrOfPoints values) into the record's next column, red when saturated;
// a full sheet goes on on a new one. Only while the scan count is within ScansToLog.
void ExcelAddSpectrumColumn(ExcelLogRecord &record, std::span<const double> spectrum);
// A continuation sheet "<sheet>_NN" after the current one, or, when the sheet limit is reached or
// the spreadsheet holds half of the physical memory, the message that ends the run's logging.
void ExcelAddSheet(ExcelLogRecord &record);

// The spreadsheet runs inside this program: its process is ours while it is in use, and its
// working set is the memory the workbooks hold.
bool FindExcelProcess(int64_t &processId);
bool GetExcelWorkingSet(uint64_t &bytes);

// Ends the log: the export workbooks are written into the data directory and opened, the
// continuous workbook written once more.
void ExcelReleaseLog();

} // namespace files
