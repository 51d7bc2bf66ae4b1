#pragma once
// "Find": the text to look for in the product table's grid and the search options.
#include "colour/gridfind.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace colour {

class Tfinddlg : public QDialog {
    Q_OBJECT
public:
    explicit Tfinddlg(QWidget *parent = nullptr);
    ~Tfinddlg() override;

    QLineEdit *findtext;
    QCheckBox *chkcase;
    QCheckBox *chkfull;
    QCheckBox *chkregular;
    QPushButton *Button1;  // OK
    QPushButton *Button2;  // Cancel
    QPushButton *Button3;  // Help
    // Kept hidden at their first items: the search always runs down the whole grid.
    platform::RadioGroup *dir;
    platform::RadioGroup *where;

    FindOptions options() const;

    // The help, made for this showing and freed after it.
    void Button3Click();
};

extern Tfinddlg *finddlg;

} // namespace colour
