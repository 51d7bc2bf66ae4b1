#pragma once
// The form "Oxygen Settings": a channel's standards, unit and Stern-Volmer constants, the two
// standards measured and the constants calculated from them, and the LED control group.
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform {
class RadioGroup;
}

namespace history {

class TOxForm : public QDialog {
public:
    explicit TOxForm(QWidget *parent = nullptr);
    ~TOxForm() override;

    QComboBox *ComboBox1;   // "Select Channel"
    QPushButton *Button2;   // "Low Oxygen"
    QPushButton *Button3;   // "High Oxygen"
    QPushButton *Button4;   // "Calculate "
    QLineEdit *Edit1;       // "Low Oxygen Standard:"
    QLineEdit *Edit2;       // "High Oxygen Standard:"
    QLineEdit *Edit3;       // "K Value:"
    QLineEdit *Edit4;       // "Io Value:"
    QLineEdit *Edit5;       // "Oxygen Unit:"
    QPushButton *Button5;   // "Save Channel"
    QPushButton *Button6;   // "Close Form"
    platform::RadioGroup *RadioGroup1;  // "LED Control"
    QLineEdit *edtOxSeconds;
    QSpinBox *edtWait;

    // The chosen item's channel now (its instrument's, wherever a device change moved it); -1,
    // after telling the user, when it went.
    int channel();
    void FormShow();
    void ComboBox1Select();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void RadioGroup1Click();

    // The LED-on-during-measurement cycle started: its start, the elapsed time shown and its state.
    void ResetOxygenLedTimer();

    // A device change while the form is open: the choice follows its instrument.
    void ShowDevicesAnew();
    QDateTime ledCycleStart;
    QString ledCycleElapsed;
    int ledCycleState = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillEdits();
    void showConstants();
    // The chosen channel's standards and constants as the edits show them, taken by Save Channel:
    // the standards and the constants are shown apart (Calculate shows the constants alone).
    std::array<double, 4> m_values{};
    core::FieldTable m_standards{this};
    core::FieldTable m_constants{this};
    QLabel *m_secondsLabels[2];
    QLabel *m_waitLabels[2];
    core::ChannelChoice m_choice;
};

extern TOxForm *OxForm;

} // namespace history
