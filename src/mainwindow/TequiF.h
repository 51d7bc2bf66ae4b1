#pragma once
// The settings of the equidistant ASCII export: start, stop and interval of its wavelength grid,
// kept in "equi.ini" and edited in the dialog "Export to ASCII - equidistance settings" before
// each such export.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mainwindow {

class TequiF : public QDialog {
    Q_OBJECT
public:
    explicit TequiF(QWidget *parent = nullptr);
    ~TequiF() override;

    QLineEdit *edtStartWavEqui;
    QLineEdit *edtStopWavEqui;
    QLineEdit *edtIntervalEqui;

    // OK: three numbers whose grid can be walked to its end; else the first edit that holds no
    // number, or the interval that cannot step the grid, is refused.
    bool CheckValues();
    QPushButton *btnOK;
    QPushButton *BitBtn2;
};

extern TequiF *equiF;

// Reads "equi.ini"; a missing file gets the defaults 200, 1100 and 1 nm, written at once. A
// damaged file throws platform::EInOutError and changes nothing.
void ReadEquiIni();
// Rewrites "equi.ini" with the three values.
void WriteEquiIni();

// The typed values into the settings, each that is no number keeping its old value (after
// ParseFloat's message). An interval the export could not step to the stop wavelength is
// refused the same way.
void TakeEquiSettings(const QString &start, const QString &stop, const QString &interval);

// Before an equidistant export: "equi.ini" read, the dialog on its values; OK takes the edits
// and rewrites the file. False when the dialog was cancelled.
bool EditEquidistantSettings();

} // namespace mainwindow
