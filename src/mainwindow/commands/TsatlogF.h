#pragma once
// The saturation log window: a read-only memo, shown by Start while saturated pixel areas are
// logged to the screen.
#include "state/hooks.h"

#include <QDialog>

class QPlainTextEdit;

namespace mainwindow {

class TsatlogF : public QDialog {
    Q_OBJECT
public:
    explicit TsatlogF(QWidget *parent = nullptr);
    ~TsatlogF() override;

    QPlainTextEdit *Memo1;

private:
    core::HookRegistration m_hooks;
};

extern TsatlogF *satlogF;

} // namespace mainwindow
