/*
 * The time-series window: a toolbar of run commands above up to eight charts, each with a red line
 * series, a green point series and hidden reference, sample and saturated panels, or, in another
 * layout, eight text lines with saturation flags. The constructor builds every widget, wires the
 * buttons, makes itself the global HisdrawForm when none is set, then runs FormCreate. The setup
 * methods lay out the charts for the active functions from the HcfFunctions records in global, and
 * each chart's afterDraw draws that function's marks and spectrum curve over it. Exit ends the run
 * and gives the main window back; every other way of closing goes through mayClose, which refuses
 * while a measurement or series is on.
 */
#include "history/THisdrawForm.h"

#include "core/acquisition/darkref.h"
#include "core/acquisition/startstop.h"
#include "core/settings/appsettings.h"
#include "files/darkreference.h"
#include "files/excelautomation.h"
#include "history/TChemdisp.h"
#include "history/THisFuncForm.h"
#include "history/Toxdisp.h"
#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/processoutputs.h"
#include "history/seriesinstruments.h"
#include "history/timeserieslog.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesstart.h"
#include "history/timeseriesdescriptions.h"
#include "history/valueseries.h"
#include "mainwindow/window/mainmenu.h"
#include "mainwindow/window/toolbarimages.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/chart/chartseries.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <span>

namespace history {

// The instance the rest of the program reaches; the first form constructed sets it and its
// destructor clears it.
THisdrawForm *HisdrawForm = nullptr;

using core::global;

namespace {

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption, const QString &hint)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// Builds a hidden, centred label with a filled background; its size is the larger of size and the
// caption's sizeHint in each direction, so {50, 25} with a hint of 58 x 18 gives 58 x 25.
QLabel *panel(QWidget *parent, const QString &caption, QSize size, const QFont &font = QFont())
{
    auto *label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setFont(font);
    // Wider where the caption needs it at the font in use.
    label->resize(size.expandedTo(label->sizeHint()));
    label->hide();
    return label;
}

// The Window colour paints only because panel turns on autoFillBackground.
void setColors(QLabel *label, const QColor &text, const QColor &background)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
}

// The time now as a fraction of a day, the unit the charts' time axes take; 12:00:00 gives
// 43200000 / 86400000 = 0.5.
double timeOfDay()
{
    return kit::Now().time().msecsSinceStartOfDay() / 86400000.0;
}

// The channels the run's Save Dark and Save Reference take.
std::vector<int> seriesChannels()
{
    std::vector<int> channels;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (global.TimeSeriesChannels[ch] == 1)
            channels.push_back(ch);
    return channels;
}

} // namespace

// The spectrum-view buffers hold 8 rows of MaxPixels values each from the start, so ChartAfterDraw
// can take spans of their first count values.
THisdrawForm::THisdrawForm(QWidget *parent)
    : QDialog(parent),
      ViewSpectrumWavelengths(8, std::vector<double>(core::MaxPixels)),
      ViewSpectrumValues(8, std::vector<double>(core::MaxPixels))
{
    // Each scan buffer stays empty but gets room for MaxPixels points, so filling it during a run
    // does not reallocate.
    for (std::size_t i = 0; i < ScanWavelengths.size(); ++i) {
        ScanWavelengths[i].reserve(core::MaxPixels);
        ScanValues[i].reserve(core::MaxPixels);
    }
    setObjectName(QStringLiteral("HisdrawForm"));
    setWindowTitle(QStringLiteral("History Channel Functions"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1015, 759);
    // Five spaces per function until DescribeTimeSeriesFunction replaces the descriptions.
    FunctionDescriptions.fill(QStringLiteral("     "));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The toolbar takes the width the form has now; both Arrange methods set it again after they
    // change the form's size.
    ToolBar1->setGeometry(0, 0, width(), ToolBarHeight);
    Exitbtn = toolButton(ToolBar1, "Exitbtn", QStringLiteral("&Exit"), QStringLiteral("Back to Main Menu"));
    StartPauseButton = toolButton(ToolBar1, "StartPauseButton", QStringLiteral("&Pause"),
                                  QStringLiteral("Pause/Start Data Collection"));
    ToolBar1->addSeparator();
    refbtn = toolButton(ToolBar1, "refbtn", QStringLiteral("Ref"), QStringLiteral("Save Reference"));
    darkbtn = toolButton(ToolBar1, "darkbtn", QStringLiteral("Dark"), QStringLiteral("Save Dark"));
    ToolBar1->addSeparator();
    InfoButton = toolButton(ToolBar1, "InfoButton", QStringLiteral("&Info"), QStringLiteral("Show Function Entry Dialog"));
    ToolBar1->addSeparator();
    Printbtn = toolButton(ToolBar1, "Printbtn", QStringLiteral("Print"), QStringLiteral("Print"));
    // The main window's pictures of the same commands.
    for (QToolButton *button : {refbtn, darkbtn, Printbtn})
        button->setIconSize(QSize(mainwindow::ToolImageSize, mainwindow::ToolImageSize));
    SetRefButtonImage(ReferenceImage);
    darkbtn->setIcon(mainwindow::ToolBarIcon(QStringLiteral("darkbtn")));
    Printbtn->setIcon(mainwindow::ToolBarIcon(QStringLiteral("printbtn")));

    QFont bold;
    bold.setBold(true);
    QFont courier(QStringLiteral("Courier New"));
    courier.setBold(true);
    // Chart k (0 to 7) keeps its line at Series[k] and its points at Series[k + 8], named
    // Series1..8 and Series9..16; the three panels are children of the chart, while the info label
    // and its saturation flag belong to the form.
    for (int k = 0; k < 8; ++k) {
        auto *chart = new platform::Chart(this);
        chart->setObjectName(QStringLiteral("Chart%1").arg(k + 1));
        chart->setLegendVisible(false);
        chart->setGradient(QColor(0, 0, 128), QColor(0, 0, 255));
        chart->setGradientVisible(true);
        chart->setBackgroundColor(Qt::white);
        chart->setTitleAlignment(Qt::AlignLeft);
        chart->setTitleColor(Qt::yellow);
        chart->leftAxis().setForegroundColor(Qt::yellow);
        chart->bottomAxis().setForegroundColor(Qt::yellow);
        chart->setZoomEnabled(true);
        chart->hide();
        Charts[k] = chart;

        platform::ChartSeries &line = chart->addSeries(platform::SeriesKind::Line, QStringLiteral("Series%1").arg(k + 1));
        line.setColor(Qt::red);
        line.setShowInLegend(false);
        Series[k] = &line;
        platform::ChartSeries &points =
            chart->addSeries(platform::SeriesKind::Point, QStringLiteral("Series%1").arg(k + 9));
        points.setColor(Qt::green);
        points.setPointerStyle(platform::PointerStyle::Rectangle);
        points.setPointerSize(1);
        points.setShowInLegend(false);
        Series[k + 8] = &points;

        RefPanels[k] = panel(chart, QStringLiteral("reference"), {50, 25});
        SamplePanels[k] = panel(chart, QStringLiteral("sample"), {50, 25});
        SatPanels[k] = panel(chart, QStringLiteral("Saturated"), {60, 25}, bold);
        setColors(SatPanels[k], Qt::red, Qt::yellow);

        infochart[k] = new QLabel(this);
        infochart[k]->setObjectName(QStringLiteral("infochart%1").arg(k + 1));
        infochart[k]->setFont(courier);
        infochart[k]->hide();
        infosat[k] = panel(this, QStringLiteral("saturated"), {70, 16});
        infosat[k]->setObjectName(QStringLiteral("infosat%1").arg(k + 1));
        setColors(infosat[k], Qt::red, Qt::yellow);

        // The handler receives the 1-based column k + 1, which ChartAfterDraw maps to a function.
        connect(chart, &platform::Chart::afterDraw, this, [this, k](QPainter *painter) { ChartAfterDraw(k + 1, *painter); });
    }

    // These widgets and the grids and labels below are created and hidden at once; nothing in this
    // file shows or places them.
    ChartWatts = new platform::Chart(this);
    ChartCounts = new platform::Chart(this);
    btnSize = new QPushButton(this);
    Edit1 = new QLineEdit(this);
    for (auto &grid : StringGrids)
        grid = new platform::Grid(this);
    for (auto &label : Labels)
        label = new QLabel(this);
    for (QWidget *never : std::initializer_list<QWidget *>{ChartWatts, ChartCounts, btnSize, Edit1})
        never->hide();
    for (QWidget *never : StringGrids)
        never->hide();
    for (QWidget *never : Labels)
        never->hide();

    // Each button's click runs its member handler inside platform::RunHandler rather than calling
    // it directly.
    const auto on = [this](QToolButton *button, void (THisdrawForm::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { platform::RunHandler([this, handler] { (this->*handler)(); }); });
    };
    on(StartPauseButton, &THisdrawForm::StartPauseButtonClick);
    on(Exitbtn, &THisdrawForm::ExitbtnClick);
    on(refbtn, &THisdrawForm::refbtnClick);
    on(darkbtn, &THisdrawForm::darkbtnClick);
    on(InfoButton, &THisdrawForm::InfoButtonClick);
    on(Printbtn, &THisdrawForm::PrintbtnClick);

    // Only the first form sets the global; a second one leaves it pointing at the first.
    if (!HisdrawForm)
        HisdrawForm = this;
    FormCreate();
}

THisdrawForm::~THisdrawForm()
{
    if (HisdrawForm == this)
        HisdrawForm = nullptr;
}

void THisdrawForm::SetRefButtonImage(int image)
{
    // TileImage asks ToolBarIcon for the variant the main window uses; any other image value asks
    // for variant 0.
    constexpr int kMainWindowTileImage = 17;
    refbtn->setIcon(mainwindow::ToolBarIcon(QStringLiteral("refbtn"), image == TileImage ? kMainWindowTileImage : 0));
}

void THisdrawForm::FormCreate()
{
    // Shows the analog output settings command in the main UI, then reads the analog settings file
    // inside RunHandler.
    core::MainUi().setVisible(ui::AnalogOutputSettings1, true);
    platform::RunHandler([] { core::LoadAnalogIni(); });
}

void THisdrawForm::ArrangeTimeSeriesCharts()
{
    // Falls back to 1024 x 768 without a primary screen; the form then spans the screen less one
    // pixel each way.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(0, 0, screen.width() - 1, screen.height() - 1);
    ToolBar1->setGeometry(0, 0, width(), ToolBarHeight);
    for (int k = 0; k < 8; ++k) {  // the charts take the window
        infochart[k]->hide();
        infosat[k]->hide();
    }
    // The layout is computed for ActiveFunctionCount charts; an empty result returns with the info
    // lines hidden and the charts' visibility left as it was.
    const int n = global.ActiveFunctionCount;
    const std::vector<QRect> rects = TimeSeriesChartRects(width(), height(), ToolBarHeight, n);
    if (rects.empty())
        return;
    // Charts below n are shown at rects[k], the rest are hidden.
    for (int k = 0; k < 8; ++k) {
        Charts[k]->setVisible(k < n);
        if (k < n)
            Charts[k]->setGeometry(rects[static_cast<std::size_t>(k)]);
    }
}

void THisdrawForm::ArrangeInfoLines()
{
    ToolBar1->setGeometry(0, 0, width(), ToolBarHeight);
    // Rows are the font height plus 8 apart with labels 4 pixels shorter; a 16-pixel font gives
    // rows 24 apart from ToolBarHeight + 8, each 20 high, and the flag sits 86 pixels from the
    // right edge but never left of x = 108.
    const int lineHeight = infochart[0]->fontMetrics().height() + 8;
    for (int k = 0; k < 8; ++k) {
        const int top = ToolBarHeight + 8 + k * lineHeight;
        infochart[k]->setGeometry(8, top, std::max(width() - 100, 100), lineHeight - 4);
        infochart[k]->show();
        infosat[k]->move(std::max(width() - 86, 108), top);
    }
}

// For each active column up to 8, FunctionOfColumn picks the record; a column that maps to no
// function is skipped and its chart keeps its old axes.
void THisdrawForm::SetupHistoryCharts()
{
    const core::Global &g = global;
    const bool oxygen = core::MainUi().checked(ui::OxygenEnabled1);
    const bool chem = core::MainUi().checked(ui::ChemEnabled1);
    const int n = std::min<int>(g.ActiveFunctionCount, 8);
    for (int k = 1; k <= n; ++k) {
        const int f = FunctionOfColumn(k);
        if (f >= core::Global::HistoryFunctionCount)
            continue;
        const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
        platform::Chart &chart = *Charts[static_cast<std::size_t>(k - 1)];
        // Every chart copies chart 1's left label size, so their plot areas line up.
        chart.leftAxis().setLabelSize(Charts[0]->leftAxis().labelSize());
        chart.leftAxis().setForegroundColor(Qt::yellow);
        chart.leftAxis().setTitle(HistoryAxisTitle(h, oxygen, chem));
        platform::ChartAxis &bottom = chart.bottomAxis();
        // Type 3 gets a plain numeric bottom axis over the record's wavelength range; every other
        // type gets a time axis running from now for DisplaySpan days.
        if (h.FunctionType == 3) {
            bottom.setDateTimeFormat({});
            bottom.setMinMax(h.FromWavelength, h.ToWavelength);
        } else {
            bottom.setDateTimeFormat(QStringLiteral("hh:mm:ss"));
            DisplaySpan[f] = DisplaySpanDays(h.DisplayTime, h.DisplayTimeUnit);
            const double now = timeOfDay();
            bottom.setMinMax(now, now + DisplaySpan[f]);
        }
        // The Y range is fixed only when YAxisFixed is exactly 1; any other value makes it
        // automatic.
        if (h.YAxisFixed == 1)
            chart.leftAxis().setMinMax(h.YMin, h.YMax);
        else
            chart.leftAxis().setAutomatic(true);
        chart.setTitle(QStringLiteral("F") + QString::number(f + 1));
    }
}

void THisdrawForm::SetupColorCharts()
{
    history::SetupColorCharts(*this);
}

void THisdrawForm::SetupIrrCharts()
{
    history::SetupIrrCharts(*this);
}

// Ignores a column outside 1..8 or a function outside 0..7; span is in days and is kept in
// DisplaySpan[f], so span 0.25 at 12:00 gives an axis from 0.5 to 0.75, noon to 18:00.
void THisdrawForm::SetupValueChart(int k, int f, double span, bool fixed, double ymin, double ymax)
{
    if (k < 1 || k > 8 || f < 0 || f > 7)
        return;
    platform::Chart &chart = *Charts[static_cast<std::size_t>(k - 1)];
    chart.leftAxis().setTitle(QString());
    chart.leftAxis().setLabelSize(ValueChartLabelSize);
    platform::ChartAxis &bottom = chart.bottomAxis();
    bottom.setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    DisplaySpan[static_cast<std::size_t>(f)] = span;
    const double now = timeOfDay();
    bottom.setMinMax(now, now + span);
    if (fixed)
        chart.leftAxis().setMinMax(ymin, ymax);
    else
        chart.leftAxis().setAutomatic(true);
    chart.setTitle(QStringLiteral("F") + QString::number(f + 1));
}

// Mode 1 shows the colour swatches; mode 0 hides the reference, sample and saturated panels, mode
// 10 hides the first two and leaves the saturated ones as they are; any other mode changes
// nothing.
void THisdrawForm::UpdateColorPanels(uint8_t mode)
{
    if (mode == 1) {
        ShowColorSwatches(*this);
        return;
    }
    if (mode != 0 && mode != 10)
        return;
    for (int k = 0; k < 8; ++k) {
        RefPanels[k]->hide();
        SamplePanels[k]->hide();
        if (mode == 0)
            SatPanels[k]->hide();
    }
}

void THisdrawForm::DescribeTimeSeriesFunction(uint8_t kind)
{
    FunctionDescriptions = DescribeTimeSeriesFunctions(kind);
}

// The point count is clamped to 0..MaxPixels, so a negative count gives empty spans and a larger
// one is cut to the buffers' length.
void THisdrawForm::ChartAfterDraw(int k, QPainter &painter)
{
    if (k < 1 || k > 8)
        return;
    const int f = FunctionOfColumn(k);
    if (f >= core::Global::HistoryFunctionCount)
        return;
    const auto i = static_cast<std::size_t>(f);
    const auto count = static_cast<std::size_t>(std::clamp(ViewSpectrumPointCount[i], 0, core::MaxPixels));
    const ViewSpectrumCurve curve{std::span<const double>(ViewSpectrumWavelengths[i]).first(count),
                                  std::span<const double>(ViewSpectrumValues[i]).first(count)};
    DrawTimeSeriesMarks(painter, *Charts[static_cast<std::size_t>(k - 1)], f, curve);
}

// A widget put on a toolbar is shown or hidden through its action, so this looks up the action
// whose widget is button.
void SetToolButtonVisible(THisdrawForm &w, QToolButton *button, bool visible)
{
    for (QAction *action : w.ToolBar1->actions())
        if (w.ToolBar1->widgetForAction(action) == button)
            action->setVisible(visible);
}

// The caption tells the state: "&Start" means the run is paused and this click starts it; any
// other caption stops the active channels before the flag is cleared.
void THisdrawForm::StartPauseButtonClick()
{
    core::Global &g = global;
    const bool start = StartPauseButton->text() == QStringLiteral("&Start");
    if (!start)
        core::StopActiveChannels();
    g.TimeSeriesRunning = start;
    ShowStartPauseCaption(start);
    if (start)
        StartTimeSeriesAcquisition();
}

// The caption names the next action: yellow "&Pause" while running, green "&Start" when paused;
// the background is painted only with autoFillBackground on.
void THisdrawForm::ShowStartPauseCaption(bool running)
{
    StartPauseButton->setText(running ? QStringLiteral("&Pause") : QStringLiteral("&Start"));
    QPalette palette = StartPauseButton->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, running ? Qt::yellow : Qt::green);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
    }
    StartPauseButton->setPalette(palette);
    StartPauseButton->setAutoFillBackground(true);
    StartPauseButton->update();
}

void THisdrawForm::ExitbtnClick()
{
    core::Global &g = global;
    // The run ends as every run ends, before anything else is handled: its devices stopped and
    // its scans under way dropped, so that a command given next meets them idle.
    core::StopActiveChannels();
    g.TimeSeriesRunning = false;
    // The function entry may be open read-only from InfoButtonClick; it is hidden with the run.
    if (HisFuncForm && HisFuncForm->isVisible())
        HisFuncForm->hide();
    ReleaseColourForm();
    ReleaseSeriesInstruments();
    ResetProcessOutputs();
    // The output file is closed only when it is open.
    if (TimeSeriesOutputFile().isOpen())
        CloseOutputMakingCopyEqual();
    g.ColorTimeSeriesActive = false;
    g.IrrTimeSeriesActive = false;
    platform::RunHandler(ReleaseHistoryLog);
    for (int k = 0; k < 8; ++k)
        Series[static_cast<std::size_t>(k)]->clear();
    hide();
    if (oxdisp && core::MainUi().checked(ui::OxygenEnabled1))
        oxdisp->show();
    if (Chemdisp && core::MainUi().checked(ui::ChemEnabled1))
        Chemdisp->show();
    // Each active channel overwrites RunChannel, so it ends as the highest-numbered active one and
    // stays unchanged when none is active.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            g.RunChannel = static_cast<uint8_t>(ch);
    core::MainUi().setVisible(ui::Form1, true);
    core::GreyCommandsWhileMeasuring(false);
    core::ShowTriggerPanelsIdle();
    core::ShowStartStopIdle();
    // Set last; mayClose treats a form that is not idle as a series still on.
    g.TimeSeriesIdle = true;
}

// Saves a reference for the channels marked 1 in TimeSeriesChannels, the same ones darkbtnClick
// uses.
void THisdrawForm::refbtnClick()
{
    core::SaveCurrentScansTelling(files::KindReference, seriesChannels());
}

void THisdrawForm::darkbtnClick()
{
    core::SaveCurrentScansTelling(files::KindDark, seriesChannels());
}

// The value-series information is tried first; the function entry opens only when
// ShowValueSeriesInfo returns false.
void THisdrawForm::InfoButtonClick()
{
    // The forms read the definitions from their files again and show the run's.
    if (!ShowValueSeriesInfo() && HisFuncForm)
        HisFuncForm->ShowFunctionEntryReadOnly();
}

void THisdrawForm::PrintbtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    PrintCharts(printer);
}

void THisdrawForm::PrintCharts(QPrinter &printer)
{
    PrintTimeSeriesCharts(Charts, global.ActiveFunctionCount, printer);
}

// The one test behind every way of closing (window message, close event, Escape): false after
// telling the user to use Exit.
bool THisdrawForm::mayClose()
{
    const core::Global &g = global;
    // A paused series is on as well: its file is open and its outputs keep their levels.
    const bool seriesOn = g.TimeSeriesRunning || g.ColorTimeSeriesActive || g.IrrTimeSeriesActive || !g.TimeSeriesIdle;
    if (g.Measuring || seriesOn) {
        platform::MessageDlg(QStringLiteral("Please close the form by\rselecting Exit!"), platform::MsgDlgType::Information,
                             platform::mbOK, this);
        return false;
    }
    return true;
}

// A WM_CLOSE message only hides the form, and only when mayClose allows it; every window message
// is consumed here and never reaches QDialog.
bool THisdrawForm::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        if (m->message == platform::WM_CLOSE && mayClose())
            hide();
        return true;
    }
    return QDialog::event(e);
}

void THisdrawForm::closeEvent(QCloseEvent *e)
{
    if (mayClose())
        e->accept();
    else
        e->ignore();
}

// Escape or reject closes the dialog only when mayClose allows it.
void THisdrawForm::reject()
{
    if (mayClose())
        QDialog::reject();
}

// Sets the Excel automation's scan count back to zero.
void ResetExcelScanCount()
{
    files::xlauto.ExcelScanCount = 0;
}

} // namespace history
