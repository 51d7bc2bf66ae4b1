#pragma once
// Saved time-series output files read back: shown in the time-series window, or the rows of a
// run over several channels merged into a plain table "<name>.txt".
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>

namespace history {

// What the readers take from the 36 header lines of an output file.
struct SavedSeriesHeader {
    QChar kind;                   // 'H' history, 'C' colour, 'I' irradiance
    QString startLine;            // line 3
    QTime start;                  // the start time of day
    int groupSize = 0;            // channels named on the description line
    int columns = 0;
    std::array<uint8_t, 8> column{};         // per function: its column, 0 none
    std::array<QString, 8> descriptions{};   // per column (index column - 1)
    QString heading;              // the column heading line
    bool older = false;           // the four-function layout: rows of five numbers from line 23
    int firstRow = 36;            // index of the first data row
    int missingLine = 0;          // the header line (from 1) the file ends before; 0 when whole
};

// False when the lines are not those of an output file, or when they end inside the header
// (missingLine tells where).
bool ReadSavedSeriesHeader(const QStringList &lines, SavedSeriesHeader &header);

// The left-axis title a loaded history file's chart gets from its column's description.
QString SavedSeriesAxisTitle(const QString &description);

// Shows the file in the time-series window. A file that ends inside its header throws
// platform::EInOutError naming the file and the missing line, and nothing of it is shown; so is
// nothing of a file a row of which throws, nor of one refused as another kind. A field holding
// a number beyond the largest float as the rows write it ("3.403E+38", read as that float) reads
// as one holding no number.
void LoadHistoryDataFile(const QString &fileName);

// Writes the file's rows, merged per scan of the run's channels, to "<name>.txt" and says so. A
// refused input leaves an earlier table as it was; a file that ends inside its header throws as
// above.
void ConvertHistoryDataFile(const QString &fileName);

// The window's controls no loaded file uses hidden.
void HideHistoryDrawControls();

} // namespace history
