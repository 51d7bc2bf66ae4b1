#pragma once
// "Save Intensity Calibration": the calibration just made, with the set-up it was made with,
// saved to a calibration file or into the device's EEPROM. Modeless; stays open after a save,
// and closing it always leaves the channel calibrated.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace irradiance {

class TIntCalForm : public QDialog {
    Q_OBJECT
public:
    explicit TIntCalForm(QWidget *parent = nullptr);
    ~TIntCalForm() override;

    platform::RadioGroup *RadioGroup1;  // 0 bare fibre, 1 diffuser
    QLineEdit *Edit4;  // lamp file name
    QLineEdit *Edit3;  // diameter, micron
    QLineEdit *Edit1;  // channel name
    QLineEdit *Edit2;  // integration time, milliseconds
    QLineEdit *Edit5;  // smoothing, pixels
    QPushButton *btnSaveToEEPROM;
    QPushButton *SaveAs;
    QPushButton *btnClose;

    // The channel named in Edit1; channel 0 when no channel has that name.
    // The channel of the instrument named in Edit1 now; -1 when it went (a command is then
    // refused with a message).
    int channel() const;
    bool diffuser() const;

    void SaveAsClick();
    void btnSaveToEEPROMClick();
    void btnCloseClick();
    void FormClose();

    void done(int result) override;
};

extern TIntCalForm *IntCalForm;

// The name (without folder) of the calibration file last saved or loaded.
extern QString IntCalFileName;

} // namespace irradiance
