#pragma once
// The output file of a time series: its header, written at the start of a run that saves, and
// the file itself, kept open from the header until the run's exit so that the rows are appended
// field by field. Beside it the ".bak" copy and the ".sat" saturation log.
#include "state/kit/textfile.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace history {

// The run's output file while it is open.
kit::AppendStream &TimeSeriesOutputFile();

// The row written to the output file and, with a copy extension, to the copy of the file under
// that extension beside it (none when that is the file's own name), so that after the row the
// copy equals the file. The row is appended to the copy as to the file; the copy is made whole
// from the file (through a temporary file and a rename) only at the run's first row, when it was
// deleted, replaced or changed in size, or after a write to either file failed. The copy's
// failures are not told: the next row makes it whole again. The file's throw
// platform::EInOutError.
void AppendSecuredRow(kit::AppendStream &file, QStringView row, QStringView copyExtension);
// Exit: a copy that may not equal the file any more (or was renamed away) is made whole, and both
// files are closed.
void CloseTimeSeriesOutput();

// The name with its extension (from the last '.' of the file name on) replaced by extension,
// which starts with '.'; added when the name has none.
QString WithExtension(const QString &path, const QString &extension);

// The description line of history function f (0 .. 7) in the header.
QString HistoryFileDescription(int f);
// The 36 header lines of a history run: run channels, start, descriptions and the column heading
// of the functions that have a value column (every used function but a view spectrum).
QStringList HistoryReportHeader();

// The 36 header lines of a run of the kind (0 history, 1 colour, 2 irradiance); the colour and
// irradiance runs give every used function a column.
QStringList TimeSeriesReportHeader(uint8_t kind);

// Write the run's output file whole with the header (over an existing one) and leave it open for
// the rows: HistoryOutputFile, CooTimeOutputFile, IrrTimeOutputFile. With the run's backup option
// the ".bak" gets the same header. I/O failures throw platform::EInOutError; a failed write
// leaves its file as it was.
void WriteHistoryReportHeader();
void WriteColorReportHeader();
void WriteIrradianceReportHeader();

} // namespace history
