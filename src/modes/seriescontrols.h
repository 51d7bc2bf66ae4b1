/*
 * Gives both series windows one set of control handlers and one wiring of their signals.
 * SeriesHandlers is mixed into the window class Form and reaches the window through a static cast.
 * Most handlers first push the user's input into the form's SeriesView and then call the form's
 * apply(). ConnectSeriesControls connects each control's signal to the matching handler, wrapping
 * every one but the surface's after-draw in platform::RunHandler.
 */
#pragma once
// The controls both series windows (store to RAM, the 3D display of saved graphs) share: their
// handlers and their wiring.
#include "modes/seriesview.h"
#include "modes/serieswidgets.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace modes {

// The handlers of the shared controls, alike in both windows. Form has the controls and gives
// the handlers its m_view, widgets(), apply() and ZoomBtnClick().
template <typename Form>
class SeriesHandlers {
public:
    // A scroll action moves the shown scan in the view first, and only then does apply() run on
    // the form.
    void ScrollBar1Scroll(ScrollCode code, int trackPosition)
    {
        view().scrollScan(code, trackPosition);
        form().apply();
    }
    void ScrollBar2Scroll(ScrollCode code, int trackPosition)
    {
        view().scrollPixel(code, trackPosition);
        form().apply();
    }
    void Chart_2D1Zoom()
    {
        // The axes are taken first, so the view holds both charts' current ranges; spectrumZoomed
        // reads the trace's bottom axis for its scans.
        takeChartAxes();
        view().spectrumZoomed(RangeOf(form().Chart_2D1->bottomAxis()), RangeOf(form().Chart_2D1->leftAxis()));
        form().apply();
    }
    void Chart_2D1UndoZoom()
    {
        takeChartAxes();
        view().spectrumUndoZoom();
        form().apply();
    }
    void Chart_2D2Zoom()
    {
        takeChartAxes();
        view().traceZoomed(RangeOf(form().Chart_2D2->bottomAxis()), RangeOf(form().Chart_2D2->leftAxis()));
        form().apply();
    }
    void Chart_2D2UndoZoom()
    {
        takeChartAxes();
        view().traceUndoZoom();
        form().apply();
    }
    void UnzoomBtnClick()
    {
        takeChartAxes();
        // Unzoom reads the transpose and autoscale boxes before resetting, so the redrawn surface
        // follows their current state.
        view().setTransposed(form().SwapBox->isChecked());
        view().setAutoscale(form().FullYBox->isChecked());
        view().unzoom();
        form().apply();
    }
    // Toggling either box re-runs the form's own ZoomBtnClick rather than a handler of this class.
    void SwapBoxClick() { form().ZoomBtnClick(); }
    void FullYBoxClick() { form().ZoomBtnClick(); }
    // Inverting an axis acts on the surface chart alone; neither the view nor apply() is involved.
    void InvertDepthBoxClick() { form().Chart_3D->depthAxis().setInverted(form().InvertDepthBox->isChecked()); }
    void InvertXBoxClick() { form().Chart_3D->bottomAxis().setInverted(form().InvertXBox->isChecked()); }
    // This serves both 3D boxes. Each click sets both overlays from the two boxes' states, which
    // is why In3D2 is wired here too.
    void In3D1Click()
    {
        view().setSpectrumOverlay(form().In3D1->isChecked());
        view().setTraceOverlay(form().In3D2->isChecked());
        form().apply();
    }
    void Chart_3DAfterDraw(QPainter *painter) { DrawSeriesOverlay(view(), form().Chart_3D, painter); }

protected:
    // The 2D charts' axes as the user left them, into the view.
    void takeChartAxes() { TakeSeriesChartAxes(view(), form().widgets()); }

private:
    // Form must derive from SeriesHandlers<Form> for this cast to be valid.
    Form &form() { return static_cast<Form &>(*this); }
    SeriesView &view() { return form().m_view; }
};

// Wires the shared controls to the window's handlers.
template <typename Form>
void ConnectSeriesControls(Form *form)
{
    // Wraps a handler so that platform::RunHandler calls it when the signal fires. The handler is
    // copied into the slot.
    auto run = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    QObject::connect(form->ZoomBtn, &QPushButton::clicked, form, run([form] { form->ZoomBtnClick(); }));
    QObject::connect(form->UnzoomBtn, &QPushButton::clicked, form, run([form] { form->UnzoomBtnClick(); }));
    QObject::connect(form->SwapBox, &QCheckBox::clicked, form, run([form] { form->SwapBoxClick(); }));
    QObject::connect(form->FullYBox, &QCheckBox::clicked, form, run([form] { form->FullYBoxClick(); }));
    QObject::connect(form->InvertDepthBox, &QCheckBox::clicked, form,
                     run([form] { form->InvertDepthBoxClick(); }));
    QObject::connect(form->InvertXBox, &QCheckBox::clicked, form, run([form] { form->InvertXBoxClick(); }));
    QObject::connect(form->In3D1, &QCheckBox::clicked, form, run([form] { form->In3D1Click(); }));
    // In3D2 shares In3D1Click, which reads both boxes.
    QObject::connect(form->In3D2, &QCheckBox::clicked, form, run([form] { form->In3D1Click(); }));
    QObject::connect(form->Chart_2D1, &platform::Chart::zoomed, form, run([form] { form->Chart_2D1Zoom(); }));
    QObject::connect(form->Chart_2D1, &platform::Chart::undoZoomed, form,
                     run([form] { form->Chart_2D1UndoZoom(); }));
    QObject::connect(form->Chart_2D2, &platform::Chart::zoomed, form, run([form] { form->Chart_2D2Zoom(); }));
    QObject::connect(form->Chart_2D2, &platform::Chart::undoZoomed, form,
                     run([form] { form->Chart_2D2UndoZoom(); }));
    // Qt emits actionTriggered after sliderPosition has moved for the action but before the value
    // is set. A drag therefore passes the new place as the track position.
    QObject::connect(form->ScrollBar1, &QScrollBar::actionTriggered, form, [form](int action) {
        platform::RunHandler(
            [&] { form->ScrollBar1Scroll(ScrollCodeOf(action), form->ScrollBar1->sliderPosition()); });
    });
    QObject::connect(form->ScrollBar2, &QScrollBar::actionTriggered, form, [form](int action) {
        platform::RunHandler(
            [&] { form->ScrollBar2Scroll(ScrollCodeOf(action), form->ScrollBar2->sliderPosition()); });
    });
    // The after-draw painter goes straight to the handler, without RunHandler.
    QObject::connect(form->Chart_3D, &platform::SurfaceChart::afterDraw, form,
                     [form](QPainter *p) { form->Chart_3DAfterDraw(p); });
}

} // namespace modes
