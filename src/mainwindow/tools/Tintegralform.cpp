/*
 * Builds the "Integral Range" dialog as one grid of Rows lines and drives it through free
 * functions that share the single instance held in integralform. LoadIntegralSettings refills
 * every row's curve list, reads the ranges file or builds defaults from the bottom axis, and
 * copies the result into global.IntegralRanges and into the form's loadedRanges, together with the
 * channel serials seen at that moment. SaveIntegralSettings relies on that load: it starts from
 * loadedRanges, lays the boxes, combo boxes and edits over it, renumbers curves for moved
 * instruments, then stores and writes the file. ShowIntegrals runs load, the modal dialog and save
 * in that order.
 */
#include "mainwindow/tools/Tintegralform.h"

#include "core/settings/typedfields.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/peakcursor.h"
#include "platform/chart/chart.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace mainwindow {

Tintegralform *integralform = nullptr;

using core::global;

namespace {

// Creates the dialog on first use; the constructor registers an instance only while none is
// registered.
Tintegralform &integralForm()
{
    if (!integralform)
        integralform = new Tintegralform;
    return *integralform;
}

// The combo box shows the listed entry of that curve, or nothing when it is not listed.
void showCurve(QComboBox &box, int series)
{
    // findData gives -1 for a series that is not listed, which leaves no entry selected; the
    // editable text is also blanked so that no stale title stays visible.
    const int entry = box.findData(series);
    box.setCurrentIndex(entry);
    if (entry < 0)
        box.setEditText(QString());
}

// The curve chosen in the combo box: its current entry when it shows that entry's title, else
// the first entry with the typed title; a title no entry has keeps the curve.
int chosenCurve(const QComboBox &box, int current)
{
    // Example: entries "A" (series 3) and "B" (series 5), current entry "A". If "B" is typed, the
    // index is 0 but the text differs, so findText finds entry 1 and the result is 5. If "C" is
    // typed, nothing matches and the current series stays.
    const QString text = box.currentText();
    const int index = box.currentIndex();
    if (index >= 0 && box.itemText(index) == text)
        return box.itemData(index).toInt();
    const int found = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found >= 0 ? box.itemData(found).toInt() : current;
}

// Returns 0 when there is no chart, so the default ranges then start and end at 0.
double axisEnd(bool maximum)
{
    const platform::Chart *chart = MainChart();
    if (!chart)
        return 0;
    return maximum ? chart->bottomAxis().maximum() : chart->bottomAxis().minimum();
}

} // namespace

Tintegralform::Tintegralform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("integralform"));
    setWindowTitle(QStringLiteral("Integral Range"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *intro = new QLabel(QStringLiteral("Enter wavelength range and spectrum for integral calculation:  "), this);
    Label7 = new QLabel(QStringLiteral("Wavelength Range"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    auto *multiply = new QLabel(QStringLiteral("Multiply with"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(Label7, 0, 2, 1, 5);
    grid->addWidget(multiply, 0, 7, 1, 2);
    // Row 0 of the grid holds the column captions, so line k goes into grid row k + 1.
    for (int k = 0; k < Rows; ++k) {
        const int row = k + 1;
        const QString n = QString::number(k + 1);
        auto *box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CheckBox") + n);
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ComboBox") + n);
        combo->setEditable(true);
        // Typed titles never add entries; chosenCurve matches them against the existing entries.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(150);
        auto *from = new QLineEdit(this);
        from->setObjectName(QStringLiteral("EditFrom") + n);
        auto *to = new QLineEdit(this);
        to->setObjectName(QStringLiteral("EditTo") + n);
        auto *factor = new QLineEdit(this);
        factor->setObjectName(k == 0 ? QStringLiteral("MF1") : QStringLiteral("mf") + n);
        auto *minus = new QLabel(QStringLiteral("-1"), this);
        // Row 0 is named Label45, and rows 1 to 9 are named Label47 to Label55.
        minus->setObjectName(QStringLiteral("Label%1").arg(k == 0 ? 45 : 46 + k));
        for (QLineEdit *edit : {from, to, factor})
            edit->setFixedWidth(80);
        grid->addWidget(box, row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("From"), this), row, 2);
        grid->addWidget(from, row, 3);
        grid->addWidget(new QLabel(QStringLiteral("to"), this), row, 4);
        grid->addWidget(to, row, 5);
        grid->addWidget(new QLabel(QStringLiteral("nm"), this), row, 6);
        grid->addWidget(factor, row, 7);
        grid->addWidget(minus, row, 8);
        CheckBoxes[k] = box;
        ComboBoxes[k] = combo;
        EditFroms[k] = from;
        EditTos[k] = to;
        Factors[k] = factor;
        MinusLabels[k] = minus;
    }

    BitBtn1 = platform::CloseButton(this, QStringLiteral("OK"), platform::mrOk);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = platform::CloseButton(this, QStringLiteral("Cancel"), platform::mrCancel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Each edit is bound to its row of loadedRanges: show fills the edits from it, and apply
    // writes them back into it.
    for (int k = 0; k < Rows; ++k)
        fields.add(EditFroms[k], kit::FieldRule::Float(), loadedRanges[k].FromWavelength)
            .add(EditTos[k], kit::FieldRule::Float(), loadedRanges[k].ToWavelength)
            .ordered(EditFroms[k], EditTos[k])
            .add(Factors[k], kit::FieldRule::Float(), loadedRanges[k].Factor);
    // OK closes the dialog only when the field table's check passes.
    platform::SetOkCheck(this, [this] { return fields.check(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addLayout(platform::ButtonRow({BitBtn1, BitBtn2}));

    if (!integralform)
        integralform = this;
}

Tintegralform::~Tintegralform()
{
    // Clears the shared pointer only when it points to this instance.
    if (integralform == this)
        integralform = nullptr;
}

void LoadIntegralSettings()
{
    Tintegralform &f = integralForm();
    const std::vector<IntegralCurve> list = IntegralCurveList();
    // Every row gets the same full list, with the curve's series number stored as item data for
    // showCurve and chosenCurve.
    for (QComboBox *combo : f.ComboBoxes) {
        combo->clear();
        for (const IntegralCurve &curve : list)
            combo->addItem(curve.title, curve.series);
    }

    IntegralRangeTable ranges{};
    // The read callback returns a closure that commits the ranges, so ranges changes only once
    // that closure runs, after the curves that are not listed have been dropped.
    core::LoadSettingsFile(
        IntegralFileName,
        [&](const QString &path) {
            IntegralRangeTable read = ReadIntegralFile(path);
            KeepListedCurves(read, list);
            return [&ranges, read] { ranges = read; };
        },
        [&] { ranges = DefaultIntegralRanges(list, axisEnd(false), axisEnd(true)); },
        [&] { WriteIntegralFile(core::SettingsPath(IntegralFileName), ranges); }, core::DamagedSettings::Replace);
    // All three copies come from the same load, so that Save can compare the instruments seen then
    // with those present now.
    global.IntegralRanges = ranges;
    f.loadedRanges = ranges;
    f.loadedInstruments = core::ChannelSerials();

    for (int k = 0; k < Tintegralform::Rows; ++k) {
        const core::Global::IntegralRange &range = ranges[static_cast<std::size_t>(k)];
        f.CheckBoxes[k]->setChecked(range.Enabled);
        showCurve(*f.ComboBoxes[k], range.Series);
    }
    // This must follow the assignment to loadedRanges, because the edits are filled from it.
    f.fields.show();
}

void SaveIntegralSettings()
{
    Tintegralform &f = integralForm();
    // Apply writes first, so that the copy taken next holds the limits and factors just typed.
    f.fields.apply();
    IntegralRangeTable ranges = f.loadedRanges;
    for (int k = 0; k < Tintegralform::Rows; ++k) {
        core::Global::IntegralRange &range = ranges[static_cast<std::size_t>(k)];
        range.Enabled = f.CheckBoxes[k]->isChecked();
        // The series already stored is the fallback for a typed title that matches no entry.
        range.Series = static_cast<int16_t>(chosenCurve(*f.ComboBoxes[k], range.Series));
    }
    // Moves each range to the channel where the instrument it named now sits.
    RenumberChannelCurves(ranges, f.loadedInstruments, core::ChannelSerials());
    global.IntegralRanges = ranges;
    const core::UserSave userSave;
    WriteIntegralFile(core::SettingsPath(IntegralFileName), ranges);
    // Shows the renumbered series in the combo boxes.
    for (int k = 0; k < Tintegralform::Rows; ++k)
        showCurve(*f.ComboBoxes[k], ranges[static_cast<std::size_t>(k)].Series);
}

bool ShowIntegrals()
{
    Tintegralform &f = integralForm();
    // Resets the caption and hides the "-1" labels at every opening.
    f.Label7->setText(QStringLiteral("Wavelength Range"));
    for (QLabel *label : f.MinusLabels)
        label->hide();
    LoadIntegralSettings();
    f.adjustSize();
    // Runs after adjustSize, so that rect() has the final size to centre on the primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        f.move(screen->geometry().center() - f.rect().center());
    if (platform::ShowModal(&f, f.windowTitle()) != platform::mrOk)
        return false;
    SaveIntegralSettings();
    // The menu item is checked only after OK; Cancel leaves it as it was.
    core::MainUi().setChecked(ui::Integrals1, true);
    return true;
}

void Integrals1Click()
{
    // Acts as a toggle: a checked item is simply unchecked, without opening the dialog.
    if (core::MainUi().checked(ui::Integrals1))
        core::MainUi().setChecked(ui::Integrals1, false);
    else
        ShowIntegrals();
    RepaintMainChart();
}

} // namespace mainwindow
