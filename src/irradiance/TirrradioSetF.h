#pragma once
// "Radiometric Parameter Selection": the quantity and wavelength range of one radiometric line
// of the irradiance chart; the line's number may be changed while it is open.
#include "core/settings/typedfields.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace irradiance {

class TirrradioSetF : public QDialog {
    Q_OBJECT
public:
    explicit TirrradioSetF(QWidget *parent = nullptr);
    ~TirrradioSetF() override;

    QSpinBox *edtLineNr;  // 1 to 10
    QComboBox *ComboBox1; // the quantity's list text
    QLineEdit *edtFromnm;
    QLineEdit *edtTonm;
    QPushButton *btnOk;

    // The range of the quantity chosen, the editor's own until the line takes it; only a quantity
    // (not None, nor a text no item has) uses it.
    double from = 0;
    double to = 0;
    bool sphere = false;  // the list's emitted items are the sphere's
    core::FieldTable fields{this};
    bool rangeUsed() const;
};

extern TirrradioSetF *irrradioSetF;

} // namespace irradiance
