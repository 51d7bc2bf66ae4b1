#pragma once
// What every spreadsheet output shares: the references in use, the start (attach, version) and
// the release, the column letters, and the settings and run-time values of the Excel Automation
// dialog with its file "xla.ini".
#include "platform/workbook/workbook.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace files {

// The spreadsheet, workbook and sheet in use; null when released.
extern platform::xl::Application *ExcelApp;
extern platform::xl::Workbook *ExcelWorkbook;
extern platform::xl::Worksheet *ExcelSheet;
extern uint32_t ExcelLocale;

// Locale 0x400; attaches to the spreadsheet (new workbooks go to the data directory) and makes it
// visible; reads its version into ExcelVersion ("Error getting Excel version information" when
// that is no number).
void ExcelStart();
// The spreadsheet's version text (no typed value: either decimal mark) into ExcelVersion; "Error
// getting Excel version information" when it holds no number.
void ReadExcelVersion();
// 1 -> "A", 26 -> "Z", 27 -> "AA", 256 -> "IV".
QString ExcelColumnLetters(int column);
// Screen updating on, the references dropped; the operation's new workbooks (by name) are
// written into the data directory and opened on the desktop, while workbooks of other operations
// stay open. Nothing happens while no spreadsheet is in use.
void ExcelRelease(const QStringList &workbooks);

// The fields of the Excel Automation dialog: the settings kept in "xla.ini" and the run-time
// values the spreadsheet outputs share.
struct TxlautoFields {
    uint8_t ExcelMode = 0;           // 0 export mode, 1 continuous mode
    int32_t ExcelScanCount = 0;      // scans logged since the measurement started
    int32_t ScansToLog = 1000;
    int32_t MaxExcelSheets = 0;      // continuation-sheet limit of the spectra logs
    int32_t ExcelInterval = 0;       // s between logged scans in export mode
    QString ContinuousWorkbook;
    QString SpectrumWorkbook;
    double ExcelVersion = 0;
};
extern TxlautoFields xlauto;
extern uint32_t PhysicalMemoryKB;

// Reads "xla.ini" from the settings directory. A missing file gives the defaults (0, 1000, 0,
// ProgramDir + "continuous.xls", ProgramDir + "berechnung.xls"), written at once. A damaged one
// (or a mode other than 0 and 1) throws platform::EInOutError and changes nothing.
void ReadXlaIni();
// Writes the settings in use. Throws platform::EInOutError.
void WriteXlaIni();
// Writes the settings of fields. Throws platform::EInOutError.
void WriteXlaSettings(const TxlautoFields &fields);
// The dialog's creation: physical memory, scan count 0, the defaults in use, then "xla.ini"
// (throws as ReadXlaIni, the defaults staying in use).
void InitExcelAutomation();
// A workbook continuous mode can write into: a file that exists.
bool WorkbookExists(const QString &path);
// OK once the dialog's check passed: the mode, the scans to log, the interval and the continuous
// workbook saved, then taken with the scan count reset. A save that fails throws
// platform::EInOutError and takes nothing.
void ApplyExcelAutomation(uint8_t mode, int32_t scansToLog, int32_t interval, const QString &continuousWorkbook);
// The workbook's name without folder when the file exists, else empty.
QString WorkbookShown(const QString &path);

} // namespace files
