// The main window's chart commands: scales and zoom, the cursor, the curves, the legend and the saved graphs.
#include "mainwindow/window/TForm1.h"

#include "core/device/TWLForm.h"
#include "core/device/windowconfig.h"
#include "mainwindow/chart/chartoverlays.h"
#include "mainwindow/chart/chartpopup.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/peakcursor.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/mainwindowlogic.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/TVScaleXY.h"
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

using core::global;

// --- chart ---------------------------------------------------------------------------------------

void TForm1::Chart1Zoom()
{
    // Zooming is handled entirely by the main chart's zoom logic.
    mainwindow::MainChartZoom();
}

void TForm1::Chart1Scroll()
{
    // Scrolling changes the visible range just as zooming does, so it runs the same update.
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
    // If the calibration form returns false, nothing changes. Otherwise the zoom is undone and the
    // main window is reconfigured with false.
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
    // AutoscaleMaximum fills maximum through the reference. Lamp overlays are redrawn before the
    // new maximum is applied to the axis.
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
    // Only the model's check mark is flipped; whatever uses the progress bar setting reads that
    // mark.
    const QString &item = ui::ProgressBarEnable1;
    core::MainUi().setChecked(item, !core::MainUi().checked(item));
}

void TForm1::btnBackgroundClick()
{
    mainwindow::SaveBackground();
}

void TForm1::PCS1Click()
{
    // PCS1Click saves the background the same way btnBackgroundClick does.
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
    // The peak tracer is refreshed on each redraw, but only while its form is shown.
    if (LADForm && LADForm->isVisible())
        LADForm->UpdatePeakTracer();
    // The cursor wavelength is applied again after each redraw, and the cursor line is drawn last
    // so it lies over the overlays.
    mainwindow::SetCursorWavelength(global.CursorWavelength);
    DrawChartCursor(painter);
}

void TForm1::DrawChartCursor(QPainter *painter)
{
    if (!mainwindow::CursorOn())
        return;
    const QRect area = Chart1->plotArea();
    painter->setPen(QPen(mainwindow::CursorLineColor(Chart1->backColor()), 1, Qt::SolidLine));
    // A 1-pixel vertical line at global.CursorX spans the plot area. Its colour is chosen against
    // the chart's background colour.
    painter->drawLine(global.CursorX, area.top(), global.CursorX, area.bottom());
    mainwindow::CursorLineDrawn();
}

void TForm1::EditWavExit()
{
    mainwindow::EditWavExit();
}

void TForm1::EditWavKeyPress(QChar key)
{
    // QChar(13) is carriage return, so Enter commits the typed wavelength.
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
        // cancelMouse keeps the chart from starting a zoom or scroll. The peak cursor click then
        // runs through RunHandler with the x position and the modifiers.
        platform::RunHandler([pos, shift] { mainwindow::PeakCursorClick(pos.x(), shift); });
        return;
    }
    // A plain left press that grabs the cursor line also cancels the chart's mouse handling, so
    // the drag moves the cursor instead of zooming.
    if (button == Qt::LeftButton && mainwindow::GrabCursor(pos.x()))
        Chart1->cancelMouse();
}

void TForm1::Chart1MouseMove(Qt::KeyboardModifiers shift, QPoint pos)
{
    // While the cursor is being dragged, the move is used for that and nothing else.
    if (mainwindow::DragCursor(pos))
        return;
    if (mainwindow::OverCursorLine(pos.x()))
        Chart1->setCursor(Qt::SplitHCursor);
    else
        Chart1MouseMovesOverSeries(shift, pos);
}

void TForm1::Chart1MouseMovesOverSeries(Qt::KeyboardModifiers, QPoint pos)
{
    // The arrow cursor is set first, so moving off a series restores it. A hit below 0 means no
    // series is under the mouse.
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
    // A null series, or a popup that PrepareSeriesPopup declines, leaves the click to the chart.
    if (!series || !mainwindow::PrepareSeriesPopup(series->index(), button))
        return;
    // The right button opens the popup instead of scrolling.
    Chart1->cancelMouse();
    PopupMenu1->popup(Chart1->mapToGlobal(pos));
}

void TForm1::Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint)
{
    // Only a right click on the legend adds saved graph files. Other buttons do nothing.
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
    // The Control modifier reaches StepCursor as a bool. All four step buttons pass it the same
    // way.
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
    // Every key is offered to the function keys first, with Shift passed as a bool.
    mainwindow::FunctionKeyDown(key, shift & Qt::ShiftModifier);
    // Key codes 37 and 39 step the cursor a small step left and right, but only while the cursor
    // is on.
    if (key == 37 && mainwindow::CursorOn())
        mainwindow::StepCursor(mainwindow::CursorStep::SmallLeft, false);
    if (key == 39 && mainwindow::CursorOn())
        mainwindow::StepCursor(mainwindow::CursorStep::SmallRight, false);
}

} // namespace mainwindow
