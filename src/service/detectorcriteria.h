#pragma once
// The detector test without its windows: the pass criteria of each detector record and their
// file "detcritUSB2.ini" on the production share, the names and settings by detector type, the
// sequence numbering of the pictures and the lines of the results log.
#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace service {

struct DetectorCriteria {
    float maxNoise = 0;
    float avgNoise = 0;
    int16_t allowedHotPixels = 0;
    float hotPixelFactor = 0;
    float maxPrnu = 0;
    float avgPrnu = 0;
    float minSn = 0;
    float avgSn = 0;
    friend bool operator==(const DetectorCriteria &, const DetectorCriteria &) = default;
};

constexpr int CriteriaRecords = 20;
// Records 1 .. 20 at indexes 0 .. 19.
using CriteriaTable = std::array<DetectorCriteria, CriteriaRecords>;

// The two forms carry different built-in tables; whichever finds the file missing writes its own.
enum class CriteriaDefaults { DefaultsDialog, TestWindow };
CriteriaTable DefaultCriteria(CriteriaDefaults which);

inline constexpr const char *CriteriaFileName = "detcritUSB2.ini";
// The folder of the criteria and of the logs on the production share, made when missing.
QString DetectorShareFolder();
QString CriteriaFilePath();

// Eight lines a record, records 1 .. 20; throws platform::EInOutError, also for a criterion
// beyond a four-byte float (naming the file and the line).
CriteriaTable ReadCriteriaFile(const QString &path);
void WriteCriteriaFile(const QString &path, const CriteriaTable &table);
// The file's records, or the given defaults written as a new file when it is missing.
CriteriaTable LoadCriteria(CriteriaDefaults defaults);

// The eight values as the criteria edits show them (1 decimal, the hot pixels whole, the S/N
// values without decimals), and back with the system's number conversion (throws
// platform::EConvertError, also for a value beyond a four-byte float).
QStringList CriteriaTexts(const DetectorCriteria &c);
DetectorCriteria CriteriaFromTexts(const QStringList &texts);

// Record (1 .. 20) of a detector: its type for types 1 .. 10, record 20 for type 4 with the
// cooler; a type outside 1 .. 10 uses record 11, which belongs to no type.
int CriteriaRecordIndex(uint8_t type, bool cooler);
// Folder name of the log ("Detector" column) and the defaults dialog's name of a detector.
QString DetectorLogName(uint8_t type, bool cooler);
QString DetectorDefaultsName(uint8_t type, bool cooler);

// The light-source duty (percent) of the detector types, as set when the test window is shown.
struct DutyTable {
    uint8_t type1 = 50;
    uint8_t type2and8 = 0;
    uint8_t type3and10 = 45;
    uint8_t type5 = 50;
    uint8_t type6and7 = 20;
    uint8_t type9 = 50;
    // The duty a test uses: type 4 always 50, an unlisted type 50.
    uint8_t dutyFor(uint8_t type) const;
    // Stores a typed duty for the types whose edit stores (not 4 or 8); false when it does not.
    bool store(uint8_t type, uint8_t duty);
};
// What the duty edit shows when the window is shown.
int DutyShown(uint8_t type);

// The warning of a stored gain outside the window of its type; nothing when inside or unchecked.
std::optional<QString> GainWarning(uint8_t type, float gain);

// The sequence number as pictures name it: four digits with leading zeros below 1000, more
// digits as they are, 9999 as "09999".
QString SequenceText(int number);
// The picture of a batch and sequence number: <batch><number as SequenceText>".jpg".
QString PictureName(const QString &batch, int number);
// The first number above current whose picture the folder does not hold.
int NextFreeSequence(const QString &folder, const QString &batch, int current);
// A batch name that can name a folder and files: no path separator, no ".." (empty is allowed).
bool BatchNameSafe(const QString &batch);

// The word of a result panel's colour in the log.
enum class ResultPanel { Noise, HotPixels, PrnuOrSn };
QString ResultWord(const QColor &colour, ResultPanel panel);
// The PRNU word from the three sub-panels: all green "OK", any red "Not OK", any yellow
// "Saturated", otherwise "Not Tested".
QString PrnuWord(const std::array<QColor, 3> &subPanels);
QColor ResultColour(const QString &word);  // green, red, yellow, sky blue; else invalid

QString DetectorLogHeader();
struct DetectorLogEntry {
    QString date;
    QString time;
    QString picture;
    QStringList values;  // avg noise, max noise, avg PRNU, PRNU, avg S/N, min S/N, hot-pixel factor, hot pixels
    QStringList words;   // noise, hot pixels, PRNU, S/N
    QString detector;
    double boardTemperature = 0;
    double detectorTemperature = -999;  // written only above -100
};
QString DetectorLogLine(const DetectorLogEntry &entry);

} // namespace service
