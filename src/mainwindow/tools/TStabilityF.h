#pragma once
// The Stability Settings dialog and its command: the C-value criteria and time-out of the
// colour stability check, kept in stable.ini.
#include "core/settings/typedfields.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mainwindow {

class TStabilityF : public QDialog {
    Q_OBJECT
public:
    explicit TStabilityF(QWidget *parent = nullptr);
    ~TStabilityF() override;

    QLineEdit *edtDeltaC;
    QLineEdit *edtMinC;
    QLineEdit *edtTimeOutC;
    QCheckBox *chkOnline;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    // Delta C and least C, any numbers; the time-out whole seconds, told in the form's own words.
    core::FieldTable fields{this};
};

extern TStabilityF *StabilityF;

// Setup, Options, "Stabilit&y Settings": the dialog on the current values; OK takes the typed
// values once they all pass; stable.ini is rewritten whichever way it closes.
void StabilitySettings1Click();

// Writes stable.ini: delta C and least C as settings reals, the time-out, the online flag.
void SaveStabilityIni();

} // namespace mainwindow
