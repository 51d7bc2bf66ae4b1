#pragma once
// "Setting up Measurement Parameters": a wizard from a bare instrument to a running irradiance
// time series: light in and the integration time searched, light blocked and a dark saved, light
// in again and checked, the output settings, and the start. Created at start-up; nothing in the
// program shows it.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace irradiance {

// The highest count of channel 0's last scan among its configured pixels whose wavelength lies
// strictly between 375 and 810 nm; -999 when there is none.
double WizardLightMeasure();

class TInitFenlowF : public QDialog {
    Q_OBJECT
public:
    explicit TInitFenlowF(QWidget *parent = nullptr);
    ~TInitFenlowF() override;

    QLabel *Label1;
    QCheckBox *chkStartAC;
    QLabel *lblAutoConfigure;
    QLabel *lblSaveDark;
    QCheckBox *chkSaveDark;
    QLabel *lblWait;
    QLabel *lblNotDark;
    QLabel *lblRemoveCap;
    QCheckBox *chkReady;
    QLabel *lblTooLow;
    QLabel *lblSaveSettings;
    QGroupBox *gbIrrTimeSave;
    QRadioButton *rbIrrTimeSaveNo;
    QRadioButton *rbIrrTimeSaveYes;
    QCheckBox *chkIrrTimeCreateBackup;
    QLabel *lblSaveEvery;
    QLineEdit *edtIrrTimeSaveEvery;
    QLabel *lblSeconds;
    QLabel *lblIrrTimeSaveFileTo;
    QPushButton *btnIrrTimeChangeFilename;
    QPushButton *btnOK;

    void chkStartACClick();
    void chkSaveDarkClick();
    void DarkShouldBeStable();
    void chkReadyClick();
    void rbIrrTimeSaveNoClick();
    void rbIrrTimeSaveYesClick();
    void edtIrrTimeSaveEveryChange();
    void btnIrrTimeChangeFilenameClick();
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSaveDetails(bool shown);
    void showFileLabel();
};

extern TInitFenlowF *InitFenlowF;

} // namespace irradiance
