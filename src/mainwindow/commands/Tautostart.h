#pragma once
// An empty form created at start-up and never shown.
#include <QDialog>

namespace mainwindow {

class Tautostart : public QDialog {
    Q_OBJECT
public:
    explicit Tautostart(QWidget *parent = nullptr);
    ~Tautostart() override;
};

extern Tautostart *autostart;

} // namespace mainwindow
