#pragma once
// The LIBS progress window: the averages and measurements of the run (totals and performed), the
// integration delay of the current measurement, and Start. "Auto Repeat" restarts a run at its
// end; the box is never shown.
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

    // Starts a run (Start disabled until the run is prepared again).
    void btnStartClick();
};

extern TfrmLIBSProgress *frmLIBSProgress;

// Sets a label of the progress window while the window exists.
void ShowLibsProgress(QLabel *TfrmLIBSProgress::*label, const QString &text);

} // namespace modes
