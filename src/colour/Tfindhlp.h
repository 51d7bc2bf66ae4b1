#pragma once
// "Find help": the expressions the grid search understands.
#include <QDialog>

class QPushButton;

namespace colour {

class Tfindhlp : public QDialog {
    Q_OBJECT
public:
    explicit Tfindhlp(QWidget *parent = nullptr);
    ~Tfindhlp() override;

    QPushButton *Button1;
};

extern Tfindhlp *findhlp;

} // namespace colour
