#pragma once
// A login form created at start-up; nothing shows it and nothing reads its edits.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace mainwindow {

class TPassWordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPassWordForm(QWidget *parent = nullptr);
    ~TPassWordForm() override;

    QLineEdit *EditName;
    QLineEdit *EditPassword;
    QPushButton *OKbtn;
    QPushButton *Cancelbtn;
};

extern TPassWordForm *PassWordForm;

} // namespace mainwindow
