#pragma once
// The Color of Object settings files: "colchrt.ini" (the L*a*b* chart) and the layout that
// "cootime.ini" and the user's ".coo" files share (the colour time functions and their output).
// A file is taken only when all of it was read: a reader throws platform::EInOutError for a file
// that cannot be read, ends early, holds a line without a number where one belongs, or an index
// outside its table (channel, illuminant, observer, parameter, axis mode, time unit), or a real
// that is not a finite number.
#include "state/global.h"

#include <QString>
#include <array>

namespace colour {

// The boxes of "Display following Color Parameters" in the order of colchrt.ini.
enum ColorParameterBox { BoxL, Boxa, Boxb, BoxH, BoxC, BoxX, BoxY, BoxZ, BoxdE, BoxdL, Boxda, Boxdb, ColorParameterBoxCount };

struct ColorChartSettings {
    int Channel = 0;
    int Illuminant = 5;
    bool DisplayChart = true;
    bool DisplayREF = true;
    bool DisplayMeas = true;
    std::array<bool, ColorParameterBoxCount> Parameters{true, true, true, true, true, true,
                                                        true, true, true, true, true, true};
    bool AddRef = false;
    QString ProductID = QStringLiteral("Yellow");
    QString LRef, aRef, bRef;  // the texts of the reference edits
    QString ResultsFile;
    int Observer = 0;
};

// The defaults: reference 100, 0, 100 with the system's decimal separator, the results file
// "labhcxyz.txt" in the data folder.
ColorChartSettings DefaultColorChartSettings();
// A missing last line (the observer) reads 0.
ColorChartSettings ReadColorChartSettings(const QString &path);
void WriteColorChartSettings(const QString &path, const ColorChartSettings &settings);

using COOTIMErecord = core::Global::COOTIMErecord;

struct ColorTimeSettings {
    std::array<COOTIMErecord, 8> Functions{};
    bool Save = false;
    int32_t SaveEvery = 0;
    QString OutputFile;
    bool NoDisplay = false;
    bool CreateBackup = false;
};

// Every function at its defaults, nothing saved, "CooTime.dat" in the data folder, with a backup.
ColorTimeSettings DefaultColorTimeSettings();
// Missing observer lines read 0.
ColorTimeSettings ReadColorTimeSettings(const QString &path);
void WriteColorTimeSettings(const QString &path, const ColorTimeSettings &settings);

// The time functions and their output as the program holds them (CooTimeFunctions, ...), and
// back.
ColorTimeSettings CurrentColorTimeSettings();
void TakeColorTimeSettings(const ColorTimeSettings &settings);

} // namespace colour
