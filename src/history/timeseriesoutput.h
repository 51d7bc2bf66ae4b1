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
// copy equals the file. The names of both are looked at by the run's first row and then by the
// first row a tenth of a second or more after the last look: when the open file is no longer under
// its name (another file saved over it, or it was deleted or moved away), the rows go on into the
// file under the name, which takes what the open file holds beyond the lines they share (made again
// with what the open file held, when there is none). A look that cannot do so (the folder gone, no
// room, a folder under the name) is told once until a look can; the rows go on into the open file
// meanwhile, and the file is made again or taken over at most every few seconds of the tick clock,
// but whether its name leads to the open file again is looked at every time. The row is appended
// to the copy as to the file. A copy that is not equal to the file (as a look finds it) is mended:
// one that still holds the file's first bytes by appending what it lacks, any other (deleted,
// replaced, changed, the file moved, or at the run's first row) made whole from the file through a
// temporary file and a rename, so that a failed write leaves the old copy whole; only where its
// folder has room for the bytes, and after a failed repair not for some seconds of the tick clock.
// A copy that cannot be kept equal is told once (naming it and the system's cause) until it is
// equal again. A row the file refuses is in neither file, and the copy is as it was: the file's
// failures throw platform::EInOutError.
void AppendSecuredRow(kit::AppendStream &file, QStringView row, QStringView copyExtension);
// Exit: the names looked at once more where rows were written since the last look or while the
// name could not be followed (they reach the file under the name) or there is a copy; a copy that
// may not equal the file any more (renamed away, changed, behind, or either file's size not the
// last row's) is made equal to it where the disk allows it, and both files are closed. A file
// that still lacks rows and a copy that stays unequal are told.
void CloseOutputMakingCopyEqual();

// A row of a running series that the disk refused: the run measures on and writes its next rows
// when the disk takes them. Told once per outage, once the scan's handler is over: a refusal after
// a row was written again is told again.
void TellRowNotWritten(const platform::EInOutError &error);
// The saturation log that could not be made, told in its own words once until it is made.
void TellSaturationNotLogged(const platform::EInOutError &error);
void SaturationLogged();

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
