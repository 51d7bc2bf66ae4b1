#pragma once
// The dialog "Saturation Detection": the detection mode of the channels (off, at saturation
// level, all saturated pixels with inverted values corrected) and the hidden display options.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace core {

class TsatdetectF : public QDialog {
    Q_OBJECT
public:
    explicit TsatdetectF(QWidget *parent = nullptr);
    ~TsatdetectF() override;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    platform::RadioGroup *rdgSaturationDetection;
    QCheckBox *chkSatGraph;
    QCheckBox *chkLogScreen;
    QCheckBox *chkLogFile;
    QPushButton *Okbtn;
    QPushButton *Cancelbtn;

    // The resource text of Label2.
    static QString SaturatedLabelText();
};

extern TsatdetectF *satdetectF;

} // namespace core
