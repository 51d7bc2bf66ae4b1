#pragma once
// The dialog "Laser Wavelength": the wavelength of the Raman laser typed in, or taken over from a
// laser wavelength calibration, which starts measuring. OK keeps it in RamanLaserWavelength,
// writes laserwav.ini and gives it to channel 0's measurement configuration.
#include "core/settings/typedfields.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mainwindow {

class TLaserWavF : public QDialog {
    Q_OBJECT
public:
    explicit TLaserWavF(QWidget *parent = nullptr);
    ~TLaserWavF() override;

    QLineEdit *edtCurLaserWav;
    QPushButton *btnStartStop;
    QLabel *lblcal1;
    QLineEdit *edtMeasuredWavelength;
    QLabel *lblcal2;
    QPushButton *btnSaveCalibration;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    double LaserWavelengthAtShow = 0;
    bool LaserCalStarted = false;
    bool LaserCalSaved = false;
    int32_t LaserCalScanNr = 0;
    // The wavelength, a number channel 0's 4-byte field holds: taken when the edit is left (Cancel
    // gives back the one shown) and checked at OK.
    core::FieldTable fields{this};

    void FormShow();
    void FormClose();
    void btnStartStopClick();
    void btnCancelClick();
    void btnOKClick();
    void btnSaveCalibrationClick();
    void edtCurLaserWavExit();
    // Nothing evaluates the calibration's scans.
    void HandleMeasResult() {}

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
};

extern TLaserWavF *LaserWavF;

// Writes laserwav.ini: RamanLaserWavelength as one settings real; throws platform::EInOutError.
void SaveLaserWavIni();

} // namespace mainwindow
