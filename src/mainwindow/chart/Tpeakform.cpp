/*
 * A modal "Select Graph" dialog that asks which of several curves the peak cursor should act on.
 * SelectGraph uses the shared peakform instance if one exists, otherwise a temporary one, and
 * hands the candidate curve numbers to selectCurve. That call trims the radio group to one titled
 * item per candidate, resizes the dialog to fit, sets the three label lines from the held
 * modifiers and shows it modally. Afterwards it refills the group to ItemCount numbered items and
 * restores the selected index, so the next call starts from the same state.
 */
#include "mainwindow/chart/Tpeakform.h"

#include "mainwindow/chart/peakcursor.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace mainwindow {

// Shared instance; its destructor resets this pointer when that instance is destroyed.
Tpeakform *peakform = nullptr;

namespace {

constexpr int kWidth = 300;
constexpr int kRadioGroupTop = 64;

} // namespace

PeakFormLayout PeakFormLayoutFor(int items)
{
    // 24 pixels per radio item plus a margin; for example 3 items give a group height of 81, the
    // OK button at 164 and a form 228 high, and the full 20 give 489, 572 and 636.
    const int height = 24 * items + 9;
    return {height, height + 83, height + 147};
}

std::array<QString, 3> PeakFormLabels(Qt::KeyboardModifiers shift)
{
    // Alt is checked first, so Alt+Shift still asks for the full width at half maximum.
    if (shift & Qt::AltModifier)
        return {QStringLiteral("Select the Graph for which the Full"), QStringLiteral("Width Half Max needs to be calculated,"),
                QStringLiteral("then click OK")};
    return {QStringLiteral("Select the Graph for which the cursor"),
            (shift & Qt::ShiftModifier) ? QStringLiteral("needs to be moved to the next valley,")
                                        : QStringLiteral("needs to be moved to the next peak,"),
            QStringLiteral("then click OK")};
}

Tpeakform::Tpeakform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("peakform"));
    setWindowTitle(QStringLiteral("Select Graph"));

    QLabel **labels[] = {&Label1, &Label2, &Label3};
    // The three labels are stacked 16 pixels apart, at y 8, 24 and 40, above the radio group that
    // starts at y 64.
    for (int i = 0; i < 3; ++i) {
        *labels[i] = new QLabel(this);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        (*labels[i])->setGeometry(16, 8 + 16 * i, kWidth - 32, 16);
    }
    RadioGroup1 = new platform::RadioGroup(QString(), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    for (int i = 1; i <= ItemCount; ++i)
        RadioGroup1->addItem(QString::number(i));
    RadioGroup1->setItemIndex(0);
    okbtn = new QPushButton(QStringLiteral("OK"), this);
    okbtn->setObjectName(QStringLiteral("okbtn"));
    okbtn->setDefault(true);
    connect(okbtn, &QPushButton::clicked, this, [this] { done(platform::mrOk); });

    const PeakFormLayout layout = PeakFormLayoutFor(ItemCount);
    RadioGroup1->setGeometry(16, kRadioGroupTop, kWidth - 32, layout.radioGroupHeight);
    okbtn->setGeometry((kWidth - 75) / 2, layout.okTop, 75, 25);
    setFixedSize(kWidth, layout.formHeight);
}

Tpeakform::~Tpeakform()
{
    if (peakform == this)
        peakform = nullptr;
}

int Tpeakform::selectCurve(const std::vector<int> &candidates, Qt::KeyboardModifiers shift)
{
    // Only the first ItemCount candidates are offered; later ones can still be chosen through a
    // matching title below.
    const int count = std::min<int>(static_cast<int>(candidates.size()), ItemCount);
    const int kept = RadioGroup1->itemIndex();
    // Items 0 .. count-1 are relabelled with curve titles; a candidate with no series gets an
    // empty title.
    for (int i = 0; i < count; ++i) {
        const platform::ChartSeries *series = CurveSeries(candidates[static_cast<std::size_t>(i)]);
        RadioGroup1->setItem(i, series ? series->title() : QString());
    }
    // Deleting at index count each time removes the surplus items from the end until exactly count
    // remain.
    while (RadioGroup1->count() > count)
        RadioGroup1->deleteItem(count);
    // A selection beyond the candidates falls back to the last of them.
    RadioGroup1->setItemIndex(std::min(kept, count - 1));

    // Only heights and the OK button's top follow the item count; x positions and widths stay as
    // the constructor set them.
    const PeakFormLayout layout = PeakFormLayoutFor(count);
    RadioGroup1->setGeometry(RadioGroup1->x(), RadioGroup1->y(), RadioGroup1->width(), layout.radioGroupHeight);
    okbtn->move(okbtn->x(), layout.okTop);
    setFixedSize(width(), layout.formHeight);
    const std::array<QString, 3> lines = PeakFormLabels(shift);
    Label1->setText(lines[0]);
    Label2->setText(lines[1]);
    Label3->setText(lines[2]);

    // Cancel, or OK with nothing selected, leaves the last candidate; the candidates must not be
    // empty, which SelectGraph checks.
    int chosen = candidates.back();
    if (platform::ShowModal(this, lines[0] + QLatin1Char(' ') + lines[1]) == platform::mrOk && RadioGroup1->itemIndex() >= 0) {
        // The last offered curve of that title: a hidden one may bear it too.
        const QString title = RadioGroup1->item(RadioGroup1->itemIndex());
        // The loop never stops early, so with two candidates of the same title the later one wins.
        for (int number : candidates) {
            const platform::ChartSeries *series = CurveSeries(number);
            if (series && series->title() == title)
                chosen = number;
        }
    }

    // Read before refilling so the numbered placeholder items do not move the selection the user
    // last made.
    const int selected = RadioGroup1->itemIndex();
    while (RadioGroup1->count() < ItemCount)
        RadioGroup1->addItem(QString::number(RadioGroup1->count() + 1));
    RadioGroup1->setItemIndex(selected);
    return chosen;
}

int SelectGraph(const std::vector<int> &candidates, Qt::KeyboardModifiers shift)
{
    // With no candidates there is nothing to ask and 0 is returned without showing the dialog.
    if (candidates.empty())
        return 0;
    Tpeakform *form = peakform;
    std::unique_ptr<Tpeakform> local;
    if (!form) {
        // The temporary form is destroyed when this function returns, after selectCurve has
        // finished with it.
        local = std::make_unique<Tpeakform>();
        form = local.get();
    }
    return form->selectCurve(candidates, shift);
}

} // namespace mainwindow
