#pragma once
// What every text export of spectrum files shares: the table (Windows-1252 text, CR LF) written
// whole over its target, the target and comment file names, the header and heading lines, the
// number texts, the JCAMP-DX header and data lines, and the equidistant wavelength grid.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace files {

// The lines of an export, kept until the whole table is written.
class ExportTable {
public:
    void add(const QString &line);
    void add(const QStringList &lines);
    const QByteArray &bytes() const { return m_bytes; }

    // Replaces target by the table (a temporary file in its folder renamed over it; an existing
    // target is found whatever the case of its name). A target that names the source or the
    // comment file it was read with is refused. Throws platform::EInOutError; the old target then
    // stays as it was and no other file is left behind.
    void commit(const QString &target, const QString &source, const QString &commentFile) const;

private:
    QByteArray m_bytes;
};

// The file name with the extension of its last component replaced (or added when it has none).
QString WithExtension(const QString &fileName, const QString &extension);

// Target extension of a table by mode 0..3: ".trt", ".tat", ".ttt", ".tit".
QString ExportExtension(uint8_t mode);
// The comment file an export reads: the file name with the comment extension of the mode
// (".rcm", ".acm", ".tcm", ".icm"; multichannel ".rcmx" ...). Other modes have none.
QString ExportCommentFile(const QString &fileName, uint8_t mode, bool multichannel = false);

// Header lines.
QString IntegrationTimeLine(const QString &milliseconds);   // "Integration time: <ms> ms"
QString AveragesLine(int64_t averages);                     // "Average: <n> scans"
QString SmoothingLine(int64_t pixels);                      // "Nr of pixels used for smoothing: <n>"
QString SpectrometerNameLine(const QString &name);          // "Data measured with spectrometer name: <name>"
QString TimestampLine(uint32_t ticks);                      // "Timestamp [10 microsec ticks]<ticks>"

// The two heading lines of the full tables: wavelength and sample (mode 0), or wavelength, dark,
// reference, sample and the mode value (modes 1..3, in mode 3 with or without photon counts).
QStringList FullColumnHeadings(uint8_t mode, bool photonCounts);
// The two heading lines of the equidistant tables: wavelength and the mode value.
QStringList ShortColumnHeadings(uint8_t mode, bool photonCounts);
// The two heading lines of the multichannel tables: wavelength and the mode value, in the words
// of the full tables.
QStringList MergedColumnHeadings(uint8_t mode);

// Whether the tables get their header block and headings ("IncludeHeader1" is checked).
bool AsciiHeaderChecked();

// A wavelength in the tables: 7 significant digits, 2 decimals, the system separator.
QString WavelengthText(double nm);
// A value of the equidistant tables: 7 significant digits, 4 decimals.
QString EquidistantValueText(double value);

// JCAMP-DX header lines 1 to 13 of the export of a single-channel or a multichannel file: title
// (the comment line), origin (the file name), point count, units of the mode, first and last X
// (four-byte floats in the general form with the system separator).
void WriteJcampHeader(ExportTable &out, uint8_t mode, const QString &fileName, int points, float firstX, float lastX);
void WriteJcampHeaderMerged(ExportTable &out, uint8_t mode, const QString &fileName, int points, float firstX,
                            float lastX);
// A data line: X, a blank, Y, each in the 23-character exponent form with a point.
QString JcampDataLine(double x, double y);
// The last line of a JCAMP-DX file.
QString JcampEndLine();

// The grid of the equidistant exports: x starts at the start wavelength held as a four-byte
// float; each step adds the interval and rounds back to four bytes; the walk ends with the first
// point above the limit (the stop wavelength - 0.001 nm).
struct EquidistantGrid {
    float Start = 0;
    double Limit = 0;
    double Interval = 0;
    float next(float x) const { return static_cast<float>(x + Interval); }
};

// The most points an equidistant table may hold.
constexpr int MaxEquidistantGridPoints = 1000000;

// Why a grid cannot be walked to its end: a value that is not a finite number, an interval of 0
// or less, one too small to move a four-byte grid point somewhere on the way, or a walk of more
// than MaxEquidistantGridPoints points. Empty when the grid is usable.
QString EquidistantGridFault(double start, double stop, double interval);
// The rule an interval above 0 breaks, for a refusal of the typed interval: "at most 1000000
// points from start to stop" (also for an interval too small for the grid's numbers that would
// give that many points in exact steps), or "at least <spacing> nm near <grid point> nm"; empty
// for any other grid.
QString EquidistantIntervalRule(double start, double stop, double interval);
// The grid, or platform::EInOutError with its fault.
EquidistantGrid CheckedEquidistantGrid(double start, double stop, double interval);
// The points of a checked grid, the last one included.
std::vector<float> EquidistantGridPoints(const EquidistantGrid &grid);

} // namespace files
