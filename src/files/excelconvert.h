#pragma once
// Conversion of saved spectrum files into one workbook: the chosen files are filed into groups of
// one spectrometer and one wavelength axis (single-channel and multichannel files apart), and each
// group becomes a sheet with the row labels and the axis in column A and one column per file.
#include "files/mergedfile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QWidget;

namespace files {

constexpr int ExcelStoreGroups = 16;
constexpr int ExcelGroupFiles = 255;  // one sheet column each, B to IV

// One group of files, one sheet.
struct xlconvert {
    uint8_t Used = 0;
    QStringList FileNames;            // full names, in filing order until sorted
    QString Serial;                   // up to its first code 0 (of the first channel)
    QString WorkbookName;
    QString Name;                     // unique in the store
    QString ShortName;                // first 15 characters of Name
    QString SheetName;                // the name the group's sheet got
    int32_t NrOfPoints = 0;
    std::vector<double> Wavelengths;  // the axis, point i + 1 at index i
    std::array<double, 5> Coefficients{};
    uint8_t DeviceIndex = 0;          // version-60 channel index; 99 for version 70; 0 multichannel
    int16_t StartPixel = 0;
    int16_t StopPixel = 0;
    int32_t NextColumn = 0;
    bool Full = false;                // a file was refused: the group held 255 files
    bool Multichannel = false;        // a group of multichannel files takes no other kind
    QString MergedName;
    std::vector<float> MergedAxis;
    int16_t MergedCount = 0;
    TMergedHeader MergedHeader;

    int FileCount() const { return static_cast<int>(FileNames.size()); }
};

using TExcelStore = std::array<xlconvert, ExcelStoreGroups>;
extern TExcelStore ExcelStore;

enum class FilingResult {
    Ignored,    // not a spectrum file kind that converts
    Filed,
    Refused,    // an older version than the conversion reads (after its message)
    GroupFull,  // its group holds 255 files
    NoGroup,    // it fits none of the 16 groups
};

// Files one spectrum file; groupCount becomes the number of groups. A damaged file throws
// platform::EInOutError.
FilingResult AddFileToExcelStore(TExcelStore &store, const QString &fileName, uint8_t &groupCount);
// Sorts each group's file names and fills its axis from all five coefficients (single-channel) or
// the merged axis (multichannel).
void FinishExcelStore(TExcelStore &store);

// What ReadSpectrumForExcel reads of a single-channel file.
struct ExcelSpectrum {
    int16_t StartPixel = 0;
    int16_t StopPixel = 0;
    float IntegrationTime = 0;
    int64_t Averages = 0;
    int16_t Smoothing = 0;
    QString ModeText;
    QString Comment;
    std::vector<double> Values;       // pixels StartPixel..StopPixel in the file's mode
};
// Reads a ".ROH", ".ABS", ".TRM" or ".IRR" file; nullopt for another extension and, after the
// message "File <name> not in Quintelle 6.x or higher format", for a version below 59. A damaged
// file throws platform::EInOutError.
std::optional<ExcelSpectrum> ReadSpectrumForExcel(const QString &fileName);

// The workbook with one sheet and column A per group (none without groups); MaxExcelSheets 16.
void ExcelConvertFiles(TExcelStore &store);
// One column per file of the group.
void ExcelConvertGroup(xlconvert &group);
// Releases the spreadsheet; the conversion's workbook is written and opened.
void ExcelReleaseConvert();

// The progress window of the conversion and its first label.
struct ConversionProgress {
    QWidget *window = nullptr;
    QLabel *label1 = nullptr;
    QLabel *label2 = nullptr;
};

// The "To Excel" conversion of the chosen files: store cleared, each file filed (the progress
// window naming it), the notes of full groups and of files without a group once each, names
// sorted, axes filled, the workbook written and released.
void ConvertFilesToExcel(const QStringList &fileNames, const ConversionProgress &progress);

} // namespace files
