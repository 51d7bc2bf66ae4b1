#pragma once
// The form "External Trigger Setting" of an earlier design: created at start-up, never shown.
#include <QDialog>

namespace core {

class TExttrigF : public QDialog {
    Q_OBJECT
public:
    explicit TExttrigF(QWidget *parent = nullptr);
    ~TExttrigF() override;
};

extern TExttrigF *ExttrigF;

} // namespace core
