#pragma once
// "Radiometric Parameter Selection": the quantity and wavelength range of one radiometric line
// of the irradiance chart; the line's number may be changed while it is open.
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
};

extern TirrradioSetF *irrradioSetF;

} // namespace irradiance
