#pragma once
// The LCh description database: a base file ".lch" (empty) and three description files beside
// it, ".l", ".c" and ".h", one range a line: minimum, five blanks, maximum, five blanks, "X" and
// the description. Their ranges fill the lookup tables.
#include <QString>
#include <array>

namespace colour {

// One range of a table; an entry with minimum = maximum = 0 never matches.
struct LCHRecord {
    float Min = 0;
    float Max = 0;
    QString Description;
};
inline constexpr int LchTableSize = 99;

// The database in use (its ".lch" file), and its tables L, C and H; for the program run.
extern QString LchDatabaseFile;
extern std::array<std::array<LCHRecord, LchTableSize>, 3> LchTables;
// The directory that the outside program's ini file names for copies of the results file.
extern QString ResultsCopyDir;

enum LchKind { LchL = 0, LchC = 1, LchH = 2 };

// The description file of a table of the database: its name with ".l", ".c" or ".h", found
// whatever its case.
QString LchDescriptionFile(const QString &database, int kind);

// One line of a description file. faulty: fewer than two numbers; the numbers read stay, the
// rest are 0. Without a marker the description is "None".
struct LchLine {
    float Min = 0;
    float Max = 0;
    QString Description;
    bool faulty = false;
};
LchLine ParseLchLine(const QString &line);
// The line of a range as the editor writes it: an empty number is "0", an empty description or
// one of 1 to 10 blanks "None".
QString LchLineText(QString &min, QString &max, QString &description);

// The descriptions of a colour: in each table the first range with minimum <= value < maximum;
// empty when none matches.
std::array<QString, 3> LookupLchDescriptions(float L, float C, float H);
// The table's description file into its lookup table, at most 99 ranges; the entries after the
// last line read are cleared. A missing database is warned of; a missing description file
// changes nothing; each faulty line is warned of.
void LoadLchDescriptionTable(int kind);
void LoadLchDescriptionTables();

} // namespace colour
