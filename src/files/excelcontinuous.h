#pragma once
// Continuous mode of the spreadsheet log: a running time series overwrites fixed cells (the
// latest time, each function's value and spectrum) of the sheet "Quintelle Data", so that the
// user's own workbook can link to them. The user's workbook is only checked to exist and is never
// read or written: the sheet lives in a companion workbook beside it, "<name>.quintelle.xlsx",
// which is rewritten whole from the model at most once a second and when the log is released.
#include "files/excellog.h"

#include <QString>
#include <optional>
#include <span>

namespace files {

extern ExcelLogRecords ContinuousRecords;

// The companion of the chosen workbook: its name with ".quintelle.xlsx" for the extension.
QString ContinuousCompanion(const QString &workbook);

// Opens (or makes) the companion and prepares its sheet: the block A1:R3653 cleared, headers,
// the warning and the wavelength columns of the records with points. A chosen workbook that does
// not exist throws platform::xl::ESpreadsheetError.
void ExcelStartContinuous(const ExcelFunctionHeaders &headers, ExcelLogRecords &records);
// The time cells, function f's value (row 3, column 2f + 4; emptied when it has none) and its
// spectrum below (first NrOfPoints values) rewritten.
void ExcelWriteContinuous(int f, const ExcelLogRecord &record, bool screenUpdating, std::optional<double> value,
                          std::span<const double> spectrum);
// Writes the companion once more when it changed since its last write and closes it in the
// spreadsheet. Nothing happens when no continuous log runs.
void ExcelEndContinuous();

} // namespace files
