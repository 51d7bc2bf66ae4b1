#pragma once
// The start of the drift correction by the fibre switch: the settings dialog, the check that the
// saved darks and references fit together, and the switch window.
#include <QString>

namespace modes {

// What the saved data and the two integration times allow, before anything is copied.
struct FosConsistencyFacts {
    bool refIsRef = false;  // "FOS Reference = Sample Reference"
    bool dark = false;      // a dark saved in the main window (channel 0)
    bool reference = false; // a reference saved in the main window (channel 0)
    bool fosDark = false;
    bool fosReference = false;
    double mainTime = 0;    // ms, the main window's integration time
    double fosTime = 0;     // ms, the reference side's
    QString mainTimeText;   // the two times as the messages name them
    QString fosTimeText;
};

enum class FosCopy {
    None,
    DarkToFosDark,  // the main window's dark becomes the FOS dark
    FosDarkToDark,  // the FOS dark becomes the main window's dark
};

struct FosConsistency {
    bool consistent = false;
    FosCopy copy = FosCopy::None;
    // The error dialog's texts when not consistent.
    QString report;
    QString cause;
    QString solution;
};

FosConsistency DecideFosConsistency(const FosConsistencyFacts &facts);

// Decides from channel 0's saved data and the two integration times, makes the copy the decision
// asks for or shows its error dialog. The main window's integration time is read strictly: a text
// that is no number throws platform::EConvertError.
bool CheckFosConsistency();

// Runs the settings dialog with the switch on the reference side; OK with consistent data starts
// the switching in the switch window, anything else leaves the switch on the sample side and the
// menu item unchecked.
void ShowFosSettings();

// The switch window on the reference side, the side switched by the interval (auto) or by hand.
void ShowFosChart(bool automatic);

} // namespace modes
