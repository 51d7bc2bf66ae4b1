/*
 * Runs the Save Parameters dialog and starts the runs its OK chooses. Page 0 edits the first
 * delay, the interval and the scan count through a FieldTable bound to the global settings. Page 1
 * shows a grid with one row per channel and checkboxes for spectrum, reference and dark.
 * PageControl1Change lays the form out again and refills the grid on every tab change.
 * ShowSaveParameters loads the values, stops a running measurement and shows the dialog modally;
 * on OK the tab in front picks SavePeriodically or SaveOnDigitalInputs. For intervals of 1 ms or
 * less, StartContinuousSaving waits out the first delay and then arms each active channel to
 * measure continuously.
 */
#include "modes/TfrmSetSaveParam.h"

#include "core/acquisition/progress.h"
#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "core/settings/typedfields.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/windowmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <algorithm>
#include <limits>

namespace modes {

using core::global;

// Registered by the first constructor and cleared by that instance's destructor, as for the other
// forms.
TfrmSetSaveParam *frmSetSaveParam = nullptr;

namespace {

// Pixel geometry of the form: the minimum width, the left margin, and the top and height of each
// page.
constexpr int kSaveParamFormWidth = 420;
constexpr int kSaveParamLeft = 8;
constexpr int kSaveParamPage1Top = 20;
constexpr int kSaveParamPage1Height = 150;
constexpr int kSaveParamPage2Top = 72;
// Column widths in the order ColName, ColSpectrum, ColReference, ColDark.
constexpr int kDigInColumnWidths[4] = {150, 70, 70, 70};

// Saving as fast as possible: an interval of 1 ms or less.
constexpr float kFastestInterval = 0.001f;

QLineEdit *saveParamEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(80);
    return e;
}

// Waits ms milliseconds, pumping messages, while the run `run` goes on: a Stop or Abort, a run
// started after it or the program's close ends the wait first. True when the run goes on.
bool waitWhileRunGoesOn(uint32_t ms, uint32_t run)
{
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps.
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        // Checked before each step, so a Stop, a newer run or closing the program ends the wait
        // within about one step.
        if (run != global.RunNumber || !global.AutoSaveRunning || !global.Measuring || global.ProgramClosing ||
            QCoreApplication::closingDown())
            return false;
        const uint32_t elapsed = platform::GetTickCount() - start;
        // Once elapsed < ms, ms - elapsed is at least 1, so the step below never underflows: with
        // 25 ms left it delays 9, with 1 ms left it delays 0.
        if (elapsed >= ms)
            return true;
        // Delay(n) returns after more than n ms: steps of at most 10 ms.
        platform::Delay(std::min<uint32_t>(ms - elapsed, 10) - 1);
    }
}

// Its status bar counts the scans of this run from 0.
void armContinuously(int ch)
{
    core::Global &g = global;
    // The pending flag and the scan counter are reset before preparing, so the count starts at 0
    // for this run.
    g.MeasurementPending[ch] = true;
    g.ScanCounter[ch] = 0;
    core::MainUi().setPanelText(core::StatusBarName(ch), core::ScanCountPanel, QStringLiteral("0"));
    // A failed prepare or measure is reported under the device call's name; arming goes on either
    // way.
    const int32_t prepared = core::PrepareChannel(ch);
    if (prepared != 0)
        core::ReportDeviceError(ch, "QVX_PrepareMeasData", prepared);
    // In fast mode no measurement progress is set up.
    if (!g.AutoSaveFast)
        core::SetupMeasurementProgress();
    const int32_t measured = core::MeasureScans(ch, -1);
    if (measured != 0)
        core::ReportDeviceError(ch, "QVX_Measure", measured);
}

} // namespace

// Worked numbers: page 0 gives pageTop 20, pageHeight 150, buttonTop 190 and formHeight 250. Page
// 1 with grid height g gives pageTop 72, pageHeight g+25, buttonTop g+117 and formHeight g+177.
// The grid height is computed on both pages.
SaveParamLayout SaveParamLayoutFor(int page, int rows)
{
    SaveParamLayout l{};
    l.gridHeight = core::SetupGridHeight(rows);
    l.labelsShown = page == 1;
    l.pageTop = l.labelsShown ? kSaveParamPage2Top : kSaveParamPage1Top;
    l.pageHeight = l.labelsShown ? l.gridHeight + 25 : kSaveParamPage1Height;
    l.buttonTop = l.pageTop + l.pageHeight + 20;
    l.formHeight = l.buttonTop + 60;
    return l;
}

TfrmSetSaveParam::TfrmSetSaveParam(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetSaveParam"));
    setWindowTitle(QStringLiteral("Save Parameters"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The three notes are placed absolutely rather than in a layout, stacked 18 px apart from y=4;
    // PageControl1Change shows them only on page 1.
    Label4 = new QLabel(QStringLiteral("The DB26 connector has 3 digital inputs: pin 7, 16 and 24. "), this);
    Label5 = new QLabel(QStringLiteral("If a high TTL signal is received at these pins, spectra can be saved (p.7)"), this);
    Label6 = new QLabel(QStringLiteral("or a new reference (p.16) or dark (p.24) spectrum can be stored"), this);
    int top = 4;
    for (QLabel *l : {Label4, Label5, Label6}) {
        l->move(kSaveParamLeft, top);
        l->adjustSize();
        top += 18;
    }
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5->setObjectName(QStringLiteral("Label5"));
    Label6->setObjectName(QStringLiteral("Label6"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Save Periodically"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Save On Digital IN"));

    firstscan = saveParamEdit("firstscan", TabSheet1);
    betweenscan = saveParamEdit("betweenscan", TabSheet1);
    Number = saveParamEdit("Number", TabSheet1);
    chkAFAPCheckbox = new QCheckBox(QStringLiteral("Save As Fast As Possible (no screen updates)"), TabSheet1);
    chkAFAPCheckbox->setObjectName(QStringLiteral("chkAFAPCheckbox"));
    auto *page1 = new QGridLayout(TabSheet1);
    page1->addWidget(new QLabel(QStringLiteral("Time delay before first scan:"), TabSheet1), 0, 0);
    page1->addWidget(firstscan, 0, 1);
    page1->addWidget(new QLabel(QStringLiteral("seconds"), TabSheet1), 0, 2);
    page1->addWidget(new QLabel(QStringLiteral("Time delay between scans:"), TabSheet1), 1, 0);
    page1->addWidget(betweenscan, 1, 1);
    page1->addWidget(new QLabel(QStringLiteral("seconds"), TabSheet1), 1, 2);
    page1->addWidget(new QLabel(QStringLiteral("Number of scans to save:"), TabSheet1), 2, 0);
    page1->addWidget(Number, 2, 1);
    page1->addWidget(chkAFAPCheckbox, 3, 0, 1, 3);

    asgSetDigIn = new platform::Grid(TabSheet2);
    core::SetUpGrid(*asgSetDigIn, QStringLiteral("asgSetDigIn"),
                    {{"Spectrometer", kDigInColumnWidths[0]},
                     {"Spectrum", kDigInColumnWidths[1]},
                     {"Reference", kDigInColumnWidths[2]},
                     {"Dark", kDigInColumnWidths[3]}},
                    1);
    // Cells cannot be typed in; the checkboxes are added by PageControl1Change.
    asgSetDigIn->setEditable(false);
    asgSetDigIn->move(4, 4);
    asgSetDigIn->OnGetCellColor = [this](int row, int col, platform::GridDrawState state, QBrush &brush, QFont &font,
                                         QColor &textColor) {
        asgSetDigInGetCellColor(row, col, state, brush, font, textColor);
    };

    core::AddOkCancel(*this, btnOK, btnCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    // Times are shown in seconds with two decimals.
    const auto seconds = [](double s) { return kit::FixedText(s, 2); };
    // The three fields take part only while page 0 is in front, so OK on page 1 does not check
    // them.
    const auto firstPage = [this] { return PageControl1->currentIndex() == 0; };
    // Both delays are floats of 0 or more; the scan count is a whole number from 1 to the int32
    // maximum.
    fields.add(firstscan, kit::FieldRule::Single().from(0), global.AutoSaveFirstDelay)
        .shownAs(seconds)
        .usedWhen(firstPage)
        .add(betweenscan, kit::FieldRule::Single().from(0), global.AutoSaveInterval)
        .shownAs(seconds)
        .usedWhen(firstPage)
        .add(Number, kit::FieldRule::Whole(1, std::numeric_limits<int32_t>::max()), global.AutoSaveNumber)
        .usedWhen(firstPage);
    platform::SetOkCheck(this, [this] { return CheckValues(); });
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this] { platform::RunHandler([this] { PageControl1Change(); }); });
    connect(chkAFAPCheckbox, &QCheckBox::clicked, this,
            [this] { platform::RunHandler([this] { chkAFAPCheckboxClick(); }); });

    // Called once here so the form has its size and geometry before it is first shown.
    PageControl1Change();

    if (!frmSetSaveParam)
        frmSetSaveParam = this;
}

TfrmSetSaveParam::~TfrmSetSaveParam()
{
    if (frmSetSaveParam == this)
        frmSetSaveParam = nullptr;
}

void TfrmSetSaveParam::PageControl1Change()
{
    const core::Global &g = global;
    const int page = PageControl1->currentIndex();
    // Each call resets the grid to one title row plus one row per channel, dropping the cells and
    // checkboxes filled before.
    core::ResetGridRows(*asgSetDigIn, core::ChannelCount() + 1);
    const SaveParamLayout l = SaveParamLayoutFor(page, asgSetDigIn->rowCount());
    for (QLabel *label : {Label4, Label5, Label6})
        label->setVisible(l.labelsShown);
    rowInstruments.take();
    if (l.labelsShown) {
        // The device count is clamped to 0..MaxChannels, and the loop also stops at the grid's
        // last row; rows beyond the devices present stay empty.
        const int devices = std::clamp<int32_t>(platform::QVX_GetNrOfDevices(), 0, core::MaxChannels);
        for (int ch = 0; ch < std::min(devices, asgSetDigIn->rowCount() - 1); ++ch) {
            // Row 0 is the title row, so channel ch fills row ch+1.
            const int row = ch + 1;
            asgSetDigIn->setCell(ColName, row, core::FixedText(g.DeviceConfigs[ch].FriendlyName));
            asgSetDigIn->addCheckBox(ColSpectrum, row, g.SaveSpectrumOnDI[ch]);
            asgSetDigIn->addCheckBox(ColReference, row, g.SaveReferenceOnDI[ch]);
            asgSetDigIn->addCheckBox(ColDark, row, g.SaveDarkOnDI[ch]);
        }
    }
    asgSetDigIn->resize(asgSetDigIn->fitColumns(), l.gridHeight);
    // The form is at least 420 px wide, or the grid's width plus margins: a 400 px grid gives
    // 400+16+8 = 424.
    const int width = std::max(kSaveParamFormWidth, asgSetDigIn->width() + 2 * kSaveParamLeft + 8);
    PageControl1->setGeometry(kSaveParamLeft, l.pageTop, width - 2 * kSaveParamLeft, l.pageHeight);
    core::PlaceOkCancel(*btnOK, *btnCancel, width, l.buttonTop);
    setFixedSize(width, l.formHeight);
}

void TfrmSetSaveParam::chkAFAPCheckboxClick()
{
    // Checking the box sets the interval to 0 and locks it; unchecking unlocks it but keeps the 0.
    if (chkAFAPCheckbox->isChecked()) {
        betweenscan->setText(QStringLiteral("0"));
        betweenscan->setEnabled(false);
    } else {
        betweenscan->setEnabled(true);
    }
}

void TfrmSetSaveParam::asgSetDigInGetCellColor(int row, int col, platform::GridDrawState, QBrush &brush, QFont &,
                                               QColor &textColor) const
{
    core::SetupGridCellColor(row, col, ColName, brush, textColor, &rowInstruments);
}

bool TfrmSetSaveParam::CheckValues()
{
    // The second page takes no typed value.
    return fields.check();
}

void TfrmSetSaveParam::SavePeriodically()
{
    core::Global &g = global;
    // Writes the checked edits into the global settings; OK's CheckValues has already passed them.
    fields.apply();
    const bool fast = chkAFAPCheckbox->isChecked();
    g.AutoSaveAFAP = fast;
    // Both the merged counters and the counters of each active channel start from the full scan
    // count; inactive channels keep theirs.
    const int scans = g.AutoSaveNumber;
    g.AutoSaveMergedLeft = scans;
    g.AutoSaveMergedDone = 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        g.AutoSaveDone[ch] = 0;
        g.AutoSaveScansLeft[ch] = scans;
    }
    g.AutoSaveFast = fast;
    g.AutoSaveRunning = true;
    // In fast mode the main window is minimised, and its previous state is kept in
    // SavedWindowState.
    if (fast && mainwindow::Form1) {
        g.SavedWindowState = mainwindow::Form1->windowState();
        mainwindow::Form1->setWindowState(g.SavedWindowState | Qt::WindowMinimized);
    }
    if (mainwindow::AutoSaveForm)
        mainwindow::AutoSaveForm->show();
    // The start tick is stamped before either start. An interval of 0.5 s then goes through the
    // ordinary Start/Stop start, while 0 (as AFAP sets) goes continuous unless auto-adjust or
    // simulation is on.
    g.AutoSaveTicks[0] = platform::GetTickCount();

    // The simulation has no device to measure continuously: its scans come as they are started.
    if (g.AutoSaveInterval > kFastestInterval || g.AAIApplyAutoAdjust || g.SimulationMode)
        core::StartStopbuttonClick(false);
    else
        StartContinuousSaving();
}

void TfrmSetSaveParam::SaveOnDigitalInputs()
{
    core::Global &g = global;
    const platform::Grid &grid = *asgSetDigIn;
    // Each channel reads the row of its instrument: devices may have come or gone meanwhile.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const int row = rowInstruments.rowOf(ch);
        // Rows out of range, or without a checkbox because no device filled them, leave that
        // channel's flags unchanged.
        if (row < 1 || row >= grid.rowCount() || !grid.hasCheckBox(ColSpectrum, row))
            continue;
        g.SaveSpectrumOnDI[ch] = core::CellChecked(grid, ColSpectrum, row);
        g.SaveReferenceOnDI[ch] = core::CellChecked(grid, ColReference, row);
        g.SaveDarkOnDI[ch] = core::CellChecked(grid, ColDark, row);
    }
}

void StartContinuousSaving()
{
    core::Global &g = global;
    // Measuring is set before the wait, because the wait ends as soon as Measuring is false.
    core::BeginRun();
    core::ShowStopCaption();
    core::GreyCommandsWhileMeasuring(true);
    g.Measuring = true;
    // The run number taken after BeginRun is the run the wait watches; any later run ends the
    // wait.
    const uint32_t run = g.RunNumber;
    // Seconds to milliseconds, rounded and clamped: 2.5 s gives 2500 ms, and a negative value
    // gives 0.
    const auto delay = static_cast<uint32_t>(
        kit::RoundClamped(static_cast<double>(g.AutoSaveFirstDelay) * 1000, 0, std::numeric_limits<int32_t>::max()));
    // When the wait ends early, no channel is armed.
    if (!waitWhileRunGoesOn(delay, run))
        return;
    // In sync mode the master is skipped here and armed last below, after every other active
    // channel.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch) && !(g.SyncMode && ch == g.SyncMaster))
            armContinuously(ch);
    if (g.SyncMode && core::ChannelIsActive(g.SyncMaster))
        armContinuously(g.SyncMaster);
}

void ShowSaveParameters()
{
    core::Global &g = global;
    // Does nothing while the form does not exist.
    if (!frmSetSaveParam)
        return;
    TfrmSetSaveParam &form = *frmSetSaveParam;
    // The grid is refilled from the current settings before the checkbox and fields are loaded.
    form.PageControl1Change();
    form.chkAFAPCheckbox->setChecked(g.AutoSaveAFAP);
    form.fields.show();
    // The interval's enabling mirrors the stored AFAP setting, as chkAFAPCheckboxClick does for a
    // click.
    form.betweenscan->setEnabled(!g.AutoSaveAFAP);
    // A running measurement is stopped by clicking Start/Stop while it shows Stop.
    if (core::StartStopShowsStop())
        core::StartStopbuttonClick(false);
    // Centred on the available area of the primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());

    // Cancel changes nothing.
    if (platform::ShowModal(&form, form.windowTitle()) != platform::mrOk)
        return;
    if (form.PageControl1->currentIndex() == 0)
        form.SavePeriodically();
    else
        form.SaveOnDigitalInputs();
}

} // namespace modes
