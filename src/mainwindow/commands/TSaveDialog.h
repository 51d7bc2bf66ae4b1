#pragma once
// The older "Save Parameters" dialog: created at start-up, never shown.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace mainwindow {

class TSaveDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QWidget *parent = nullptr);
    ~TSaveDialog() override;

    QLineEdit *firstscan;
    QLineEdit *betweenscan;
    QLineEdit *Number;
    QCheckBox *AFAPcheckbox;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // Ticked: no delay between scans ("0", not editable); unticked: the delay editable again.
    void AFAPcheckboxClick();
};

extern TSaveDialog *SaveDialog;

} // namespace mainwindow
