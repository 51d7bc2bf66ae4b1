#pragma once
// "Control # / Comments": the comment of one LCh results line, appended to the results file.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace colour {

class Tttform : public QDialog {
    Q_OBJECT
public:
    explicit Tttform(QWidget *parent = nullptr);
    ~Tttform() override;

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Okbtn;
    QPushButton *Cancelbtn;

    // The chart's comment line is no longer pending; with OK one LCh results line with the
    // comment is appended when the results file exists, else its absence is told.
    void OkbtnClick();
    void CancelbtnClick();

protected:
    void reject() override { CancelbtnClick(); }

private:
    void finish(bool write);
};

extern Tttform *ttform;

} // namespace colour
