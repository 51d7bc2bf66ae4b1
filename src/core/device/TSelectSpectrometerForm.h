#pragma once
// The Select Spectrometer form: created at start-up, never shown.
#include <QDialog>

class QGroupBox;
class QPushButton;
class QStatusBar;

namespace core {

class TSelectSpectrometerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectSpectrometerForm(QWidget *parent = nullptr);
    ~TSelectSpectrometerForm() override;

    QGroupBox *RadioGroup1;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QStatusBar *StatusBar1;
};

extern TSelectSpectrometerForm *SelectSpectrometerForm;

} // namespace core
