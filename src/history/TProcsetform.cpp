/*
 * Two dialogs for the process outputs, each built around an editable 8-row grid. The digital one
 * holds a Min and Max threshold and an invert box per row, stored in DigitalOutThresholds with the
 * Min at index k and the Max at k + 8. The analog one keeps function ranges in AnalogOutRanges in
 * the same layout, plus two radio columns that pick the row driving output channel 0 and channel
 * 1. FormShow loads the globals into the grid; OK reads every row, reports the first refused cell
 * only once, and writes the globals, saves the ini and hides only when every row converts. Cancel
 * only hides.
 */
#include "history/TProcsetform.h"

#include "core/settings/appsettings.h"
#include "core/settings/typedfields.h"
#include "history/processoutputs.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/settingsfiles.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <optional>

namespace history {

// Unlike OxForm, each pointer is set only by the first form constructed, and later forms leave it
// alone.
TProcsetform *Procsetform = nullptr;
TProcsetform2 *Procsetform2 = nullptr;

using core::global;

namespace {

// Row r of the grid starts at kProcGridTop + r * kProcRowHeight, and its number label sits 5
// pixels lower; for example row 2 gives 56 + 5 + 48 = 109.
constexpr int kProcRows = 8;
constexpr int kProcRowHeight = 24;
constexpr int kProcGridTop = 56;

QLabel *procLabel(const QString &text, QWidget *parent, int left, int top, int width = 60)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(left, top, width, 16);
    return label;
}

// "History" and "Chan #" over the row numbers 1 .. 8 beside the grid's rows.
void procRowLabels(QWidget *parent)
{
    procLabel(QStringLiteral("History"), parent, 8, 20);
    procLabel(QStringLiteral("Chan #"), parent, 8, 36);
    for (int row = 0; row < kProcRows; ++row)
        procLabel(QString::number(row + 1), parent, 24, kProcGridTop + 5 + row * kProcRowHeight, 20);
}

// With no fixed rows or columns and both headers hidden, cell (0, 0) is the Min of row 1.
platform::Grid *procGrid(QWidget *parent, int columns, bool bold)
{
    auto *grid = new platform::Grid(parent);
    grid->setFixedRows(0);
    grid->setFixedCols(0);
    grid->setColCount(columns);
    grid->setRowCount(kProcRows);
    grid->setEditable(true);
    grid->setDefaultRowHeight(kProcRowHeight);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setShowGrid(true);
    QFont font(QStringLiteral("Courier New"));
    font.setBold(bold);
    grid->setFont(font);
    return grid;
}

QPushButton *procButton(const QString &caption, const char *name, QWidget *parent, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

// The button of an analog output's function; a function beyond the buttons checks none.
int functionButton(float function)
{
    // Turns the stored float into a radio item index, where item k is grid row k + 1; for example
    // 3.0 selects the item beside row 4.
    return static_cast<int>(kit::RoundClamped(function, -1, kProcRows));
}

// A threshold or range end: a 4-byte float. A grid's refusals have always been told once, after
// every row was read, as "Incorrect Input!".
kit::FieldRule procCellRule()
{
    return kit::FieldRule::Float().toldAs(QStringLiteral("Incorrect Input!"));
}

// The row's Min and Max cells, the Max at least the Min when ordered; the first refusal of the grid
// is kept in refused.
std::optional<std::pair<float, float>> procRow(const platform::Grid &grid, int row, bool ordered,
                                               std::optional<kit::TypedValue> &refused)
{
    const kit::TypedValue min = kit::ReadTyped(grid.cell(0, row), procCellRule());
    // When the rows are ordered and the Min converted, the Max is read with a rule that starts at
    // the Min's value; otherwise the two cells are read independently.
    const kit::TypedValue max =
        kit::ReadTyped(grid.cell(1, row), ordered && min.taken() ? procCellRule().from(min.value) : procCellRule());
    if (!min.taken() || !max.taken()) {
        // Within a row the Min's refusal is kept ahead of the Max's, and later rows never replace
        // the first refusal.
        if (!refused)
            refused = min.taken() ? max : min;
        return std::nullopt;
    }
    // The values are narrowed to float, the type of the global arrays.
    return std::pair{static_cast<float>(min.value), static_cast<float>(max.value)};
}

template <typename Form>
void procOnClick(Form *form, QPushButton *button, void (Form::*handler)())
{
    // Every click runs its handler inside platform::RunHandler, as in the oxygen form.
    QObject::connect(button, &QPushButton::clicked, form,
                     [form, handler] { platform::RunHandler([form, handler] { (form->*handler)(); }); });
}

} // namespace

// --- Digital Output Settings ----------------------------------------------------------------------

TProcsetform::TProcsetform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Procsetform"));
    setWindowTitle(QStringLiteral("Digital Output Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The height is 56 + 8 * 24 + 56 = 304 pixels: the grid's top, the rows, and room for the
    // buttons.
    setFixedSize(260, kProcGridTop + kProcRows * kProcRowHeight + 56);

    procRowLabels(this);
    procLabel(QStringLiteral("Threshold Values"), this, 64, 4, 140);
    procLabel(QStringLiteral("Min"), this, 80, 36, 40);
    procLabel(QStringLiteral("Max"), this, 150, 36, 40);
    procLabel(QStringLiteral("Invert"), this, 205, 36, 40);

    AdvStringGrid1 = procGrid(this, 3, false);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setGeometry(56, kProcGridTop, 164, kProcRows * kProcRowHeight + 4);
    AdvStringGrid1->setColumnWidth(0, 70);
    AdvStringGrid1->setColumnWidth(1, 70);
    AdvStringGrid1->setColumnWidth(2, 20);

    const int buttonsTop = kProcGridTop + kProcRows * kProcRowHeight + 16;
    Button1 = procButton(QStringLiteral("OK"), "Button1", this, {56, buttonsTop, 80, 26});
    Button2 = procButton(QStringLiteral("Cancel"), "Button2", this, {150, buttonsTop, 80, 26});
    procOnClick(this, Button1, &TProcsetform::Button1Click);
    procOnClick(this, Button2, &TProcsetform::Button2Click);
    if (!Procsetform)
        Procsetform = this;
}

TProcsetform::~TProcsetform()
{
    if (Procsetform == this)
        Procsetform = nullptr;
    // Each row's invert check box in column 2 is removed before the grid goes away.
    for (int row = 0; row < kProcRows; ++row)
        AdvStringGrid1->removeCheckBox(2, row);
}

void TProcsetform::FormShow()
{
    // The DAQ type is read again each time the form is shown.
    global.DAQType = GetDAQType();
    // The digital settings are loaded from their ini before the grid is filled, so the grid shows
    // the file's values.
    core::LoadDigitalIni();
    for (int k = 0; k < kProcRows; ++k) {
        // The old check box is removed before a new one is added, so showing the form again does
        // not stack a second box on a row.
        AdvStringGrid1->removeCheckBox(2, k);
        AdvStringGrid1->addCheckBox(2, k, global.DigitalOutInvert[k]);
        AdvStringGrid1->setCell(0, k, kit::FormatValue(global.DigitalOutThresholds[k]));
        AdvStringGrid1->setCell(1, k, kit::FormatValue(global.DigitalOutThresholds[k + 8]));
    }
}

void TProcsetform::Button1Click()
{
    // The dialog works on copies, so a refused row leaves the globals unchanged until every row
    // has passed.
    std::array<float, 16> thresholds = global.DigitalOutThresholds;
    std::array<bool, 8> invert = global.DigitalOutInvert;
    std::optional<kit::TypedValue> refused;
    for (int k = 0; k < kProcRows; ++k) {
        // A window whose Max lies below its Min is on for no value.
        const auto row = procRow(*AdvStringGrid1, k, true, refused);
        // A refused row is skipped but the loop goes on, so the refusal is told once after all
        // rows have been read.
        if (!row)
            continue;
        thresholds[k] = row->first;
        thresholds[k + 8] = row->second;
        bool state = false;
        // A row's invert flag keeps its old value when the check box state cannot be read.
        if (AdvStringGrid1->getCheckBoxState(2, k, state))
            invert[k] = state;
    }
    if (refused) {
        core::TellTyped(*refused, AdvStringGrid1);
        return;
    }
    global.DigitalOutThresholds = thresholds;
    global.DigitalOutInvert = invert;
    const core::UserSave userSave;
    core::SaveDigitalIni();
    hide();
}

void TProcsetform::Button2Click()
{
    hide();
}

// --- Analog Output Settings -----------------------------------------------------------------------

TProcsetform2::TProcsetform2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Procsetform2"));
    setWindowTitle(QStringLiteral("Analog Output Settings"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(330, kProcGridTop + kProcRows * kProcRowHeight + 56);

    procRowLabels(this);
    procLabel(QStringLiteral("Function Range"), this, 64, 4, 120);
    procLabel(QStringLiteral("Min"), this, 80, 36, 40);
    procLabel(QStringLiteral("Max"), this, 150, 36, 40);
    procLabel(QStringLiteral("Analog Output"), this, 214, 4, 110);
    procLabel(QStringLiteral("Chan-0"), this, 214, 36, 50);
    procLabel(QStringLiteral("Chan-1"), this, 268, 36, 50);

    StringGrid1 = procGrid(this, 2, true);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(56, kProcGridTop, 144, kProcRows * kProcRowHeight + 4);
    StringGrid1->setColumnWidth(0, 70);
    StringGrid1->setColumnWidth(1, 70);

    // Each column is a flat group of 8 unlabeled items lined up with the grid rows; channel 0
    // starts on row 1 and channel 1 on row 2.
    const auto channelGroup = [this](const char *name, int left, int initial) {
        auto *group = new platform::RadioGroup(QString(), this);
        group->setObjectName(QString::fromLatin1(name));
        group->setFlat(true);
        group->setGeometry(left, kProcGridTop - 6, 40, kProcRows * kProcRowHeight + 12);
        for (int k = 0; k < kProcRows; ++k)
            group->addItem(QString());
        group->setItemIndex(initial);
        return group;
    };
    radiochan0 = channelGroup("radiochan0", 218, 0);
    radiochan1 = channelGroup("radiochan1", 272, 1);

    radiorange = new platform::RadioGroup(QStringLiteral("Analog output range"), this);
    radiorange->setObjectName(QStringLiteral("radiorange"));
    radiorange->addItem(QStringLiteral("Voltage +0 to +10 VDC"));
    radiorange->addItem(QStringLiteral("Voltage -5 to +5 VDC"));
    radiorange->setItemIndex(0);
    // The range group stays hidden, yet its index is still saved as the third analog setting.
    radiorange->setGeometry(56, 4, 200, 60);  // never shown
    radiorange->hide();

    const int buttonsTop = kProcGridTop + kProcRows * kProcRowHeight + 16;
    OKBtn = procButton(QStringLiteral("OK"), "OKBtn", this, {56, buttonsTop, 80, 26});
    CancelBtn = procButton(QStringLiteral("Cancel"), "CancelBtn", this, {150, buttonsTop, 80, 26});
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    procOnClick(this, OKBtn, &TProcsetform2::OKBtnClick);
    procOnClick(this, CancelBtn, &TProcsetform2::CancelBtnClick);
    if (!Procsetform2)
        Procsetform2 = this;
}

TProcsetform2::~TProcsetform2()
{
    if (Procsetform2 == this)
        Procsetform2 = nullptr;
}

void TProcsetform2::FormShow()
{
    radiorange->hide();
    global.DAQType = GetDAQType();
    for (int k = 0; k < kProcRows; ++k) {
        StringGrid1->setCell(0, k, kit::FormatValue(global.AnalogOutRanges[k]));
        StringGrid1->setCell(1, k, kit::FormatValue(global.AnalogOutRanges[k + 8]));
    }
    // Both columns follow the saved functions, which replaces the defaults set in the constructor.
    radiochan0->setItemIndex(functionButton(global.AnalogOutSettings[0]));
    radiochan1->setItemIndex(functionButton(global.AnalogOutSettings[1]));
}

int CheckAnalogRanges(const std::array<float, 16> &ranges)
{
    for (int k = 0; k < kProcRows; ++k) {
        const double lo = ranges[k];
        const double hi = ranges[k + 8];
        if (!(lo == 0 && hi == 0) && std::abs(hi - lo) < MinAnalogRange)
            return k + 1;
    }
    return 0;
}

void TProcsetform2::OKBtnClick()
{
    std::array<float, 16> ranges = global.AnalogOutRanges;
    std::optional<kit::TypedValue> refused;
    for (int k = 0; k < kProcRows; ++k) {
        // A range whose Min lies above its Max maps inversely.
        const auto row = procRow(*StringGrid1, k, false, refused);
        if (!row)
            continue;
        ranges[k] = row->first;
        ranges[k + 8] = row->second;
    }
    // The refusal is told first, and the width check still runs, so both messages can appear from
    // one click.
    if (refused)
        core::TellTyped(*refused, StringGrid1);
    // The rows that did not convert keep the values in force for this check.
    const int narrow = CheckAnalogRanges(ranges);
    if (narrow != 0)
        platform::MessageDlg(kit::Format(QStringLiteral("Function Range #%d is smaller than %6.4f"), {narrow, MinAnalogRange}),
                             platform::MsgDlgType::Error, platform::mbOK, this);
    // Nothing is stored when either a cell was refused or a range is too narrow.
    if (refused || narrow != 0)
        return;
    global.AnalogOutRanges = ranges;
    // The three settings are channel 0's row index, channel 1's row index and the range item, each
    // stored as a float.
    global.AnalogOutSettings = {float(radiochan0->itemIndex()), float(radiochan1->itemIndex()),
                                float(radiorange->itemIndex())};
    const core::UserSave userSave;
    core::SaveAnalogIni();
    // The DAQ is set up again with the fresh type only after the new settings have been saved.
    InitDAQ(GetDAQType());
    hide();
}

void TProcsetform2::CancelBtnClick()
{
    hide();
}

} // namespace history
