#pragma once
// Saved irradiance spectra (".IRR", version 70, and the older version 60) as the irradiance chart
// shows them beside the live graph, and their conversions to a text table and to a workbook.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace irradiance {

// A saved irradiance spectrum as read and checked.
struct SavedIrrGraph {
    int Version = 0;                      // 70 or 60
    QByteArray SerialNumber;              // 9 character codes, zeros kept
    QByteArray FriendlyName;              // version 70: 64 character codes, zeros kept
    std::array<float, 5> Coefficients{};
    int StartPixel = 0;
    int StopPixel = -1;
    uint8_t Mode = 0;
    int Channel = 0;                      // version 70: by serial number first; 60: as stored
    std::vector<float> Sample, Factor, Dark;  // by pixel from StartPixel
    double IntegrationTime = 0;           // ms; whole in version 60
    double TimeRatio = 1;                 // calibration integration time / integration time
    int64_t Averages = 0;
    int64_t Smoothing = 0;
    // The unit group; a file without it (or ending inside it) reads as unit 0.
    int16_t Unit = 0;
    double Distance = 0;                  // m
    double Steradians = 0;                // sr
    int64_t Diameter = 0;                 // µm
    int64_t DetectorType = 0;             // 0 fibre or cosine corrector, else integrating sphere

    int pixels() const { return StopPixel - StartPixel + 1; }
    // The pixel's wavelength by the file's polynomial.
    double wavelength(int pixel) const;
    // The pixel's irradiance converted into the stored unit.
    double value(int pixel) const;
    // The serial number up to its first zero.
    QString serialText() const;
};

// Reads and checks the whole file. Answers nothing for a version other than 70 and 60. Throws
// platform::EInOutError for a file that cannot be read, a damaged one (short before the unit
// group, a pixel range or channel out of bounds, a zero integration time) and for a file that
// holds no irradiance spectrum.
std::optional<SavedIrrGraph> ReadSavedIrrGraph(const QString &fileName);

// "Graphic File: <name> not in Quintelle 6.2 or higher format".
QString NotSavedIrrFormatText(const QString &fileName);

// The comment of a saved spectrum: the first line of its comment file (".icm", any case), or
// empty when there is none.
QString SavedIrrComment(const QString &fileName);

// The ASCII table of a saved spectrum: ".tit" for version 70, ".txt" for version 60.
QString SavedIrrAsciiName(const QString &fileName, int version);
QStringList SavedIrrAsciiLines(const SavedIrrGraph &graph, const QString &comment);
// Reads the file and writes its table whole; returns the table's name, or nothing (after the
// version message) for another version. Throws platform::EInOutError, leaving every file as it was.
std::optional<QString> ConvertIrrToAscii(const QString &fileName);

// The workbook of a saved spectrum: the file name with ".xlsx".
QString SavedIrrWorkbookName(const QString &fileName);
// Writes the spectrum into a new workbook over target (a temporary file renamed over it): a
// header row ("X" and the title), then wavelength and value per pixel. Throws
// platform::xl::ESpreadsheetError; target then stays as it was.
void WriteSavedIrrWorkbook(const SavedIrrGraph &graph, const QString &title, const QString &target);

} // namespace irradiance
