#pragma once
// The error dialog: what went wrong, why, and what to do.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {

class Terrorf : public QDialog {
    Q_OBJECT
public:
    explicit Terrorf(QWidget *parent = nullptr);
    ~Terrorf() override;

    QLabel *reported;
    QPlainTextEdit *Memoreport;
    QLabel *cause;
    QPlainTextEdit *MemoCause;
    QLabel *Solution;
    QPlainTextEdit *Memosolution;
    QPushButton *BitBtn1;
};

extern Terrorf *errorf;

// Shows the three texts modally and returns when the user has closed the dialog.
void ShowErrorMessage(const QString &report, const QString &cause, const QString &solution);

// True when every active channel has both a dark and a reference spectrum.
void DarkAndReferenceSaved(bool &allSaved);

} // namespace core
