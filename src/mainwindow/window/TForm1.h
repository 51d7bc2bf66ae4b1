#pragma once
// The main window: menus, tool bar, data panel, main chart and the channels' status bars. Every
// menu item, button, edit and status bar is bound to the window model (core::MainUi()) under its
// component name: the core sets the window's state there, and a user's toggle goes back there.
// The chart's logic is in mainchart and mainchartcursor; the handlers here are wiring.
#include "mainwindow/applicationentries.h"
#include "mainwindow/filedialogdef.h"
#include "state/hooks.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPainter;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace core {
class TWelcomeF;
}

namespace platform {
class Chart;
class ChartSeries;
class TickTimer;
} // namespace platform

namespace mainwindow {

class TChannelStatusBar;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // True once the window has been closed (also while the other forms are still being created).
    bool closed() const { return m_closed; }

    // Components by name: menu items (main menu and chart popup), tool bar and data panel controls.
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    QWidget *control(const QString &name) const { return m_controls.value(name); }
    // Runs the click handler of that name as the menu item or button would.
    void runHandler(const QString &handler);
    // Handlers of the menu and tool bar that run a command (the others do nothing yet).
    QStringList connectedHandlers() const { return m_handlers.keys(); }
    // The applications' entries: each application sets its own when it starts.
    ApplicationEntries &entries() { return m_entries; }

    QToolBar *ToolBar1 = nullptr;
    QWidget *Datacolpanel = nullptr;
    platform::Chart *Chart1 = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QToolButton *StartStopbutton = nullptr;
    QLineEdit *EditIntTime = nullptr;
    QLineEdit *editAverage = nullptr;
    QLineEdit *EditWav = nullptr;
    // StatusBarMaster, StatusBarSlave1 .. StatusBarSlave7
    std::array<TChannelStatusBar *, 8> StatusBars{};
    platform::TickTimer *HCFonTTLtimer = nullptr;
    platform::TickTimer *PWMTimer = nullptr;

    FileDialogDef NewExperimentDialog;
    FileDialogDef LoadExperimentDialog;
    FileDialogDef OpenGraphicFile;
    FileDialogDef ConvertGraphicFile;
    FileDialogDef DisplayHistory;
    FileDialogDef OpenLogFile;
    FileDialogDef OpenDialog1;
    FileDialogDef SaveDialog1;

    // Chart: zoom, scroll and undo zoom, and the commands on its axes.
    void Chart1Zoom();
    void Chart1Scroll();
    void Chart1UndoZoom();
    void grresetbtnClick();
    void GraphicReset1Click();
    // The wavelength calibration dialog; after OK the zoom is undone and the window reconfigured,
    // which computes every pixel's wavelength anew.
    void WavelengthCalibrationCoefficients1Click();
    void AutoscaleYaxis1Click();
    void autoscaleYbtnClick();
    void ChangeGraphScale1Click();
    void ChangeScaleBtnClick();
    void PrefsBtnClick();
    void InvertXAxis1Click();
    void LogaritmicScaleYaxis1Click();
    void EnableGrid1Click();
    void ProgressBarEnable1Click();
    void btnBackgroundClick();
    void PCS1Click();
    void UnselectPCScurve1Click();
    void MeasureDensity1Click();
    void Help1Click();
    void VBScriptHelpClick();

    // Cursor.
    void Chart1AfterDraw(QPainter *painter);
    void DrawChartCursor(QPainter *painter);
    void EditWavExit();
    void EditWavKeyPress(QChar key);
    void cronoffbtnClick();
    void Chart1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void Chart1MouseMove(Qt::KeyboardModifiers shift, QPoint pos);
    void Chart1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // Curves, legend and saved graphs.
    void Chart1ClickSeries(platform::ChartSeries *series, int valueIndex, Qt::MouseButton button,
                           Qt::KeyboardModifiers shift, QPoint pos);
    void Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void Chart1MouseMovesOverSeries(Qt::KeyboardModifiers shift, QPoint pos);
    void DisplaySavedGraph1Click();
    void mDeActivateClick();
    void mChangeColorClick();
    void SaveSpectrum1Click();
    void ShowInfo1Click();
    // Hides the curve's hint, 500 ms after it was shown.
    platform::TickTimer *HintTimer = nullptr;
    void crdleftMouseDown(Qt::KeyboardModifiers shift);
    void crleftMouseDown(Qt::KeyboardModifiers shift);
    void crrightMouseDown(Qt::KeyboardModifiers shift);
    void crdrightMouseDown(Qt::KeyboardModifiers shift);
    // Keys the window sees before its controls: key is the virtual-key code (37 left, 39 right,
    // 112 .. 123 F1 .. F12).
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);

signals:
    void windowClosed();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void buildMenus();
    void buildToolBar();
    void buildDataPanel();
    void buildClientArea();
    void connectHandlers();
    void installHooks();
    core::HookRegistration m_acquisitionHooks;
    core::HookRegistration m_hooks;
    QObject m_cursorStatus;  // keys the cursor texts' frame
    void applyElement(const QString &name);
    void menuItemTriggered(const QString &name, const QString &handler);
    void controlClicked(const QString &name, const QString &handler);

    QPointer<core::TWelcomeF> m_splash;
    bool m_closed = false;
    QHash<QString, QAction *> m_menuItems;
    QHash<QString, QWidget *> m_controls;
    QHash<QString, QAction *> m_toolBarActions;   // visibility of the tool bar's widgets
    QHash<QString, std::function<void()>> m_appliers;
    QHash<QString, std::function<void()>> m_handlers;
    ApplicationEntries m_entries;
    bool m_hiddenByModel = false;
};

extern TForm1 *Form1;

} // namespace mainwindow
