#pragma once
// The controls both series windows (store to RAM, the 3D display of saved graphs) share, wired to
// the window's handlers of the same names.
#include "modes/seriesview.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace modes {

template <typename Form>
void ConnectSeriesControls(Form *form)
{
    auto run = [](auto handler) { return [handler] { platform::RunHandler(handler); }; };
    QObject::connect(form->ZoomBtn, &QPushButton::clicked, form, run([form] { form->ZoomBtnClick(); }));
    QObject::connect(form->UnzoomBtn, &QPushButton::clicked, form, run([form] { form->UnzoomBtnClick(); }));
    QObject::connect(form->SwapBox, &QCheckBox::clicked, form, run([form] { form->SwapBoxClick(); }));
    QObject::connect(form->FullYBox, &QCheckBox::clicked, form, run([form] { form->FullYBoxClick(); }));
    QObject::connect(form->InvertDepthBox, &QCheckBox::clicked, form,
                     run([form] { form->InvertDepthBoxClick(); }));
    QObject::connect(form->InvertXBox, &QCheckBox::clicked, form, run([form] { form->InvertXBoxClick(); }));
    QObject::connect(form->In3D1, &QCheckBox::clicked, form, run([form] { form->In3D1Click(); }));
    QObject::connect(form->In3D2, &QCheckBox::clicked, form, run([form] { form->In3D1Click(); }));
    QObject::connect(form->Chart_2D1, &platform::Chart::zoomed, form, run([form] { form->Chart_2D1Zoom(); }));
    QObject::connect(form->Chart_2D1, &platform::Chart::undoZoomed, form,
                     run([form] { form->Chart_2D1UndoZoom(); }));
    QObject::connect(form->Chart_2D2, &platform::Chart::zoomed, form, run([form] { form->Chart_2D2Zoom(); }));
    QObject::connect(form->Chart_2D2, &platform::Chart::undoZoomed, form,
                     run([form] { form->Chart_2D2UndoZoom(); }));
    QObject::connect(form->ScrollBar1, &QScrollBar::actionTriggered, form, [form](int action) {
        platform::RunHandler(
            [&] { form->ScrollBar1Scroll(ScrollCodeOf(action), form->ScrollBar1->sliderPosition()); });
    });
    QObject::connect(form->ScrollBar2, &QScrollBar::actionTriggered, form, [form](int action) {
        platform::RunHandler(
            [&] { form->ScrollBar2Scroll(ScrollCodeOf(action), form->ScrollBar2->sliderPosition()); });
    });
    QObject::connect(form->Chart_3D, &platform::SurfaceChart::afterDraw, form,
                     [form](QPainter *p) { form->Chart_3DAfterDraw(p); });
}

} // namespace modes
