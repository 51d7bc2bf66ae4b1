#pragma once
// The bench information of the optical bench last imported by the board assembly form: the 37
// lines of its information file, its folder on the production share, and the optical resolution
// (expected FWHM) that the bench should reach.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace service {

inline constexpr int BenchInfoLineCount = 37;
// Lines 30 to 37 of a bench whose serial and digits do not ask for them.
inline constexpr const char *DefaultTestStatus = "22202220222022202220222022222220222222222222222222";

// The lines of a bench information file, in file order (line n at Lines[n - 1]).
struct BenchInfoRecord {
    std::array<QString, BenchInfoLineCount> Lines;

    QString &line(int n) { return Lines[static_cast<std::size_t>(n - 1)]; }
    const QString &line(int n) const { return Lines[static_cast<std::size_t>(n - 1)]; }
    QString &BenchSerial() { return line(3); }
    QString &DetectorText() { return line(4); }
    QString &ExtraOption() { return line(5); }
    QString &LensOption() { return line(6); }
    QString &SlitText() { return line(7); }
    QString &FilterOption() { return line(8); }
    QString &GratingCode() { return line(9); }
    QString &GratingLines() { return line(10); }
    QString &FwhmNarrowText() { return line(21); }
    QString &FwhmSlitText() { return line(27); }
    QString &TestStatus() { return line(30); }
    QString &BoardText() { return line(31); }
    QString &ConnectorText() { return line(33); }
};

// The bench in memory: empty at start, replaced by every import.
extern BenchInfoRecord BenchInfo;

// Whether a bench's information file holds lines 30 to 37: its serial read as a number is at
// least 5800001 and its third and fourth digits, read as a number, at most 13.
bool BenchHasLaterLines(const QString &serial);
// Lines 30 to 37 as older benches get them.
void SetLaterLineDefaults(BenchInfoRecord &info);

// The folder on the production share below which the bench folders and the bench
// configuration files lie; throws platform::EInOutError when the share is missing.
QString BenchesRoot();
// "<root>/<first five of serial>xx/data <serial><grating code>"; empty when the share is missing
// or the serial or grating code cannot name a folder.
QString BenchFolder(const QString &serial, const QString &gratingCode);
// Writes the lines to "Info<serial>.txt" in the bench folder of BenchInfo, when that folder
// exists; false (nothing written) otherwise. Throws platform::EInOutError when the file cannot
// be written.
bool SaveBenchMemo(const QStringList &lines);

// The expected-FWHM table: the cell for a detector type, grating (lines/mm) and slit text ("10"
// .. "500", "geen" for no slit). "Unknown" where the table has no cell; "9999" for every
// combination of detector type 8. detectorText decides the narrower entry of type 4, grating 200.
QString ExpectedFwhmText(int detectorType, const QString &grating, const QString &slit, const QString &detectorText);
// The same for the narrowest entrance (8 um fibre or 10 um slit), whatever the slit.
QString NarrowestFwhmText(int detectorType, const QString &grating, const QString &detectorText);
// Set BenchInfo's two FWHM texts from channel 0's detector type and the bench.
void LookupExpectedFWHM();
void LookupGratingFWHM();
// Both widths in nm from the two texts; an unknown text gives 10 (narrow) and 1000 (slit), a
// range its mean, a lens option "UV" or "VIS" 15 % more. Always 0.
int16_t GetExpectedFWHM(double &narrowFwhm, double &slitFwhm);

} // namespace service
