#pragma once
// The board assembly form "Ostrelon USB2 Assembly Form": the stored configuration of the device
// on channel 0 (detector, wavelength polynomial, gain and offsets, measurement defaults,
// thermistor and cooler calibration, blackened pixels, sync role), the import of its optical
// bench, and the live board temperature.
#include "core/settings/typedfields.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class RadioGroup;
class TickTimer;
} // namespace platform

namespace service {

class TfrmKR4107SVR : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKR4107SVR(QWidget *parent = nullptr);
    ~TfrmKR4107SVR() override;

    QComboBox *cbDetectorType;
    std::array<QLineEdit *, 5> edtWLX;  // edtWLX0 .. edtWLX4
    QPushButton *btnImportCfg;
    QLineEdit *edtGain1;
    QLineEdit *edtOffSet1;
    QLineEdit *edtExtOffSet;
    QLineEdit *edtStartPixel;
    QLineEdit *edtStopPixel;
    QLineEdit *edtSmoothPix;
    platform::RadioGroup *rdgSYNC;
    QGroupBox *gbNonLinearity;
    std::array<QLineEdit *, 8> edtNLX;  // edtNLX0 .. edtNLX7
    QCheckBox *chkEnableNL;
    QLineEdit *edtLowCounts;
    QLineEdit *edtHighCounts;
    QPlainTextEdit *mmDefPixels;
    QGroupBox *gbNTC1;
    std::array<QLineEdit *, 5> edtNTC1X;  // edtNTC1X0 .. edtNTC1X4
    QLineEdit *edtTemp;
    QGroupBox *gbThermistor;
    std::array<QLineEdit *, 5> edtThermistorX;  // edtThermistorX0 .. edtThermistorX4
    QLineEdit *edtTecDACX0;
    QLineEdit *edtTecDACX1;
    QLineEdit *edtTecSetPoint;
    QCheckBox *chkTecEnable;
    QLineEdit *edtDetTemp;
    QPushButton *btnSet;
    QLineEdit *edtLeftBlack;
    QLineEdit *edtRightBlack;
    QPushButton *btnSet2;
    QPushButton *Button2;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    platform::TickTimer *TempTimer;

    void FormShow();
    void FormClose();
    void btnImportCfgClick();
    void edtWLXExit(int index);
    void edtGain1Exit();
    void edtOffSet1Exit();
    void edtExtOffSetExit();
    void cbDetectorTypeExit();
    void edtStartPixelExit();
    void edtStopPixelExit();
    void edtSmoothPixExit();
    void rdgSYNCClick();
    void TempTimerTimer();
    void btnSetClick();
    void btnSet2Click();
    void Button2Click();
    void btnOKClick() {}

    // The board temperature is outside 10 .. 50 degrees C (the field is red and tall).
    bool temperatureAlarm() const { return m_alarm; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showDetector(int type);
    void showTemperatureAlarm(bool alarm);
    // Writes channel 0's configuration to its device and tells how it went.
    void writeConfiguration();

    // The thermistor fit, the cooler's DAC fit and its set-point, taken by Set.
    core::FieldTable m_cooler{this};
    bool m_alarm = false;
};

extern TfrmKR4107SVR *frmKR4107SVR;

// Where the instruction text on entering the blackened pixels lies (on the production share);
// throws platform::EInOutError when the share is missing.
QString BlackPixelsInstructionFile();

} // namespace service
