#pragma once
// The two process-output settings dialogs, modeless beside the main window: "Digital Output
// Settings" (each slot's threshold window and invert flag, kept in "digital.ini") and "Analog
// Output Settings" (each slot's function range and the slot each analog output follows, kept in
// "analog.ini"). OK takes the values only when every cell converts and passes its check, so a
// refused OK leaves the outputs of a running process line as they were; Cancel changes nothing.
#include <QDialog>

#include <array>

class QPushButton;

namespace platform {
class Grid;
class RadioGroup;
}

namespace history {

class TProcsetform : public QDialog {
public:
    explicit TProcsetform(QWidget *parent = nullptr);
    ~TProcsetform() override;

    platform::Grid *AdvStringGrid1;  // Min, Max, Invert (check boxes)
    QPushButton *Button1;            // "OK"
    QPushButton *Button2;            // "Cancel"

    // Reads "digital.ini" and fills the grid; the entry calls it before showing the dialog.
    void FormShow();
    void Button1Click();
    void Button2Click();
};

class TProcsetform2 : public QDialog {
public:
    explicit TProcsetform2(QWidget *parent = nullptr);
    ~TProcsetform2() override;

    platform::Grid *StringGrid1;       // Min, Max
    platform::RadioGroup *radiochan0;  // "Chan-0": the slot analog output 0 follows
    platform::RadioGroup *radiochan1;  // "Chan-1"
    platform::RadioGroup *radiorange;  // "Analog output range", never shown
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // Fills the grid and the groups from the values in memory.
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
};

extern TProcsetform *Procsetform;
extern TProcsetform2 *Procsetform2;

// The smallest function range an analog output accepts (a range of 0 to 0 keeps its output at 0 V).
constexpr double MinAnalogRange = 0.0001;
// The first row 1 .. 8 whose bounds are not both 0 and lie closer than MinAnalogRange; 0 when none.
int CheckAnalogRanges(const std::array<float, 16> &ranges);

} // namespace history
