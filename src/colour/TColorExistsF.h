#pragma once
// "ProductID already exists": the colour stored for a ProductID beside the one to be added; Yes
// replaces it, No asks for another name first.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace colour {

class TColorExistsF : public QDialog {
    Q_OBJECT
public:
    explicit TColorExistsF(QWidget *parent = nullptr);
    ~TColorExistsF() override;

    QLineEdit *Edit1;
    QLabel *PanelInDB;
    QLineEdit *EditLdb, *Editadb, *Editbdb;
    QLabel *PanelToAdd;
    QLineEdit *EditLnew, *Editanew, *Editbnew;
    QPushButton *Yesbtn;
    QPushButton *Nobtn;

    void YesbtnClick();
    void NobtnClick();
};

extern TColorExistsF *ColorExistsF;

} // namespace colour
