#pragma once
// The dialog "Set Pulse Width Modulation": one grid row per channel with the duty cycle and
// frequency of its PWM output 0, filled from the channels each time it opens. Its sinusoidal
// sweep group stays hidden. The caller applies the cells after OK, each row to its instrument.
#include "core/device/setupgrid.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace platform {
class Grid;
struct GridDrawState;
}

namespace core {

class TfrmSetPWM : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetPWM(QWidget *parent = nullptr);
    ~TfrmSetPWM() override;

    platform::Grid *asgSetPWM;
    QGroupBox *GroupBox1;   // "Sinusoidal duty cycle 10-90%, f=max", never shown
    QSpinBox *SpinEdit1;    // the sweep's period in seconds
    QCheckBox *chkenable;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    GridRowInstruments rowInstruments;

    void FormShow();
    // OK with fixed values: the row of every active channel's instrument holds a whole duty of
    // 0 .. 100 % and a whole frequency of 500 .. 300000 Hz; else the first cell that does not is
    // refused.
    bool CheckPwmValues();
    void asgSetPWMGetCellColor(int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                               QColor &textColor) const;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TfrmSetPWM *frmSetPWM;

} // namespace core
