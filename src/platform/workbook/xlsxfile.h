#pragma once
// Workbooks of the model as .xlsx files: written with libxlsxwriter, read back by a small reader
// of our own (cell values, sheet names, number formats, fonts, colours, borders, column widths).
#include "platform/workbook/workbook.h"

#include <QString>
#include <memory>

namespace platform::xl {

enum class ExistingFile { Keep, Replace };
// Made in memory, then written once through the file road (platform::WriteWholeFile: a temporary
// file in the target's folder and a rename). A file that is there is never overwritten unless it
// is to be replaced; the rename then puts the new file in its place at once. Throws
// ESpreadsheetError.
void WriteXlsxFile(const Workbook &book, const QString &path, ExistingFile existing = ExistingFile::Keep);

// The workbook of an .xlsx file, named `name`. Throws ESpreadsheetError when the file cannot be
// read or is not a workbook.
std::unique_ptr<Workbook> ReadXlsxFile(const QString &path, const QString &name);

} // namespace platform::xl
