#pragma once
// The "Function Key Method Editor": one row per key Shift+F1 .. Shift+F12 with the experiment
// name, integration time, averages and wavelength range of its method (functionkeys.h).
#include <QDialog>

class QPushButton;

namespace platform {
class Grid;
}

namespace mainwindow {

class TFunctionKeyMethodF : public QDialog {
    Q_OBJECT
public:
    explicit TFunctionKeyMethodF(QWidget *parent = nullptr);
    ~TFunctionKeyMethodF() override;

    platform::Grid *AdvStringGrid1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    void FormCreate();
};

extern TFunctionKeyMethodF *FunctionKeyMethodF;

} // namespace mainwindow
