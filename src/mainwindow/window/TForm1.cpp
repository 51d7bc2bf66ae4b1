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
    connect(PWMTimer, &platform::TickTimer::timeout, this, [] { platform::RunHandler(core::PWMTimerTimer); });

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
    platform::RunHandler([this, handler] { runHandler(handler); });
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
    platform::RunHandler([this, handler] { runHandler(handler); });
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
            platform::RunHandler([this, key] { FormKeyDown(VirtualKey(key->key()), key->modifiers()); });
        if (watched == EditIntTime)
            platform::RunHandler([key] { core::EditIntTimeKeyDown(key->key()); });
        else if (watched == editAverage)
            platform::RunHandler([key] { core::editAverageKeyDown(key->key()); });
        else if (watched == EditWav && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
            platform::RunHandler([this] { EditWavKeyPress(QChar(13)); });
    } else if (type == QEvent::FocusOut) {
        // An edit is left for another control, not when another window or a popup takes the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (left && (watched == EditIntTime || watched == editAverage || watched == EditWav))
            platform::RunHandler([this, name = watched->objectName()] { runHandler(name + QStringLiteral("Exit")); });
    } else if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const Qt::KeyboardModifiers shift = static_cast<QMouseEvent *>(event)->modifiers();
        const QString name = watched->objectName();
        if (watched == m_controls.value(ui::crdleft))
            platform::RunHandler([this, shift] { crdleftMouseDown(shift); });
        else if (watched == m_controls.value(ui::crleft))
            platform::RunHandler([this, shift] { crleftMouseDown(shift); });
        else if (watched == m_controls.value(ui::crright))
            platform::RunHandler([this, shift] { crrightMouseDown(shift); });
        else if (watched == m_controls.value(ui::crdright))
            platform::RunHandler([this, shift] { crdrightMouseDown(shift); });
    }
    return QMainWindow::eventFilter(watched, event);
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
