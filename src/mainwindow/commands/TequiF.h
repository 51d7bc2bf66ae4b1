#pragma once
// The settings of the equidistant ASCII export: start, stop and interval of its wavelength grid,
// kept in "equi.ini" and edited in the dialog "Export to ASCII - equidistance settings" before
// each such export.
#include "core/settings/typedfields.h"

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

    // Start, stop and interval: numbers a float holds as "equi.ini" writes them, the stop above
    // the start, the interval above 0 and at most the span.
    core::FieldTable fields{this};
    // OK: the fields, and a grid, as "equi.ini" will hold it, that the export can walk to its
    // end; else the first field refused, or the value that spoils the grid (a start or stop beyond
    // the grid's numbers, else the interval).
    bool CheckValues();
    QPushButton *btnOK;
    QPushButton *BitBtn2;
};

extern TequiF *equiF;

// Reads "equi.ini"; a missing file gets the defaults 200, 1100 and 1 nm, written at once. A
// damaged file, or one whose grid the export would refuse, is kept aside and replaced by the
// defaults, with a message naming it and its line (core::LoadSettingsFile).
void ReadEquiIni();
// Rewrites "equi.ini" with the three values.
void WriteEquiIni();

// Before an equidistant export: "equi.ini" read, the dialog on its values; OK takes the fields
// and rewrites the file. False when the dialog was cancelled.
bool EditEquidistantSettings();

} // namespace mainwindow
