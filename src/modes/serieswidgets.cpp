/*
 * Binds a SeriesView to the Qt widgets of a window, in both directions. The makers build the
 * charts, bars, edits and groups that a window lays out. TypedRanges and TakeSeriesChartAxes carry
 * what the user typed or scrolled into the view, and ApplySeriesView drains the view's change bits
 * and pushes only the flagged parts into the widgets. TellRefusedRanges runs once the edits show
 * the ranges in use, so each refused edit is told the text it held. All state stays in the view;
 * these functions keep none of their own.
 */
#include "modes/serieswidgets.h"

#include "core/settings/typedfields.h"

#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/dialogs.h"
#include "state/kit/numtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace modes {

namespace {

// Signals are blocked so that a bar moved here does not reach the window's scroll handlers and
// come back into the view as a user scroll. Both the value and the slider position are set, so the
// thumb matches the view whether or not tracking is on.
void setBar(QScrollBar *bar, const SeriesView::ScrollBar &state)
{
    const QSignalBlocker block(bar);
    bar->setRange(state.min, state.max);
    bar->setValue(state.position);
    bar->setSliderPosition(state.position);
    bar->setVisible(state.visible);
}

} // namespace

SeriesView::RangeTexts TypedRanges(const SeriesWidgets &w)
{
    return {w.EdtLowWav->text(), w.EdtUpWav->text(), w.EdtLowTime->text(),
            w.EdtUpTime->text(), w.EdtLowCount->text(), w.EdtUpCount->text()};
}

// Walks bits 0 to 5, so the two arrays must stay in RangeEdit bit order. For example, refused =
// UpWavEdit (bit 1) tells only EdtUpWav, with typed.upWav and brokenRule(UpWavEdit).
void TellRefusedRanges(const SeriesView &view, unsigned refused, const SeriesView::RangeTexts &typed,
                       const SeriesWidgets &w)
{
    // In the order of the RangeEdit bits.
    QLineEdit *const edits[] = {w.EdtLowWav, w.EdtUpWav, w.EdtLowTime, w.EdtUpTime, w.EdtLowCount, w.EdtUpCount};
    const QString *const texts[] = {&typed.lowWav, &typed.upWav,    &typed.lowTime,
                                    &typed.upTime, &typed.lowCount, &typed.upCount};
    for (unsigned i = 0; i < 6; ++i)
        if (refused & (1u << i))
            core::RefuseTyped(edits[i], *texts[i], view.brokenRule(SeriesView::RangeEdit(1u << i)));
}

ViewRange RangeOf(const platform::ChartAxis &axis)
{
    return {axis.minimum(), axis.maximum()};
}

// Both charts' axes are passed as they stand; the view takes them without applying zoom rules.
void TakeSeriesChartAxes(SeriesView &view, const SeriesWidgets &w)
{
    view.setSpectrumAxes(RangeOf(w.Chart_2D1->bottomAxis()), RangeOf(w.Chart_2D1->leftAxis()));
    view.setTraceAxes(RangeOf(w.Chart_2D2->bottomAxis()), RangeOf(w.Chart_2D2->leftAxis()));
}

void ShowSeriesRanges(const SeriesView &view, const SeriesWidgets &w)
{
    const SeriesView::RangeTexts &t = view.rangeTexts();
    w.EdtLowWav->setText(t.lowWav);
    w.EdtUpWav->setText(t.upWav);
    w.EdtLowTime->setText(t.lowTime);
    w.EdtUpTime->setText(t.upTime);
    w.EdtLowCount->setText(t.lowCount);
    w.EdtUpCount->setText(t.upCount);
}

// takeChanges clears the view's bits, so each change reaches the widgets once, and a second call
// right after finds nothing to do.
unsigned ApplySeriesView(SeriesView &view, const SeriesWidgets &w)
{
    const unsigned changes = view.takeChanges();
    if (changes & SeriesView::SpectrumChanged) {
        const SeriesView::Curve &c = view.spectrum().curve;
        w.FastLineSeries1->setData(c.x, c.y);
        w.EdtMeasNum->setText(view.measNumText());
        w.EdtDeltaTime->setText(view.scanCoordinateText());
    }
    if (changes & SeriesView::TraceChanged) {
        const SeriesView::Curve &c = view.trace().curve;
        w.FastLineSeries2->setData(c.x, c.y);
        w.Chart_2D2->bottomAxis().setTitle(view.trace().bottomTitle);
        w.edtpixel->setText(view.pixelText());
        w.edtwavelength->setText(view.wavelengthText());
    }
    if (changes & SeriesView::SpectrumAxesChanged) {
        w.Chart_2D1->bottomAxis().setMinMax(view.spectrum().bottom.min, view.spectrum().bottom.max);
        w.Chart_2D1->leftAxis().setMinMax(view.spectrum().left.min, view.spectrum().left.max);
    }
    if (changes & SeriesView::TraceAxesChanged) {
        w.Chart_2D2->bottomAxis().setMinMax(view.trace().bottom.min, view.trace().bottom.max);
        w.Chart_2D2->leftAxis().setMinMax(view.trace().left.min, view.trace().left.max);
    }
    if (changes & SeriesView::SurfaceChanged) {
        const SeriesView::SurfaceView &s = view.surface();
        w.Series1->setPoints(s.points);
        w.Chart_3D->bottomAxis().setMinMax(s.bottom.min, s.bottom.max);
        w.Chart_3D->bottomAxis().setTitle(s.bottomTitle);
        w.Chart_3D->depthAxis().setMinMax(s.depth.min, s.depth.max);
        w.Chart_3D->depthAxis().setTitle(s.depthTitle);
        w.Chart_3D->leftAxis().setMinMax(s.left.min, s.left.max);
        // A surface change rewrites the range edits as well, which replaces any text typed but not
        // yet applied.
        ShowSeriesRanges(view, w);
    }
    if (changes & SeriesView::ScrollBarsChanged) {
        setBar(w.ScrollBar1, view.scanBar());
        setBar(w.ScrollBar2, view.pixelBar());
    }
    // The overlay lines are not chart data, so only a replot is requested; the lines themselves
    // are drawn from the view by DrawSeriesOverlay.
    if (changes & SeriesView::OverlayChanged)
        w.Chart_3D->requestReplot();
    return changes;
}

// Draws nothing until a series is expected. Each point maps x through the bottom axis, y through
// the left axis and z through the depth axis, then into 3D screen space. The trace is drawn first,
// so the spectrum lies on top where the two cross. An overlay whose box is off is empty and gives
// an empty polyline.
void DrawSeriesOverlay(const SeriesView &view, platform::SurfaceChart *chart, QPainter *painter)
{
    if (!view.loaded())
        return;
    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine));
    auto draw = [&](const std::vector<platform::SurfacePoint> &line) {
        QPolygonF screen;
        for (const platform::SurfacePoint &p : line) {
            double y = chart->leftAxis().calcPositionF(p.y);
            // Far above the top (or below the picture) is drawn at the top.
            if (y < 0 || y > 10000)
                y = 0;
            screen << chart->calc3DPos(chart->bottomAxis().calcPositionF(p.x), y,
                                       chart->depthAxis().calcPositionF(p.z));
        }
        painter->drawPolyline(screen);
    };
    draw(view.traceOverlay());
    draw(view.spectrumOverlay());
}

QLineEdit *NamedEdit(QWidget *parent, const char *name, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox *NamedBox(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Labels sit in column 0 and edits in column 1; the unit label spans both rows in column 2 and is
// left out when the unit is empty.
QGroupBox *RangeGroup(QWidget *parent, const QString &caption, QLineEdit *lower, QLineEdit *upper, const QString &unit)
{
    auto *box = new QGroupBox(caption, parent);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Lower"), box), 0, 0);
    grid->addWidget(lower, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Upper"), box), 1, 0);
    grid->addWidget(upper, 1, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, box), 0, 2, 2, 1);
    return box;
}

// Zero margins keep the block compact beside a chart; the caption spans both columns above the
// edit.
QWidget *Captioned(QWidget *parent, const QString &caption, QLineEdit *edit, const QString &unit)
{
    auto *w = new QWidget(parent);
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(caption, w), 0, 0, 1, 2);
    grid->addWidget(edit, 1, 0);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, w), 1, 1);
    return w;
}

// The series parameter receives the chart's new fast-line series for the caller to keep. The left
// axis starts at 0..17000, the same as the view's default maximum count.
platform::Chart *SeriesChart2D(QWidget *parent, const char *name, const QString &bottomTitle,
                               platform::ChartSeries *&series)
{
    auto *chart = new platform::Chart(parent);
    chart->setObjectName(QLatin1String(name));
    chart->setLegendVisible(false);
    chart->bottomAxis().setTitle(bottomTitle);
    chart->leftAxis().setTitle(QStringLiteral("Counts"));
    chart->leftAxis().setMinMax(0, 17000);
    series = &chart->addSeries(platform::SeriesKind::FastLine);
    series->setColor(Qt::red);
    return chart;
}

// The page step is SeriesView::PageStep, so the bar's page actions and the view's scroll rules
// move by the same amount. The bar stays hidden until the view's bar state shows it.
QScrollBar *SeriesScrollBar(QWidget *parent, const char *name)
{
    auto *bar = new QScrollBar(Qt::Vertical, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setSingleStep(1);
    bar->setPageStep(SeriesView::PageStep);
    bar->setVisible(false);
    return bar;
}

// The parent is dereferenced for its palette, so it must not be null.
platform::SurfaceChart *SeriesSurfaceChart(QWidget *parent, const QString &depthTitle)
{
    auto *chart = new platform::SurfaceChart(parent);
    chart->setObjectName(QStringLiteral("Chart_3D"));
    chart->setChart3DPercent(45);
    chart->setBackgroundColor(parent->palette().color(QPalette::Window));
    chart->bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    chart->leftAxis().setTitle(QStringLiteral("Counts"));
    chart->depthAxis().setTitle(depthTitle);
    chart->series().setColorRange(Qt::red, Qt::yellow);
    chart->series().setPenStyle(platform::PenStyle::Dot);
    return chart;
}

// Only the chart stretches (factor 1). The trailing stretch packs the side widgets to the top of
// their column.
QGroupBox *SeriesChartGroup(QWidget *parent, const QString &caption, platform::Chart *chart, QScrollBar *bar,
                            const std::vector<QWidget *> &beside)
{
    auto *box = new QGroupBox(caption, parent);
    auto *row = new QHBoxLayout(box);
    row->addWidget(chart, 1);
    row->addWidget(bar);
    auto *side = new QVBoxLayout;
    for (QWidget *w : beside)
        side->addWidget(w);
    side->addStretch();
    row->addLayout(side);
    return box;
}

} // namespace modes
