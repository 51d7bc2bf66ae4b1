#pragma once
// The widgets of a window that shows a SeriesView (the store-to-RAM window, the 3D display of
// saved graphs): how they are made and how the view's changes reach them.
#include "modes/seriesview.h"

#include <QString>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPainter;
class QScrollBar;
class QWidget;

namespace platform {
class Chart;
class ChartAxis;
class ChartSeries;
class SurfaceChart;
class SurfaceSeries;
} // namespace platform

namespace modes {

// The widgets the view fills; EdtLowTime and EdtUpTime hold the second coordinate's range, and
// EdtDeltaTime its text beside the spectrum.
struct SeriesWidgets {
    platform::SurfaceChart *Chart_3D = nullptr;
    platform::SurfaceSeries *Series1 = nullptr;
    platform::Chart *Chart_2D1 = nullptr;
    platform::ChartSeries *FastLineSeries1 = nullptr;
    platform::Chart *Chart_2D2 = nullptr;
    platform::ChartSeries *FastLineSeries2 = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    QScrollBar *ScrollBar2 = nullptr;
    QLineEdit *EdtLowWav = nullptr, *EdtUpWav = nullptr;
    QLineEdit *EdtLowTime = nullptr, *EdtUpTime = nullptr;
    QLineEdit *EdtLowCount = nullptr, *EdtUpCount = nullptr;
    QLineEdit *EdtMeasNum = nullptr, *EdtDeltaTime = nullptr;
    QLineEdit *edtpixel = nullptr, *edtwavelength = nullptr;
};

// The range edits show the view's ranges in use.
void ShowSeriesRanges(const SeriesView &view, const SeriesWidgets &w);
// What the view changed, into the widgets; answers the changes (SeriesView::Change).
unsigned ApplySeriesView(SeriesView &view, const SeriesWidgets &w);
// The range edits' texts as they stand.
SeriesView::RangeTexts TypedRanges(const SeriesWidgets &w);
// The edits whose typed text the zoom refused (SeriesView::RangeEdit bits), once the edits show
// the view in use: each told, in order, with the text it held and the rule it broke.
void TellRefusedRanges(const SeriesView &view, unsigned refused, const SeriesView::RangeTexts &typed,
                       const SeriesWidgets &w);
// The 2D charts' axes as the user left them, into the view.
void TakeSeriesChartAxes(SeriesView &view, const SeriesWidgets &w);
// The spectrum and trace drawn over the surface (black, 2 pixels).
void DrawSeriesOverlay(const SeriesView &view, platform::SurfaceChart *chart, QPainter *painter);
ViewRange RangeOf(const platform::ChartAxis &axis);

// Makers of the windows' parts.
QLineEdit *NamedEdit(QWidget *parent, const char *name, bool readOnly = false);
QCheckBox *NamedBox(QWidget *parent, const char *name, const QString &caption);
// A group of a lower and an upper edit with their unit.
QGroupBox *RangeGroup(QWidget *parent, const QString &caption, QLineEdit *lower, QLineEdit *upper,
                      const QString &unit);
// A read-only edit with its caption above it and its unit beside it.
QWidget *Captioned(QWidget *parent, const QString &caption, QLineEdit *edit, const QString &unit);
// A 2D chart with one red fast-line series, counts on its left axis.
platform::Chart *SeriesChart2D(QWidget *parent, const char *name, const QString &bottomTitle,
                               platform::ChartSeries *&series);
// A hidden vertical bar stepping by 1 and by a page of 10.
QScrollBar *SeriesScrollBar(QWidget *parent, const char *name);
// The surface chart: 3D percentage 45, the window's face colour, colours red to yellow, dotted.
platform::SurfaceChart *SeriesSurfaceChart(QWidget *parent, const QString &depthTitle);
// A chart in its group, its bar beside it and the widgets beside that.
QGroupBox *SeriesChartGroup(QWidget *parent, const QString &caption, platform::Chart *chart, QScrollBar *bar,
                            const std::vector<QWidget *> &beside);

} // namespace modes
