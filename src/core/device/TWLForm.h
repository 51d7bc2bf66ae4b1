#pragma once
// The dialog "Wavelength Calibration": each channel's wavelength polynomial and the wavelength
// range in which its data are read and processed. Every edit takes its value when it is left
// after the user changed it; OK (by click or Enter) takes the edit being typed first.
#include "core/device/setupgrid.h"
#include "state/wavelength.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace core {

class TWLForm : public QDialog {
    Q_OBJECT
public:
    explicit TWLForm(QWidget *parent = nullptr);
    ~TWLForm() override;

    platform::RadioGroup *RadioGroup1;
    QLineEdit *Edit1;   // c1
    QLineEdit *Edit2;   // c2
    QLineEdit *Edit3;   // c3
    QLineEdit *Edit4;   // c4
    QLineEdit *Edit5;   // c0, the intercept
    QLineEdit *edtStart;
    QLineEdit *edtStop;
    std::array<QLabel *, 6> RangeLabels{};
    QPushButton *okbtn;
    QPushButton *cancelbtn;
    QPushButton *btnRestore;

    // Reloads the working coefficients (from "simulation.cfg" in simulation, else from the
    // coefficient files) and copies the channels' pixel ranges into the working copy.
    void PrepareWLForm();
    // One item per channel, captioned with its name; hidden with one channel.
    void FillWLChannelList();
    // Shows the selected channel: its coefficients, its range and whether the range is editable;
    // with none selected, the edits empty and disabled.
    void RadioGroup1Click();
    // Each takes its typed value; false when it was refused (told on the typed-value road).
    bool Edit1Exit();
    bool Edit2Exit();
    bool Edit3Exit();
    bool Edit4Exit();
    bool Edit5Exit();
    bool edtStartExit();
    bool edtStopExit();
    // "Restore Factory Settings": after a confirmed restore, the form and the ranges anew.
    void btnRestoreClick();
    // Closes with OK when CheckFields passes.
    void okbtnClick();
    // OK's check: takes the edit being typed and any refused before; a refused one keeps the
    // dialog open on it, as does a range that cannot be taken (a message names the channel).
    bool CheckFields();

    // The coefficients as the dialog opened (after PrepareWLForm): what Cancel restores.
    const WavelengthCoefTable &OpenedCoefficients() const { return m_opened; }

    // A device change while the dialog is open read the calibrations anew: the dialog shows the
    // channels now, with their coefficients and ranges in force, the instrument chosen kept, or
    // none chosen (its edits empty and disabled) while it is away and it chosen again once it is
    // back (what was typed for the instruments of before is dropped, as the change dropped it).
    void ShowDevicesAnew();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Each channel's pixel range as it measures now.
    void takePixelRanges();
    int selectedChannel() const;
    bool takeCoefficient(QLineEdit *edit, int index);
    // The typed start or stop wavelength of the pixel range; false (after the message) when it is
    // no number or lies beyond the detector.
    bool takeRangeEnd(QLineEdit *edit, double &wavelength) const;
    bool exitOf(QLineEdit *edit);
    void showCoefficients(int ch);

    WavelengthCoefTable m_opened{};
    // The items of RadioGroup1, one per channel named after it.
    void listChannels();
    ChosenInstrument m_choice;  // the instrument of each item of RadioGroup1
};

extern TWLForm *WLForm;

// "&Wavelength Calibration Coefficients": prepares, fills and shows the dialog. OK applies the
// ranges and writes the coefficient files (true: the caller undoes the zoom and reconfigures the
// window); Cancel restores the coefficients the dialog opened with (false).
bool RunWLForm();

} // namespace core
