#pragma once
// The LIBS progress window: the averages and measurements of the run (totals and performed), the
// integration delay of the current measurement, Start, Close (the cancel result) and four speed
// buttons on the main chart. "Auto Repeat" restarts a run at its end; the box is never shown.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace modes {

class TfrmLIBSProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLIBSProgress(QWidget *parent = nullptr);
    ~TfrmLIBSProgress() override;

    QPushButton *btnStart;
    QPushButton *btnClose;
    QLabel *lblTotAvg;
    QLabel *lblCurAvg;
    QLabel *lblTotMeas;
    QLabel *lblCurMeas;
    QLabel *lblCurIntDelay;
    QCheckBox *chkRepeat;
    // The speed buttons on the main chart: autoscale Y, change graph scale, graphic reset, and
    // the preset scale of the mode.
    QPushButton *btnScaleY;
    QPushButton *btnSetAxis;
    QPushButton *btngrreset;
    QPushButton *btnPresetScale;

    // Starts a run (Start disabled until the run is prepared again).
    void btnStartClick();
    void btnScaleYClick();
    void btnSetAxisClick();
    void btngrresetClick();
    void btnPresetScaleClick();
};

extern TfrmLIBSProgress *frmLIBSProgress;

// Sets a label of the progress window while the window exists.
void ShowLibsProgress(QLabel *TfrmLIBSProgress::*label, const QString &text);

} // namespace modes
