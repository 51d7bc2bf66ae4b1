#include "mainwindow/window/TForm1.h"

#include "core/acquisition/TChannelF.h"
#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/autointtime.h"
#include "core/acquisition/autosave.h"
#include "core/acquisition/correctionoptions.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/exttrig.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/modecommands.h"
#include "core/acquisition/progress.h"
#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/TWLForm.h"
#include "core/device/TWelcomeF.h"
#include "core/device/detection.h"
#include "core/device/devicechange.h"
#include "core/device/outputs.h"
#include "core/device/program.h"
#include "core/device/runstate.h"
#include "core/device/wavelengthcalibration.h"
#include "core/device/windowconfig.h"
#include "mainwindow/chart/chartoverlays.h"
#include "mainwindow/chart/chartpopup.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/peakcursor.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/aboutbox.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/commands/mainwindowlogic.h"
#include "mainwindow/commands/printing.h"
#include "mainwindow/commands/rtfreport.h"
#include "mainwindow/commands/thinlayer.h"
#include "mainwindow/tools/TFWHMForm.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/TStabilityF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/tools/functionkeys.h"
#include "mainwindow/window/TChannelStatusBar.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/mainmenu.h"
#include "mainwindow/window/toolbarimages.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/fontscale.h"
#include "platform/frameclock.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <cfenv>

namespace mainwindow {

TForm1 *Form1 = nullptr;

using core::global;

namespace {

// Told once after a start a step of which failed: what such a start set up is never stored as the
// devices' state, so nothing set in that session is saved for them at Exit.
const QString kStartUnfinished =
    QStringLiteral("The start did not finish: the spectrometers' settings will not be saved when the program "
                   "closes.\rClose the program and start it again to keep what you set.");

// Virtual-key codes of the keys the window reacts to.
int VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    default: break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    return 0;
}

void RunCommand(const std::function<void()> &command)
{
    if (command)
        platform::RunHandler(command);
}

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    Form1 = this;
    core::SetMainWindowHandle(this);
    setObjectName(ui::Form1);
    resize(mainwindow::MainWindowWidth, mainwindow::MainWindowHeight);

    buildMenus();
    buildToolBar();
    buildDataPanel();
    buildClientArea();
    connectHandlers();

    HCFonTTLtimer = new platform::TickTimer(this);
    HCFonTTLtimer->setInterval(500);
    PWMTimer = new platform::TickTimer(this);
    PWMTimer->setInterval(50);
    HintTimer = new platform::TickTimer(this);
    HintTimer->setInterval(500);
    connect(HintTimer, &platform::TickTimer::timeout, this, [this] {
        HintTimer->setEnabled(false);
        Chart1->setToolTip({});
        QToolTip::hideText();
    });
    connect(PWMTimer, &platform::TickTimer::timeout, this, [] { RunCommand(core::PWMTimerTimer); });

    NewExperimentDialog = {QStringLiteral("Enter New Experiment Name"), QStringLiteral("Experiment Files|*.kon"), {}, 1, false};
    LoadExperimentDialog = {QStringLiteral("Load Experiment Name"), QStringLiteral("Experiment Files|*.kon"), {}, 1, false};
    const QString graphFilter = QStringLiteral(
        "Graph - Scope Mode|*.roh;*.rohx|Graph - Absorbance Mode|*.abs;*.absx|Graph - Transmittance/Reflectance "
        "Mode|*.trm;*.trmx|Graph - Irradiance Mode|*.irr;*.irrx");
    OpenGraphicFile = {{}, graphFilter, {}, 2, true};
    ConvertGraphicFile = {{}, graphFilter, {}, 2, true};
    DisplayHistory = {{}, QStringLiteral("History Channel Datafile|*.dat"), {}, 1, false};
    OpenLogFile = {{}, QStringLiteral("Thin Layer Logfile|*.txt"), {}, 1, false};
    OpenDialog1 = {QStringLiteral("Select Lamp Calibration File"), QStringLiteral("Lamp Files|*.lmp"), QStringLiteral("lmp"), 1, false};

    mainwindow::SetMainChart(Chart1);
    mainwindow::CreateMainChartSeries(*Chart1);
    installHooks();

    // The window's elements are laid down before the widgets take their state from them.
    mainwindow::InitMainUi();
    connect(&core::MainUi(), &core::WindowModel::changed, this, &TForm1::applyElement);
    for (const QString &name : m_appliers.keys())
        applyElement(name);
    qApp->installEventFilter(this);

    FormCreate();
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    if (Form1 == this)
        Form1 = nullptr;
    if (core::MainWindowHandle() == this)
        core::SetMainWindowHandle(nullptr);
    if (mainwindow::MainChart() == Chart1)
        mainwindow::SetMainChart(nullptr);
}

void TForm1::FormCreate()
{
    // Floating-point exceptions masked, rounding to nearest: a division by zero gives an
    // infinity, an invalid operation a NaN.
    fedisableexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);

    m_splash = new core::TWelcomeF(this);
    m_splash->setWindowTitle(core::ProgramTitle());
    m_splash->show();
    platform::Delay(1);

    setWindowTitle(core::ProgramTitle());

    global.CurrentAverages = 1;
    core::MainUi().setText(ui::editAverage, QStringLiteral("1"));

    // A step that fails on a file or a number is reported and abandoned; the next steps still
    // bring the window up, but what such a start set up is never stored as the devices' state.
    const std::function<void()> steps[] = {
        [this] { core::DetectSpectrometers(m_splash); },
        [] { core::ResetMeasurementState(); },
        core::AllocateSpectrumArrays,
        [] { core::ConfigureMainWindow(true); },
    };
    for (const std::function<void()> &step : steps) {
        bool done = false;
        platform::RunHandler([&] {
            step();
            done = true;
        });
        global.StartUnfinished = global.StartUnfinished || !done;
    }
    if (global.StartUnfinished)
        platform::ShowMessage(kStartUnfinished);

    global.CursorDragging = false;
    global.CursorX = Chart1->height() / 2;

    showMaximized();
    platform::Delay(1000);
    if (m_splash)
        m_splash->close();
}

// --- building ------------------------------------------------------------------------------------

void TForm1::buildMenus()
{
    QHash<QString, QMenu *> menus;
    auto build = [&](const std::vector<mainwindow::MenuItemDef> &items, QWidget *top) {
        for (const mainwindow::MenuItemDef &d : items) {
            QWidget *owner = d.parent.isEmpty() ? top : menus.value(d.parent);
            if (!owner)
                continue;
            QAction *action = nullptr;
            if (d.submenu) {
                auto *menu = new QMenu(d.caption, owner);
                menu->setObjectName(d.name);
                menus.insert(d.name, menu);
                action = menu->menuAction();
            } else if (d.separator) {
                // The "-" caption marks a separator; a separator given a text would show it.
                action = new QAction(owner);
                action->setSeparator(true);
            } else {
                action = new QAction(d.caption, owner);
                if (!d.shortcut.isEmpty())
                    action->setShortcut(QKeySequence(d.shortcut));
                connect(action, &QAction::triggered, this,
                        [this, name = d.name, handler = d.handler] { menuItemTriggered(name, handler); });
            }
            action->setObjectName(d.name);
            owner->addAction(action);
            m_menuItems.insert(d.name, action);
            m_appliers.insert(d.name, [action, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                action->setVisible(e.visible);
                action->setEnabled(e.enabled);
                if (d.separator)
                    return;
                if (!d.submenu) {
                    // Unchecked items show no mark at all, as the check items of the menus do.
                    action->setCheckable(e.checked);
                    action->setChecked(e.checked);
                }
                action->setText(e.caption.isEmpty() ? d.caption : e.caption);
            });
        }
    };
    build(mainwindow::MainMenuTree(), menuBar());
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    build(mainwindow::ChartPopupMenuTree(), PopupMenu1);
}

void TForm1::buildToolBar()
{
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(mainwindow::ToolImageSize, mainwindow::ToolImageSize));
    ToolBar1->setFixedHeight(mainwindow::ToolBarHeight);

    for (const mainwindow::ControlDef &d : mainwindow::ToolBarControls()) {
        if (d.kind == mainwindow::ControlKind::Separator) {
            QAction *separator = ToolBar1->addSeparator();
            separator->setObjectName(d.name);
            m_toolBarActions.insert(d.name, separator);
            m_appliers.insert(d.name, [separator, name = d.name] { separator->setVisible(core::MainUi().visible(name)); });
            continue;
        }
        auto *button = new QToolButton(ToolBar1);
        button->setObjectName(d.name);
        button->setToolTip(d.hint);
        button->setAutoRaise(true);
        if (d.kind == mainwindow::ControlKind::SpeedButton) {
            button->setToolButtonStyle(d.caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
            button->setText(d.caption);
            QFont bold = button->font();
            bold.setBold(true);
            button->setFont(bold);
            button->setFixedHeight(mainwindow::ToolButtonHeight);
            if (d.width > 0)
                button->setFixedWidth(platform::ScaledWidth(d.width));
        } else {
            button->setIcon(mainwindow::ToolBarIcon(d.name));
            button->setFixedSize(mainwindow::ToolButtonWidth, mainwindow::ToolButtonHeight);
            button->setCheckable(d.kind == mainwindow::ControlKind::CheckButton);
        }
        QAction *holder = ToolBar1->addWidget(button);
        m_toolBarActions.insert(d.name, holder);
        m_controls.insert(d.name, button);
        const QString handler = d.handlers.value(0);
        // The cursor step buttons act on the press, with its modifier keys (eventFilter).
        if (!handler.endsWith(QLatin1String("MouseDown")))
            connect(button, &QToolButton::clicked, this, [this, name = d.name, handler] { controlClicked(name, handler); });
        m_appliers.insert(d.name, [button, holder, d] {
            const core::UiElement &e = core::MainUi().element(d.name);
            holder->setVisible(e.visible);
            button->setEnabled(e.enabled);
            if (d.kind != mainwindow::ControlKind::SpeedButton && button->property("image").toInt() != e.image) {
                button->setProperty("image", e.image);
                button->setIcon(mainwindow::ToolBarIcon(d.name, e.image));
            }
            if (button->isCheckable()) {
                const QSignalBlocker block(button);
                button->setChecked(e.checked);
            }
            if (d.kind == mainwindow::ControlKind::SpeedButton && !d.caption.isEmpty())
                button->setText(e.caption.isEmpty() ? d.caption : e.caption);
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, e.color.isValid() ? e.color : QApplication::palette().color(QPalette::ButtonText));
            button->setPalette(palette);
            button->setToolTip(e.hint.isEmpty() ? d.hint : e.hint);
        });
    }
    StartStopbutton = qobject_cast<QToolButton *>(m_controls.value(ui::StartStopbutton));
}

void TForm1::buildDataPanel()
{
    Datacolpanel = new QWidget;
    Datacolpanel->setObjectName(QStringLiteral("Datacolpanel"));
    Datacolpanel->setFixedHeight(mainwindow::DataPanelHeight);
    auto *row = new QHBoxLayout(Datacolpanel);
    row->setContentsMargins(4, 2, 4, 2);
    const QFont labelFont(QStringLiteral("Arial"), mainwindow::DataPanelFontPoints);

    for (const mainwindow::ControlDef &d : mainwindow::DataPanelControls()) {
        QWidget *widget = nullptr;
        std::function<void()> apply;
        switch (d.kind) {
        case mainwindow::ControlKind::Label: {
            auto *label = new QLabel(d.caption);
            label->setFont(labelFont);
            widget = label;
            apply = [label, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                label->setText(e.caption.isEmpty() ? d.caption : e.caption);
            };
            break;
        }
        case mainwindow::ControlKind::Edit: {
            auto *edit = new QLineEdit;
            edit->setFixedWidth(platform::ScaledWidth(80));
            connect(edit, &QLineEdit::textEdited, this, [name = d.name](const QString &text) { core::MainUi().setText(name, text); });
            widget = edit;
            apply = [edit, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                if (edit->text() != e.text)
                    edit->setText(e.text);
                QPalette palette = edit->palette();
                palette.setColor(QPalette::Base, e.color.isValid() ? e.color : QApplication::palette().color(QPalette::Base));
                edit->setPalette(palette);
            };
            break;
        }
        case mainwindow::ControlKind::CheckBox: {
            auto *box = new QCheckBox(d.caption);
            connect(box, &QCheckBox::clicked, this, [this, name = d.name, handler = d.handlers.value(0)] { controlClicked(name, handler); });
            widget = box;
            apply = [box, d] {
                const core::UiElement &e = core::MainUi().element(d.name);
                const QSignalBlocker block(box);
                box->setChecked(e.checked);
                box->setText(e.caption.isEmpty() ? d.caption : e.caption);
            };
            break;
        }
        default: {
            auto *button = new QPushButton(d.caption);
            button->setFixedWidth(platform::ScaledWidth(24));
            connect(button, &QPushButton::clicked, this, [this, name = d.name, handler = d.handlers.value(0)] { controlClicked(name, handler); });
            widget = button;
            break;
        }
        }
        widget->setObjectName(d.name);
        widget->setToolTip(d.hint);
        row->addWidget(widget);
        m_controls.insert(d.name, widget);
        m_appliers.insert(d.name, [widget, apply, name = d.name] {
            const core::UiElement &e = core::MainUi().element(name);
            widget->setVisible(e.visible);
            // A disabled edit is read-only: its value stays readable.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->setReadOnly(!e.enabled);
            else
                widget->setEnabled(e.enabled);
            if (apply)
                apply();
        });
    }
    row->addStretch();
    EditIntTime = qobject_cast<QLineEdit *>(m_controls.value(ui::EditIntTime));
    editAverage = qobject_cast<QLineEdit *>(m_controls.value(ui::editAverage));
    EditWav = qobject_cast<QLineEdit *>(m_controls.value(ui::EditWav));
}

void TForm1::buildClientArea()
{
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Datacolpanel);

    auto *chartRow = new QHBoxLayout;
    chartRow->setSpacing(0);
    Chart1 = new platform::Chart;
    Chart1->setObjectName(QStringLiteral("Chart1"));
    chartRow->addWidget(Chart1, 1);
    Gauge1 = new QProgressBar;
    Gauge1->setObjectName(ui::Gauge1);
    Gauge1->setOrientation(Qt::Vertical);
    Gauge1->setRange(0, 100);
    Gauge1->setTextVisible(false);
    Gauge1->setFixedWidth(16);
    Gauge1->hide();
    chartRow->addWidget(Gauge1);
    column->addLayout(chartRow, 1);

    // StatusBarMaster lowest, the slaves stacked above it.
    for (int ch = core::MaxChannels - 1; ch >= 0; --ch) {
        auto *bar = new TChannelStatusBar(core::StatusBarName(ch));
        bar->setSaturationSource([](int c) { return global.ChannelSaturated[c]; });
        bar->setLineColorSource([](int c) {
            const platform::ChartSeries *series = mainwindow::ChannelSeries(c);
            return series ? series->color() : QColor(Qt::black);
        });
        StatusBars[ch] = bar;
        column->addWidget(bar);
        m_appliers.insert(bar->barName(), [bar] { bar->setVisible(core::MainUi().visible(bar->barName())); });
    }
    setCentralWidget(central);

    m_appliers.insert(ui::Form1, [this] {
        const QString caption = core::MainUi().caption(ui::Form1);
        if (!caption.isEmpty())
            setWindowTitle(caption);
        // Hidden while an application's window stands in for it, shown again when it is done.
        if (!core::MainUi().visible(ui::Form1) && isVisible()) {
            m_hiddenByModel = true;
            hide();
        } else if (core::MainUi().visible(ui::Form1) && m_hiddenByModel) {
            m_hiddenByModel = false;
            show();
        }
    });
    m_appliers.insert(ui::Gauge1, [this] {
        Gauge1->setVisible(core::MainUi().visible(ui::Gauge1));
        Gauge1->setValue(std::clamp(core::MainUi().text(ui::Gauge1).toInt(), 0, 100));
    });
    m_appliers.insert(ui::Chart1_LeftAxis_Grid, [this] { Chart1->leftAxis().setGridVisible(core::MainUi().visible(ui::Chart1_LeftAxis_Grid)); });
    m_appliers.insert(ui::Chart1_BottomAxis_Grid, [this] { Chart1->bottomAxis().setGridVisible(core::MainUi().visible(ui::Chart1_BottomAxis_Grid)); });

    connect(Chart1, &platform::Chart::afterDraw, this, &TForm1::Chart1AfterDraw);
    connect(Chart1, &platform::Chart::mousePressed, this, &TForm1::Chart1MouseDown);
    connect(Chart1, &platform::Chart::mouseMoved, this, &TForm1::Chart1MouseMove);
    connect(Chart1, &platform::Chart::mouseReleased, this, &TForm1::Chart1MouseUp);
    connect(Chart1, &platform::Chart::zoomed, this, [this] { platform::RunHandler([this] { Chart1Zoom(); }); });
    connect(Chart1, &platform::Chart::scrolled, this, [this] { platform::RunHandler([this] { Chart1Scroll(); }); });
    connect(Chart1, &platform::Chart::undoZoomed, this, [this] { platform::RunHandler([this] { Chart1UndoZoom(); }); });
    connect(Chart1, &platform::Chart::seriesClicked, this,
            [this](platform::ChartSeries *series, int index, Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
                RunCommand([=, this] { Chart1ClickSeries(series, index, button, shift, pos); });
            });
    connect(Chart1, &platform::Chart::legendClicked, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos) {
                RunCommand([=, this] { Chart1ClickLegend(button, shift, pos); });
            });
}

void TForm1::connectHandlers()
{
    auto toggle = [](const QString &name) {
        return [name] { core::MainUi().setChecked(name, !core::MainUi().checked(name)); };
    };
    m_handlers = {
        // this window's commands
        {"GraphicReset1Click", [this] { GraphicReset1Click(); }},
        {"grresetbtnClick", [this] { grresetbtnClick(); }},
        {"AutoscaleYaxis1Click", [this] { AutoscaleYaxis1Click(); }},
        {"autoscaleYbtnClick", [this] { autoscaleYbtnClick(); }},
        {"ChangeGraphScale1Click", [this] { ChangeGraphScale1Click(); }},
        {"ChangeScaleBtnClick", [this] { ChangeScaleBtnClick(); }},
        {"PrefsBtnClick", [this] { PrefsBtnClick(); }},
        {"InvertXAxis1Click", [this] { InvertXAxis1Click(); }},
        {"LogaritmicScaleYaxis1Click", [this] { LogaritmicScaleYaxis1Click(); }},
        {"EnableGrid1Click", [this] { EnableGrid1Click(); }},
        {"ProgressBarEnable1Click", [this] { ProgressBarEnable1Click(); }},
        {"btnBackgroundClick", [this] { btnBackgroundClick(); }},
        {"PCS1Click", [this] { PCS1Click(); }},
        {"UnselectPCScurve1Click", [this] { UnselectPCScurve1Click(); }},
        {"MeasureDensity1Click", [this] { MeasureDensity1Click(); }},
        {"Help1Click", [this] { Help1Click(); }},
        {"VBScriptHelpClick", [this] { VBScriptHelpClick(); }},
        {"cronoffbtnClick", [this] { cronoffbtnClick(); }},
        {"Exit1Click", [this] { close(); }},
        {"About1Click", [] { About1Click(); }},
        {"StabilitySettings1Click", [] { StabilitySettings1Click(); }},
        {"DisplaySavedGraph1Click", [this] { DisplaySavedGraph1Click(); }},
        {"mDeActivateClick", [this] { mDeActivateClick(); }},
        {"mChangeColorClick", [this] { mChangeColorClick(); }},
        {"SaveSpectrum1Click", [this] { SaveSpectrum1Click(); }},
        {"ShowInfo1Click", [this] { ShowInfo1Click(); }},
        {"printbtnClick", [] { printbtnClick(); }},
        {"Print1Click", [] { printbtnClick(); }},
        {"SaveGraphtoRTF1Click", [] { SaveGraphtoRTF1Click(); }},
        {"SmoothingandSpline1Click", [] { ShowSmoothingSpline(); }},
        {"bySpectrometerchannel1Click", [] { bySpectrometerchannel1Click(); }},
        {"Tile1Click", [] { Tile1Click(); }},
        {"Integrals1Click", [] { Integrals1Click(); }},
        {"PeakTracer1Click", [] { PeakTracer1Click(); }},
        {"ShowAllFWHMandPeaks1Click", [] { ShowAllFWHMandPeaks1Click(); }},
        {"ShowAllFWHM1Click", [] { ShowAllFWHM1Click(); }},
        {"DisplayFWHMinGraphafterselection1Click", [] { DisplayFWHMinGraphafterselection1Click(); }},
        {"DisplayFWHM1Click", [] { DisplayFWHM1Click(); }},
        // toggles whose readers take the check mark
        {"IncludeHeader1Click", toggle(ui::IncludeHeader1)},
        {"SuppressSaveCommentsDialog1Click", toggle(ui::SuppressSaveCommentsDialog1)},
        {"PrintBlackandWhite1Click",
         [] {
             const QString &item = ui::PrintBlackandWhite1;
             core::MainUi().setChecked(item, !core::MainUi().checked(item));
             global.PrintBlackWhite = core::MainUi().checked(item);
         }},
        // commands of the core
        {"StartStopbuttonClick", [] { core::StartStopbuttonClick(true); }},
        {"StartMeasuring1Click", [] { core::StartMeasuring1Click(); }},
        {"hcfbtnClick", [] { core::hcfbtnClick(); }},
        {"refbtnClick", [] { core::refbtnClick(); }},
        {"Reference1Click", [] { core::Reference1Click(); }},
        {"darkbtnClick", [] { core::darkbtnClick(); }},
        {"Dark1Click", [] { core::Dark1Click(); }},
        {"Dark2Click", [] { core::Dark2Click(); }},
        {"Reference2Click", [] { core::Reference2Click(); }},
        {"AutomaticSaveDarkbyTTLshutter1Click", [] { core::AutomaticSaveDarkbyTTLshutter1Click(); }},
        {"ScopebuttonClick", [] { core::ScopebuttonClick(); }},
        {"AbsbuttonClick", [] { core::AbsbuttonClick(); }},
        {"TransbuttonClick", [] { core::TransbuttonClick(); }},
        {"btnReflecClick", [] { core::btnReflecClick(); }},
        {"IrrbuttonClick", [] { core::IrrbuttonClick(); }},
        {"ScopeMode1Click", [] { core::ScopeMode1Click(); }},
        {"AbsorbanceMode1Click", [] { core::AbsorbanceMode1Click(); }},
        {"TransmittanceMode1Click", [] { core::TransmittanceMode1Click(); }},
        {"IrradianceMode1Click", [] { core::IrradianceMode1Click(); }},
        {"DisplayReflectanceMode1Click", [] { core::DisplayReflectanceMode1Click(); }},
        {"AutoconfigureIntegrationtime1Click", [] { core::AutoconfigureIntegrationtime1Click(true); }},
        {"ACButtonClick", [] { core::AutoconfigureIntegrationtime1Click(false); }},
        {"chkAllClick", [] { core::chkAllClick(); }},
        {"btnDCPClick", [] { core::btnDCPClick(); }},
        {"EditIntTimeExit", [] { core::EditIntTimeExit(); }},
        {"editAverageExit", [] { core::editAverageExit(); }},
        {"CorrectforDynamicDark1Click", [] { core::CorrectforDynamicDark1Click(); }},
        {"SubtractSavedDark1Click", [] { core::SubtractSavedDark1Click(); }},
        {"btnSubtractDarkClick", [] { core::btnSubtractDarkClick(); }},
        {"CheckonOverexposure1Click", [] { core::CheckonOverexposure1Click(); }},
        {"UseNonLinearityCorrection1Click", [] { core::UseNonLinearityCorrection1Click(); }},
        {"EnableTemperatureCorrection1Click", [] { core::EnableTemperatureCorrection1Click(); }},
        {"WavelengthCalibrationCoefficients1Click", [this] { WavelengthCalibrationCoefficients1Click(); }},
        {"RestoreOriginalCalibration1Click", [] { core::RestoreOriginalCalibration1Click(); }},
        {"StoreCalibrationinEEPROM1Click", [] { core::StoreCalibrationinEEPROM1Click(); }},
        {"Channel1Click", [this] { Channel1Click(m_entries); }},
        {"ChanbtnClick", [this] { runHandler(QStringLiteral("Channel1Click")); }},
        {"EditWavExit", [this] { EditWavExit(); }},
        {"Hardware1Click", [] { core::Hardware1Click(); }},
        {"Use16bitADCin14bitmode1Click",
         [this] {
             core::Use16bitADCin14bitmode1Click();
             Chart1UndoZoom();
         }},
        {"Strobeenable1Click", [] { core::Strobeenable1Click(); }},
        {"N1kHzenableDO21Click", [this] { core::N1kHzenableDO21Click(*PWMTimer); }},
        {"ExternalTriggerSetting1Click", [] { core::ExternalTriggerSetting1Click(); }},
        {"MergeChannelSettings1Click", [] { core::MergeChannelSettings1Click(); }},
        // the applications' launchers
        {"ColorAppli1Click", [this] { ColorAppli1Click(m_entries); }},
        {"chartbtnClick", [this] { chartbtnClick(m_entries); }},
        {"colorhistbtnClick", [this] { colorhistbtnClick(m_entries); }},
        {"AbsoluteIrradianceMeasurement1Click", [this] { AbsoluteIrradianceMeasurement1Click(m_entries); }},
        {"OxygenEnabled1Click", [this] { OxygenEnabled1Click(m_entries); }},
        {"OxSettingsClick", [this] { OxSettingsClick(m_entries); }},
        {"ChemEnabled1Click", [this] { ChemEnabled1Click(m_entries); }},
        {"ChemSettingsClick", [this] { ChemSettingsClick(m_entries); }},
        {"PC_Enable1Click", [this] { PC_Enable1Click(m_entries); }},
        {"DigitalOutputSettings1Click", [this] { DigitalOutputSettings1Click(m_entries); }},
        {"AnalogOutputSettings1Click", [this] { AnalogOutputSettings1Click(m_entries); }},
        // experiment, conversions, history files, Excel output and the thin layer
        {"StartNewExperiment1Click", [this] { StartNewExperiment1Click(NewExperimentDialog); }},
        {"Experiment2Click", [this] { Experiment2Click(LoadExperimentDialog); }},
        {"Experiment1Click", [] { Experiment1Click(); }},
        {"SaveBtnClick", [this] { runHandler(QStringLiteral("Experiment1Click")); }},
        {"ToAscii1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Ascii); }},
        {"oASCIIwithoutHEADER1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::AsciiWithoutHeader); }},
        {"oASCIIEquidistance1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::AsciiEquidistant); }},
        {"ToJCAMP1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Jcamp); }},
        {"toExcel1Click", [this] { ConvertGraphicFiles(ConvertGraphicFile, Conversion::Excel); }},
        {"DisplaySavedHistoryGraph1Click", [this] { DisplaySavedHistoryGraph1Click(DisplayHistory, m_entries); }},
        {"ConvertmultichannelHCFSync1Click", [this] { ConvertmultichannelHCFSync1Click(DisplayHistory, m_entries); }},
        {"ExcelEnable1Click", [] { ExcelEnable1Click(); }},
        {"Settings1Click", [] { Settings1Click(); }},
        {"SavePeakstoLofile1Click", [] { SavePeakstoLofile1Click(); }},
        {"Thinlayermeasurement1Click", [] { Thinlayermeasurement1Click(); }},
        {"ThinLayerSaveParameters1Click", [this] { ThinLayerSaveParameters1Click(OpenLogFile); }},
        {"appendbtnClick", [] { appendbtnClick(); }},
        {"FunctionEntry1Click", [this] { FunctionEntry1Click(m_entries); }},
        {"Calibration1Click", [this] { Calibration1Click(m_entries); }},
        {"Settings2Click", [this] { Settings2Click(m_entries); }},
        {"KR4107LibsEnable1Click", [this] { KR4107LibsEnable1Click(m_entries); }},
        {"StoreToRamMenuClick", [this] { StoreToRamMenuClick(m_entries, this); }},
        {"Display3DGraph1Click", [this] { Display3DGraph1Click(m_entries); }},
        {"VoltageAlarmMenuClick", [this] { VoltageAlarmMenuClick(m_entries); }},
        {"byTrevaloINLINEUVVIS1Click", [this] { byTrevaloINLINEUVVIS1Click(m_entries); }},
        {"DetectorTest1Click", [this] { DetectorTest1Click(m_entries); }},
        {"StraylightTest1Click", [this] { StraylightTest1Click(m_entries); }},
        {"TorvadinInfo1Click", [this] { TorvadinInfo1Click(m_entries); }},
        {"SaveParameters1Click", [this] { SaveParameters1Click(m_entries); }},
        {"AutoSaveParametersClick", [this] { SaveParameters1Click(m_entries); }},
        // published handlers that no control is bound to
        {"LoadIntensityCalibration1Click", [] {}},
        {"SelectOutputParameters1Click", [this] { SelectOutputParameters1Click(m_entries); }},
        {"TimeSeriesMeasurementIrrClick", [this] { TimeSeriesMeasurementIrrClick(m_entries); }},
        {"SelectCalibratedLamp1Click", [this] { SelectCalibratedLamp1Click(m_entries, OpenDialog1); }},
        {"ViewEditLampData1Click", [this] { ViewEditLampData1Click(m_entries); }},
        {"SelectFiberDiameter1Click", [this] { SelectFiberDiameter1Click(m_entries); }},
        {"StartIntensityCalibration1Click", [this] { StartIntensityCalibration1Click(m_entries); }},
        {"ChromaticityDiagram1Click", [this] { ChromaticityDiagram1Click(m_entries); }},
        // lamp-line overlays, function keys, and the forms whose items do nothing
        {"Cal1Click", [this] { ToggleLampOverlay(LampOverlay::Cal, m_entries); }},
        {"Neon1Click", [this] { ToggleLampOverlay(LampOverlay::Neon, m_entries); }},
        {"Zinc1Click", [this] { ToggleLampOverlay(LampOverlay::Zinc, m_entries); }},
        {"Cadmium1Click", [this] { ToggleLampOverlay(LampOverlay::Cadmium, m_entries); }},
        {"ArgonNIR1Click", [this] { ToggleLampOverlay(LampOverlay::ArgonNir, m_entries); }},
        {"DefineFunctionKeys1Click", [] { DefineFunctionKeys1Click(); }},
        {"BaselineCorrection1Click", [] {}},
        {"RamanLaserWavelength1Click", [] {}},
    };
}

void TForm1::installHooks()
{
    m_acquisitionHooks = core::InstallAcquisitionHooks();
    using core::Hooks;
    core::HookRegistration &r = m_hooks;
    r.install(&Hooks::CloseMainWindow, [this] { close(); });
    r.install(&Hooks::grresetbtnClick, [this] { grresetbtnClick(); });
    r.install(&Hooks::ConfigureChart, ConfigureChart);
    r.install(&Hooks::ResetLeftAxis, ResetLeftAxis);
    r.install(&Hooks::ResetCurveFitting, ResetCurveFitting);
    r.install(&Hooks::TakeStatusBarTops, [this] {
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            global.StatusBarTops[ch] = static_cast<int16_t>(StatusBars[ch]->y());
    });
    r.install(&Hooks::SetLeftAxis, SetLeftAxis);
    r.install(&Hooks::BottomAxisScreenPos, BottomAxisScreenPos);
    r.install(&Hooks::EditWavExit, mainwindow::EditWavExit);
    r.install(&Hooks::SetCursorWavelength, [](float wavelength) { SetCursorWavelength(wavelength); });
    r.install(&Hooks::RepaintStatusBar, [this](uint8_t ch) {
        if (ch < StatusBars.size())
            StatusBars[ch]->repaintPanel(SaturationPanel);
    });
    r.install(&Hooks::RefillChannelSeries, [](uint8_t ch) { RefillChannelSeries(ch); });
    r.install(&Hooks::RepaintChart, [this] { Chart1->requestReplot(); });
    // The cursor texts follow the scans at the display's rate, not at the scans' own.
    r.install(&Hooks::UpdateCursorStatus,
              [this] { platform::FrameClock::instance().request(&m_cursorStatus, [] { UpdateCursorStatus(); }); });
    r.install(&Hooks::RestoreMainWindowState, [this] { setWindowState(global.SavedWindowState); });
    r.install(&Hooks::ClearSavedGraphs, ClearSavedGraphs);
    r.install(&Hooks::RecomputeWhiteTile, RecomputeWhiteTile);
    r.install(&Hooks::ShowApplicationDevicesAnew, [this] {
        if (m_entries.history)
            m_entries.history->ShowDevicesAnew();
        if (m_entries.irradiance)
            m_entries.irradiance->ShowDevicesAnew();
        if (m_entries.modes)
            m_entries.modes->ShowDevicesAnew();
        if (m_entries.service)
            m_entries.service->ShowDevicesAnew();
    });
}

// --- binding -------------------------------------------------------------------------------------

void TForm1::applyElement(const QString &name)
{
    const auto it = m_appliers.constFind(name);
    if (it != m_appliers.constEnd())
        (*it)();
}

void TForm1::runHandler(const QString &handler)
{
    const auto it = m_handlers.constFind(handler);
    if (it != m_handlers.constEnd())
        (*it)();
}

void TForm1::menuItemTriggered(const QString &name, const QString &handler)
{
    // The handler decides the check mark; the menu's own toggle is taken back.
    applyElement(name);
    RunCommand([this, handler] { runHandler(handler); });
}

void TForm1::controlClicked(const QString &name, const QString &handler)
{
    core::WindowModel &model = core::MainUi();
    auto *button = qobject_cast<QAbstractButton *>(m_controls.value(name));
    if (button && button->isCheckable()) {
        int group = 0;
        for (const mainwindow::ControlDef &d : mainwindow::ToolBarControls())
            if (d.name == name)
                group = d.radioGroup;
        if (group == 0) {
            model.setChecked(name, button->isChecked());
        } else {
            // A grouped button stays down when clicked again; the others of its group go up.
            for (const mainwindow::ControlDef &d : mainwindow::ToolBarControls())
                if (d.radioGroup == group)
                    model.setChecked(d.name, d.name == name);
            applyElement(name);
        }
    }
    RunCommand([this, handler] { runHandler(handler); });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The window sees every key before its controls: once, where the key arrives first.
        QWidget *first = QApplication::focusWidget();
        if (!first || first->window() != this)
            first = this;
        if (watched == first)
            RunCommand([this, key] { FormKeyDown(VirtualKey(key->key()), key->modifiers()); });
        if (watched == EditIntTime)
            RunCommand([key] { core::EditIntTimeKeyDown(key->key()); });
        else if (watched == editAverage)
            RunCommand([key] { core::editAverageKeyDown(key->key()); });
        else if (watched == EditWav && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            RunCommand([this] { EditWavKeyPress(QChar(13)); });
    } else if (type == QEvent::FocusOut) {
        // An edit is left for another control, not when another window or a popup takes the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (left && (watched == EditIntTime || watched == editAverage || watched == EditWav))
            RunCommand([this, name = watched->objectName()] { runHandler(name + QStringLiteral("Exit")); });
    } else if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const Qt::KeyboardModifiers shift = static_cast<QMouseEvent *>(event)->modifiers();
        const QString name = watched->objectName();
        if (watched == m_controls.value(ui::crdleft))
            RunCommand([this, shift] { crdleftMouseDown(shift); });
        else if (watched == m_controls.value(ui::crleft))
            RunCommand([this, shift] { crleftMouseDown(shift); });
        else if (watched == m_controls.value(ui::crright))
            RunCommand([this, shift] { crrightMouseDown(shift); });
        else if (watched == m_controls.value(ui::crdright))
            RunCommand([this, shift] { crdrightMouseDown(shift); });
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- chart ---------------------------------------------------------------------------------------

void TForm1::Chart1Zoom()
{
    mainwindow::MainChartZoom();
}

void TForm1::Chart1Scroll()
{
    Chart1Zoom();
}

void TForm1::Chart1UndoZoom()
{
    mainwindow::MainChartUndoZoom();
}

void TForm1::grresetbtnClick()
{
    // The chart reports the undone zoom to Chart1UndoZoom.
    Chart1->undoZoom();
}

void TForm1::WavelengthCalibrationCoefficients1Click()
{
    if (!core::RunWLForm())
        return;
    Chart1UndoZoom();
    core::ConfigureMainWindow(false);
}

void TForm1::GraphicReset1Click()
{
    grresetbtnClick();
}

void TForm1::AutoscaleYaxis1Click()
{
    double maximum = 0;
    mainwindow::AutoscaleMaximum(maximum);
    mainwindow::RedrawLampOverlays(m_entries);
    mainwindow::ApplyAutoscale(maximum);
}

void TForm1::autoscaleYbtnClick()
{
    AutoscaleYaxis1Click();
}

void TForm1::ChangeGraphScale1Click()
{
    ShowGraphScale();
}

void TForm1::ChangeScaleBtnClick()
{
    ShowGraphScale();
}

void TForm1::PrefsBtnClick()
{
    mainwindow::GotoPresetScale();
}

void TForm1::InvertXAxis1Click()
{
    mainwindow::ToggleInvertedXAxis();
}

void TForm1::LogaritmicScaleYaxis1Click()
{
    mainwindow::ToggleLogarithmicYAxis();
}

void TForm1::EnableGrid1Click()
{
    mainwindow::ToggleGrid();
}

void TForm1::ProgressBarEnable1Click()
{
    const QString &item = ui::ProgressBarEnable1;
    core::MainUi().setChecked(item, !core::MainUi().checked(item));
}

void TForm1::btnBackgroundClick()
{
    mainwindow::SaveBackground();
}

void TForm1::PCS1Click()
{
    btnBackgroundClick();
}

void TForm1::UnselectPCScurve1Click()
{
    mainwindow::UnselectPcsCurves();
}

void TForm1::MeasureDensity1Click()
{
    MeasureDensity();
}

void TForm1::Help1Click()
{
    platform::OpenDocument(HelpFilePath());
}

void TForm1::VBScriptHelpClick()
{
    platform::OpenDocument(VBScriptHelpFilePath());
}

// --- cursor --------------------------------------------------------------------------------------

void TForm1::Chart1AfterDraw(QPainter *painter)
{
    // Nothing is drawn over the chart while a time series runs.
    if (!global.TimeSeriesIdle)
        return;
    mainwindow::DrawFwhmMarks(*painter);
    mainwindow::DrawIntegralRanges(*painter);
    mainwindow::DrawThinLayer(*painter);
    if (LADForm && LADForm->isVisible())
        LADForm->UpdatePeakTracer();
    mainwindow::SetCursorWavelength(global.CursorWavelength);
    DrawChartCursor(painter);
}

void TForm1::DrawChartCursor(QPainter *painter)
{
    if (!mainwindow::CursorOn())
        return;
    const QRect area = Chart1->plotArea();
    painter->setPen(QPen(mainwindow::CursorLineColor(Chart1->backColor()), 1, Qt::SolidLine));
    painter->drawLine(global.CursorX, area.top(), global.CursorX, area.bottom());
    mainwindow::CursorLineDrawn();
}

void TForm1::EditWavExit()
{
    mainwindow::EditWavExit();
}

void TForm1::EditWavKeyPress(QChar key)
{
    if (key == QChar(13))
        EditWavExit();
}

void TForm1::cronoffbtnClick()
{
    mainwindow::CursorButtonClicked();
}

void TForm1::Chart1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos)
{
    // With a modifier the press belongs to the peak cursor, not to zoom or scroll.
    if (shift & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier)) {
        Chart1->cancelMouse();
        RunCommand([pos, shift] { mainwindow::PeakCursorClick(pos.x(), shift); });
        return;
    }
    if (button == Qt::LeftButton && mainwindow::GrabCursor(pos.x()))
        Chart1->cancelMouse();
}

void TForm1::Chart1MouseMove(Qt::KeyboardModifiers shift, QPoint pos)
{
    if (mainwindow::DragCursor(pos))
        return;
    if (mainwindow::OverCursorLine(pos.x()))
        Chart1->setCursor(Qt::SplitHCursor);
    else
        Chart1MouseMovesOverSeries(shift, pos);
}

void TForm1::Chart1MouseMovesOverSeries(Qt::KeyboardModifiers, QPoint pos)
{
    Chart1->setCursor(Qt::ArrowCursor);
    const int hit = mainwindow::SeriesUnderMouse(pos);
    if (hit < 0)
        return;
    Chart1->setCursor(Qt::PointingHandCursor);
    const QString title = Chart1->series(hit).title();
    Chart1->setToolTip(title);
    QToolTip::showText(Chart1->mapToGlobal(pos), title, Chart1);
    HintTimer->setEnabled(true);
}

// --- curves, legend and saved graphs -------------------------------------------------------------

void TForm1::Chart1ClickSeries(platform::ChartSeries *series, int, Qt::MouseButton button, Qt::KeyboardModifiers,
                               QPoint pos)
{
    if (!series || !mainwindow::PrepareSeriesPopup(series->index(), button))
        return;
    // The right button opens the popup instead of scrolling.
    Chart1->cancelMouse();
    PopupMenu1->popup(Chart1->mapToGlobal(pos));
}

void TForm1::Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint)
{
    if (button == Qt::RightButton)
        mainwindow::AddSavedGraphFiles(OpenGraphicFile);
}

void TForm1::DisplaySavedGraph1Click()
{
    mainwindow::DisplaySavedGraph(OpenGraphicFile);
}

void TForm1::mDeActivateClick()
{
    mainwindow::DeActivateClickedCurve();
}

void TForm1::mChangeColorClick()
{
    // A channel's status bar is drawn in its curve's colour.
    if (mainwindow::EditClickedCurveLine())
        for (TChannelStatusBar *bar : StatusBars)
            bar->update();
}

void TForm1::SaveSpectrum1Click()
{
    mainwindow::SaveSpectrumOrEditComment();
}

void TForm1::ShowInfo1Click()
{
    mainwindow::ShowSavedGraphInfo();
}

void TForm1::Chart1MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    mainwindow::ReleaseCursor();
}

void TForm1::crdleftMouseDown(Qt::KeyboardModifiers shift)
{
    mainwindow::StepCursor(mainwindow::CursorStep::BigLeft, shift & Qt::ControlModifier);
}

void TForm1::crleftMouseDown(Qt::KeyboardModifiers shift)
{
    mainwindow::StepCursor(mainwindow::CursorStep::SmallLeft, shift & Qt::ControlModifier);
}

void TForm1::crrightMouseDown(Qt::KeyboardModifiers shift)
{
    mainwindow::StepCursor(mainwindow::CursorStep::SmallRight, shift & Qt::ControlModifier);
}

void TForm1::crdrightMouseDown(Qt::KeyboardModifiers shift)
{
    mainwindow::StepCursor(mainwindow::CursorStep::BigRight, shift & Qt::ControlModifier);
}

void TForm1::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    mainwindow::FunctionKeyDown(key, shift & Qt::ShiftModifier);
    if (key == 37 && mainwindow::CursorOn())
        mainwindow::StepCursor(mainwindow::CursorStep::SmallLeft, false);
    if (key == 39 && mainwindow::CursorOn())
        mainwindow::StepCursor(mainwindow::CursorStep::SmallRight, false);
}

// --- window --------------------------------------------------------------------------------------

bool TForm1::event(QEvent *e)
{
    if (const auto *m = platform::AsWindowMessage(e)) {
        switch (m->message) {
        case platform::WM_CLOSE:
            close();
            break;
        case platform::WM_DEVICECHANGE:
            core::OnDeviceChange(m->wParam, m->lParam);
            break;
        case platform::WM_SCANREADY:
            core::OnScanReady(m->wParam, m->lParam, m->number);
            break;
        case platform::WM_PROGRESSSTART:
            core::OnProgressStart();
            break;
        default:
            break;
        }
        return true;
    }
    return QMainWindow::event(e);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        // A device change under way is finished first; it closes the window again when done.
        if (!core::DevicesMayClose()) {
            event->ignore();
            return;
        }
        m_closed = true;
        // The runs under way end as their own end ends them: a time series, running or paused,
        // as its Exit; an autosave as its Abort; a measurement as its Stop. Its windows are then
        // left with nothing to refuse the program's end.
        platform::RunHandler([] {
            if (!global.TimeSeriesIdle)
                core::CallHook(core::hooks.StopTimeSeries);
            if (global.AutoSaveRunning)
                core::AbortAutoSave();
            if (core::StartStopShowsStop())
                core::StartStopbuttonClick(false);
        });
        // The other windows close before the devices' settings are kept: one that measures with
        // settings of its own (a store-to-RAM recording) gives them back. A window shown beside
        // a form is the form's to close.
        for (QWidget *shown : QApplication::topLevelWidgets())
            if (shown != this && !shown->parentWidget() && shown->isVisible())
                platform::RunHandler([window = QPointer<QWidget>(shown)] {
                    if (window)
                        window->close();
                });
        platform::RunHandler([] { core::CloseDevices(); });
    }
    QMainWindow::closeEvent(event);
    emit windowClosed();
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    core::MainUi().setWindowWidth(width());
}

} // namespace mainwindow
