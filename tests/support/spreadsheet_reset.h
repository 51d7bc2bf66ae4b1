#pragma once
// Tests that log to the spreadsheet start and end with none: no workbook, no log records, the
// settings of "Excel Output" as new.
#include "files/excelautomation.h"
#include "files/excelcontinuous.h"
#include "files/excellog.h"
#include "platform/workbook/workbook.h"

namespace testsupport {

inline void ResetSpreadsheet()
{
    files::ExcelEndContinuous();
    platform::xl::AttachOrStart().Reset();
    files::ExcelApp = nullptr;
    files::ExcelWorkbook = nullptr;
    files::ExcelSheet = nullptr;
    files::HistoryLogRecord = {};
    files::SpectraLogRecords = {};
    files::ContinuousRecords = {};
    files::xlauto = files::TxlautoFields{};
}

} // namespace testsupport
