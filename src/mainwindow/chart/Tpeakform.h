#pragma once
// "Select Graph": which curve the peak cursor acts on when several could. The radio group holds
// 20 items between uses and keeps its selected item from one use to the next.
#include <QDialog>
#include <array>
#include <vector>

class QLabel;
class QPushButton;

namespace platform {
class RadioGroup;
}

namespace mainwindow {

class Tpeakform : public QDialog {
    Q_OBJECT
public:
    static constexpr int ItemCount = 20;

    explicit Tpeakform(QWidget *parent = nullptr);
    ~Tpeakform() override;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    platform::RadioGroup *RadioGroup1;
    QPushButton *okbtn;

    // Offers the candidates (curve numbers) by title and returns the curve chosen.
    int selectCurve(const std::vector<int> &candidates, Qt::KeyboardModifiers shift);
};

extern Tpeakform *peakform;

// Heights and place of the dialog for a number of items, in pixels.
struct PeakFormLayout {
    int radioGroupHeight;
    int okTop;
    int formHeight;
};
PeakFormLayout PeakFormLayoutFor(int items);
// The three label lines for the modifiers held: Alt before Shift before Ctrl.
std::array<QString, 3> PeakFormLabels(Qt::KeyboardModifiers shift);

// The curve the peak cursor acts on among several candidates: the dialog's choice on OK (the
// last candidate of that title), otherwise the last candidate.
int SelectGraph(const std::vector<int> &candidates, Qt::KeyboardModifiers shift);

} // namespace mainwindow
