#pragma once
// The dialog "Smoothing and Spline": per channel, whether the chart draws it through a cubic
// spline and over how many pixels the scan processing smooths it.
#include "core/settings/typedfields.h"
#include "state/global.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mainwindow {

// Heights of the dialog for that many channels.
struct SmoothingFormLayout {
    int bevelHeight;  // both columns' frames
    int buttonTop;    // OK and Cancel
    int formHeight;
};
SmoothingFormLayout SmoothingFormLayoutFor(int channels);

// OK of the dialog: the spline flags (cleared beyond the channel count) and, outside irradiance
// mode, the widths of the channels in use; then the status bars and the saved graphs follow.
void ApplySmoothingSpline(const core::PerChannel<bool> &spline, const core::PerChannel<int16_t> &widths);

class TssForm : public QDialog {
    Q_OBJECT
public:
    explicit TssForm(QWidget *parent = nullptr);
    ~TssForm() override;

    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLabel *Label9;
    QLabel *Label10;
    QCheckBox *CBMaster;
    QCheckBox *CBSlave1;
    QCheckBox *CBSlave2;
    QCheckBox *CBSlave3;
    QCheckBox *CBSlave4;
    QCheckBox *CBSlave5;
    QCheckBox *CBSlave6;
    QCheckBox *CBSlave7;
    QLineEdit *EditMSmooth;
    QLineEdit *Edits1Smooth;
    QLineEdit *Edits2Smooth;
    QLineEdit *Edits3Smooth;
    QLineEdit *Edits4Smooth;
    QLineEdit *Edits5Smooth;
    QLineEdit *Edits6Smooth;
    QLineEdit *Edits7Smooth;
    QFrame *Bevel1;
    QFrame *Bevel2;
    QPushButton *okbtn;
    QPushButton *cancelbtn;

    // The smoothing width of every shown row, a whole 0 .. 32767 pixels that the 16-bit setting
    // holds, checked at OK outside irradiance mode (which keeps the widths).
    core::PerChannel<int16_t> widths{};
    core::FieldTable fields{this};

    // Per channel: the row label, the spline box and the smoothing edit.
    core::PerChannel<QLabel *> labels() const;
    core::PerChannel<QCheckBox *> splineBoxes() const;
    core::PerChannel<QLineEdit *> smoothingEdits() const;
};

extern TssForm *ssForm;

// The menu command "&Smoothing and Spline": runs the dialog and applies it on OK.
void ShowSmoothingSpline();

} // namespace mainwindow
