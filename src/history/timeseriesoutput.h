#pragma once
// The output file of a time series: its header, written at the start of a run that saves, and
// the file itself, kept open from the header until the run's exit so that the rows are appended
// field by field. Beside it the ".bak" copy and the ".sat" saturation log.
#include "platform/ioerror.h"
#include "state/kit/textfile.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace history {

// The run's output file while it is open.
kit::AppendStream &TimeSeriesOutputFile();

// The output settings of a kind of run (0 history, 1 colour, 2 irradiance) as they are now:
// whether it saves its rows, their interval (whole seconds), the file, whether it runs without
// graphics and whether it keeps a ".bak" copy. A scan looks them up once and hands them on.
struct RunOutputSettings {
    uint8_t kind;
    bool save;
    int32_t saveEvery;
    const QString &file;
    bool noDisplay;
    bool backup;
};
RunOutputSettings OutputSettingsOf(uint8_t kind);
// The kind of the series on: 1 colour, 2 irradiance, else 0 history.
uint8_t RunKind();

// The row written to the output file and, with a copy extension, to the copy of the file under
// that extension beside it (none when that is the file's own name), so that after the row the
// copy equals the file. Before the row the file is looked up by its name: when the open file is no
// longer under it (another file saved over it, or it was deleted or moved away), the rows go on
// into the file under the name (made again with what the open file held, when there is none). The
// row is appended to the copy as to the file; the copy is made whole from the file (through a
// temporary file and a rename, so that a failed write leaves the old copy whole) only at the run's
// first row, when it was deleted, replaced or changed in size, when the file moved, or after a
// write to the copy failed. A row the disk refuses is in neither file, and the copy still equals
// the file. The copy's failures are not told: the next row makes it whole again. The file's
// throw platform::EInOutError.
void AppendSecuredRow(kit::AppendStream &file, QStringView row, QStringView copyExtension);
// Exit: a copy that may not equal the file any more (renamed away, changed, or either file's size
// not the last row's) is made equal to it where the disk allows it, and both files are closed.
void CloseOutputMakingCopyEqual();

// A row of a running series that the disk refused: the run measures on and writes its next rows
// when the disk takes them. Told once per run, once the scan's handler is over.
void TellRowNotWritten(const platform::EInOutError &error);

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
