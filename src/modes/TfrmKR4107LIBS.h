#pragma once
// The LIBS settings form: the hardware set-up, the integration delays (fixed or stepped over the
// measurements), the counts, and the laser's pulse, delay and pacing. The main window fills it
// and takes it back (mainwindow::LibsSettingsForm); its clicks enable what the set-up uses.
#include "mainwindow/applicationentries.h"

#include "core/settings/typedfields.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace modes {

class TfrmKR4107LIBS : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKR4107LIBS(QWidget *parent = nullptr);
    ~TfrmKR4107LIBS() override;

    platform::RadioGroup *rdgHardwareSetup;
    QGroupBox *GroupBox1;
    QLabel *Label1;  // fixed delay
    QLineEdit *edtFixedIntDelay;
    QLabel *Label2;
    QLineEdit *edtNrms;
    QLabel *Label4;
    QCheckBox *chkAutoSave;
    QCheckBox *chkDisableGraph;
    QCheckBox *chkVariableIntDelay;
    QLabel *Label5;
    QLineEdit *edtIntDelayFirst;
    QLabel *Label6;
    QLineEdit *edtIntDelayLast;
    QGroupBox *GroupBox2;
    QLabel *Label7;
    QLineEdit *edtPulsewidth;
    QLabel *Label8;
    QLineEdit *edtTimeBetween;
    QLabel *Label9;
    QLabel *Label10;
    QLineEdit *edtLaserDelay;
    QLabel *Label11;
    QCheckBox *chkSingleScanonHWTrigger;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // The controls as the main window gives them, with the enabling it computed.
    void Fill(const mainwindow::LibsSettingsForm &form);
    // The controls as they stand, with the values the last OK's check took.
    mainwindow::LibsSettingsForm Settings() const;
    // The second hardware set-up names the least delay of the detectors present (us).
    void ShowLeastDelay(double delay);

    // OK's check: every number a number, the counts within their fields, else the first other
    // value refused; the values taken only when all passed.
    bool CheckValues();
    // The typed fields in the form's order, over the form's copy of the values.
    core::FieldTable fields{this};

    void rdgHardwareSetupClick();
    void chkVariableIntDelayClick();
    void chkSingleScanonHWTriggerClick();

private:
    mainwindow::LibsSettingsForm m_values;
};

extern TfrmKR4107LIBS *frmKR4107LIBS;

// An edit enabled (white) or disabled (the system's inactive caption text colour).
void SetLibsEditEnabled(QLineEdit *edit, bool enabled);

} // namespace modes
