/*
 * Holds the main chart and keeps its series in step with the global state. CreateMainChartSeries
 * fixes the series order: channel curves, saved-graph displays, curve fit, PCS and theoretical
 * curves, two untitled series, then the lamp overlays. The other functions reach the series by
 * index through seriesAt, which gives null for a missing chart or an index out of range.
 * ConfigureChart reapplies titles, visibility, pens and axes. MainChartZoom turns the bottom axis
 * range into each channel's displayed pixel range, which RefillChannelSeries and
 * SplineSpectrumForChart then read.
 */
#include "mainwindow/chart/mainchart.h"

#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/modecommands.h"
#include "core/device/Terrorf.h"
#include "core/settings/displaysettings.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/chart/savedgraphs.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/toldonce.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace mainwindow {

using namespace core;

namespace {

// A QPointer becomes null when the chart object is destroyed, so the functions below test it
// before use.
QPointer<platform::Chart> g_chart;


// The number of display values SaveBackground copies into each channel's BackgroundData row.
constexpr int kBackgroundPoints = 2048;
// Polynomial degree of the curve-fit series, both at creation and in ResetCurveFitting.
constexpr int kCurveFitDegree = 4;

// The screen's look: a light grey frame around a white plot area, black texts and axes.
void applyScreenColors(platform::Chart &chart)
{
    chart.setGradientVisible(false);
    chart.setBackgroundColor(QColor(240, 240, 240));
    chart.setBackWallColor(Qt::white);
    chart.setTitleColor(Qt::black);
    chart.leftAxis().setForegroundColor(Qt::black);
    chart.bottomAxis().setForegroundColor(Qt::black);
}

// NrOfChannels limited to MaxChannels and to the rows present in WavelengthData; a negative count
// gives 0.
int channelRows()
{
    return std::clamp<int>(global.NrOfChannels, 0, std::min<int>(MaxChannels, static_cast<int>(global.WavelengthData.size())));
}

bool hasRows(int ch)
{
    const Global &g = global;
    return ch >= 0 && ch < channelRows() && ch < static_cast<int>(g.DisplayData.size());
}

// Last pixel index the channel's rows and device hold.
int lastPixel(int ch)
{
    // A device reporting 0 pixels still gives 0, so clamps against this value keep a valid range.
    const int n = std::min<int>(global.DeviceConfigs[ch].NrPixels, MaxPixels);
    return std::max(n, 1) - 1;
}

// The displayed pixel range of a channel, kept on its rows.
std::pair<int, int> displayedPixels(int ch)
{
    // Clamps both ends to the channel's wavelength row and keeps stop at or above start. Example:
    // stored start 100 and stop 50 give 100 .. 100.
    const int top = std::min<int>(MaxPixels - 1, static_cast<int>(global.WavelengthData[ch].size()) - 1);
    const int start = std::clamp<int>(global.DisplayStartPixel[ch], 0, top);
    const int stop = std::clamp<int>(global.DisplayStopPixel[ch], start, top);
    return {start, stop};
}

bool anySlotShown()
{
    return std::any_of(global.SavedGraphShown.begin(), global.SavedGraphShown.end(), [](int16_t s) { return s == 1; });
}

// Channels whose displayed range follows the axis: the active ones and those of a shown saved graph.
bool followsZoom(int ch)
{
    const Global &g = global;
    if (g.ChannelActive[ch] == 1)
        return true;
    // A saved-graph channel follows the zoom only while saved graphs are displayed and at least
    // one slot is shown.
    return g.SavedGraphDisplayed && g.ChannelInSavedGraph[ch] == 1 && anySlotShown();
}

platform::PenStyle penStyleOf(const Global::ChartSeriesLine &line)
{
    // SmallDots wins over Style, and a Style outside 0 .. 5 is drawn solid.
    if (line.SmallDots)
        return platform::PenStyle::SmallDots;
    switch (line.Style) {
    case 0: return platform::PenStyle::Solid;
    case 1: return platform::PenStyle::Dash;
    case 2: return platform::PenStyle::Dot;
    case 3: return platform::PenStyle::DashDot;
    case 4: return platform::PenStyle::DashDotDot;
    case 5: return platform::PenStyle::Clear;
    default: return platform::PenStyle::Solid;
    }
}

platform::ChartSeries *seriesAt(int index)
{
    if (!g_chart || index < 0 || index >= g_chart->seriesCount())
        return nullptr;
    return &g_chart->series(index);
}

void setActive(int index, bool active)
{
    if (platform::ChartSeries *s = seriesAt(index))
        s->setVisible(active);
}

void noteBottomAxis()
{
    if (!g_chart)
        return;
    global.BottomAxisMinimum = g_chart->bottomAxis().minimum();
    global.BottomAxisMaximum = g_chart->bottomAxis().maximum();
}

int modeIndex(uint8_t mode)
{
    // Mode values above 3 share the per-mode settings at index 3.
    return std::min<int>(mode, 3);
}

// The chart is made up again at every start and device change: a picture that does not load is
// told once, until it loads again (or is gone).
kit::ToldOnce &logoFailures()
{
    static kit::ToldOnce told;
    return told;
}

// Called only from ConfigureChart after g_chart was tested, so g_chart is not null here. Both
// pictures are optional. A missing picture counts as worked, so a later load failure is told
// again.
void loadLogo()
{
    const QString name = QDir::current().filePath(QStringLiteral("oemlogo.jpg"));
    const QString picture = kit::FindFile(name);
    if (picture.isEmpty()) {
        logoFailures().worked(name);
    } else {
        try {
            g_chart->setBackgroundImage(platform::LoadJpegFile(picture));
            logoFailures().worked(name);
        } catch (const platform::EInOutError &e) {
            // failed() decides whether this failure is told; the same failure repeated is not
            // shown again.
            if (logoFailures().failed(name, e.message()))
                platform::ShowMessage(e.message());
        }
    }
    const QString icon = kit::FindFile(QDir::current().filePath(QStringLiteral("oemlogo.ico")));
    if (!icon.isEmpty())
        QGuiApplication::setWindowIcon(QIcon(icon));
}

} // namespace

platform::Chart *MainChart()
{
    return g_chart;
}

// The chart is not owned here; the QPointer turns null if the chart is destroyed elsewhere.
void SetMainChart(platform::Chart *chart)
{
    g_chart = chart;
}

void CreateMainChartSeries(platform::Chart &chart)
{
    using platform::SeriesKind;
    struct Design {
        SeriesKind kind;
        QString title;
        QColor color;
        int width;
        bool active;
        bool inLegend;
    };
    const QColor fuchsia(255, 0, 255), teal(0, 128, 128), navy(0, 0, 128), maroon(128, 0, 0), lime(0, 255, 0),
        olive(128, 128, 0), purple(128, 0, 128), silver(192, 192, 192), aqua(0, 255, 255), green(0, 128, 0),
        gray(128, 128, 128);
    const QColor channelColors[MaxChannels] = {Qt::red, green, Qt::yellow, Qt::blue, Qt::white, gray, fuchsia, teal};
    const QColor displayColors[SavedGraphSlots] = {navy, maroon, lime, olive, purple, silver,
                                                   aqua, Qt::black, Qt::red, Qt::red, Qt::red, Qt::red};
    // The index lookups in this file rely on the order in which series are added: channel ch is
    // series ch, as ChannelSeries assumes, and the displays follow the channels.
    std::vector<Design> designs;
    for (int ch = 0; ch < MaxChannels; ++ch)
        designs.push_back({SeriesKind::FastLine, ch == 0 ? QStringLiteral("Master") : QStringLiteral("Slave%1").arg(ch),
                           channelColors[ch], 1, true, true});
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        designs.push_back({SeriesKind::FastLine, QStringLiteral("display%1").arg(slot + 1, 2, 10, QLatin1Char('0')),
                           displayColors[slot], 1, false, true});
    designs.push_back({SeriesKind::FastLine, QStringLiteral("curfitserie"), Qt::red, 1, false, true});
    designs.push_back({SeriesKind::FastLine, QStringLiteral("Master_PCS"), lime, 1, false, true});
    designs.push_back({SeriesKind::FastLine, QStringLiteral("Slave1_PCS"), QColor(166, 202, 240), 1, false, true});
    designs.push_back({SeriesKind::FastLine, QStringLiteral("Master (th.)"), Qt::red, 2, false, true});
    designs.push_back({SeriesKind::FastLine, QStringLiteral("Stored (th.)"), fuchsia, 2, false, true});
    // These two untitled series start visible and stay out of the legend.
    designs.push_back({SeriesKind::Point, QString(), Qt::red, 1, true, false});
    designs.push_back({SeriesKind::Line, QString(), Qt::black, 2, true, false});
    // The lamp-line overlays: the curve for the fitted slit, then the dotted one for a fibre.
    struct Lamp {
        const char *title;
        QColor color;
        bool fibreCurve;
    };
    const Lamp lamps[] = {{"Cal - Lamp", Qt::blue, true},       {"Neon Lamp", green, true},
                          {"Zinc Lamp", fuchsia, true},         {"Cadmium Lamp", gray, true},
                          {"Ar - NIR Lamp", QColor(128, 64, 0), false}};
    for (const Lamp &lamp : lamps) {
        const QString title = QString::fromLatin1(lamp.title);
        designs.push_back({SeriesKind::FastLine, title, lamp.color, 1, false, true});
        if (lamp.fibreCurve)
            designs.push_back({SeriesKind::FastLine, title + QStringLiteral(" 8um"), lamp.color, 1, false, true});
    }

    for (const Design &d : designs) {
        platform::ChartSeries &s = chart.addSeries(d.kind, d.title);
        s.setColor(d.color);
        s.setPenWidth(d.width);
        s.setVisible(d.active);
        s.setShowInLegend(d.inLegend);
    }
    chart.series(BaselineMarkSeries).setPointerStyle(platform::PointerStyle::Star);
    // With each fibre curve right after its slit curve, offsets 1, 3, 5 and 7 from FirstLampSeries
    // are the " 8um" curves, which are dotted.
    for (int i = 1; i < LampSeriesCount; i += 2)
        chart.series(FirstLampSeries + i).setPenStyle(platform::PenStyle::Dot);
    // The fit is tied to series 0, the first channel's curve, as in ResetCurveFitting.
    chart.series(CurveFitSeries).setCurveFit(&chart.series(0), kCurveFitDegree);

    chart.bottomAxis().setTitle(QStringLiteral("Wavelength [nm]"));
    chart.leftAxis().setTitle(LeftAxisTitle(ModeScope));
    chart.setZoomEnabled(true);
    chart.setPanningEnabled(true);
    chart.setLegendVisible(true);
    applyScreenColors(chart);
}

void ApplyScreenChartColors()
{
    if (g_chart)
        applyScreenColors(*g_chart);
}

void ResetCurveFitting()
{
    if (platform::ChartSeries *fit = seriesAt(CurveFitSeries)) {
        fit->setCurveFit(ChannelSeries(0), kCurveFitDegree);
        fit->setVisible(false);
    }
}

platform::ChartSeries *ChannelSeries(int channel)
{
    return channel >= 0 && channel < MaxChannels ? seriesAt(channel) : nullptr;
}

platform::ChartSeries *DisplaySeries(int slot)
{
    return slot >= 0 && slot < SavedGraphSlots ? seriesAt(FirstDisplaySeries + slot) : nullptr;
}

// Stops at the first missing series. Channel series take their line from ChannelPen(i), and the
// other series from their own index.
void ApplyChartSeriesLines()
{
    for (int i = 0; i < ChartLineSeries; ++i) {
        platform::ChartSeries *s = seriesAt(i);
        if (!s)
            return;
        const Global::ChartSeriesLine &line = global.ChartSeriesLines[i < MaxChannels ? ChannelPen(i) : std::size_t(i)];
        s->setColor(ColorFromValue(line.Color));
        s->setPenWidth(line.Width);
        s->setPenStyle(penStyleOf(line));
    }
}

// Needs the full set of series. These pens are fixed and are not read from ChartSeriesLines.
void ApplyFixedSeriesPens()
{
    if (!g_chart || g_chart->seriesCount() < MainChartSeriesCount)
        return;
    platform::ChartSeries &fit = g_chart->series(CurveFitSeries);
    fit.setColor(Qt::red);
    fit.setPenWidth(1);
    fit.setPenStyle(platform::PenStyle::Clear);
    platform::ChartSeries &masterPcs = g_chart->series(MasterPcsSeries);
    masterPcs.setPenWidth(1);
    masterPcs.setPenStyle(platform::PenStyle::Solid);
    masterPcs.setColor(QColor(0, 255, 0));
    platform::ChartSeries &slavePcs = g_chart->series(MasterPcsSeries + 1);
    slavePcs.setPenWidth(1);
    slavePcs.setPenStyle(platform::PenStyle::Solid);
    slavePcs.setColor(QColor(166, 202, 240));
    g_chart->series(MasterPcsSeries + 2).setColor(Qt::red);
    g_chart->series(MasterPcsSeries + 3).setColor(QColor(255, 0, 255));
}

// full means the devices were read anew. The integral ranges follow the instruments before the
// chart test, so they follow even without a chart. Only on full are the lamp series hidden, the
// saved lines applied and the channel curves cleared.
void ConfigureChart(bool full)
{
    Global &g = global;
    if (full)
        FollowIntegralInstruments();
    if (!g_chart || g_chart->seriesCount() < MainChartSeriesCount)
        return;
    if (full)
        for (int i = 0; i < LampSeriesCount; ++i)
            setActive(FirstLampSeries + i, false);
    loadLogo();
    if (full)
        ApplyChartSeriesLines();

    for (int ch = 0; ch < MaxChannels; ++ch) {
        platform::ChartSeries *s = ChannelSeries(ch);
        s->setTitle(g.ChannelNames[ch]);
        s->setVisible(g.ChannelActive[ch] == 1);
        // The devices were read anew: no curve is shown until its device's first scan.
        if (full)
            s->clear();
    }
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        DisplaySeries(slot)->setVisible(g.SavedGraphShown[slot] == 1);
    ApplyFixedSeriesPens();

    ApplyChartTitle();
    if (g.SavedGraphDisplayed)
        RedrawSavedGraphs();
    // The bottom axis is set only from a range whose minimum lies below its maximum.
    if (g.MinWavelength < g.MaxWavelength)
        SetBottomAxis(g.MinWavelength, g.MaxWavelength);
    g_chart->leftAxis().setTitleFontSize(13);
    g_chart->bottomAxis().setTitleFontSize(13);
}

// Gathers the points of a live channel or of a saved-graph slot, then resamples them with a spline
// into x and y.
void SplineSpectrumForChart(uint8_t source, int16_t channel, std::vector<double> &x, std::vector<double> &y)
{
    Global &g = global;
    // The spline's input, kept from call to call.
    static std::vector<double> xs;
    static std::vector<double> ys;
    xs.clear();
    ys.clear();
    if (source == LiveSource) {
        if (hasRows(channel)) {
            const auto [start, stop] = displayedPixels(channel);
            for (int p = start; p <= stop; ++p) {
                xs.push_back(g.WavelengthData[channel][p]);
                ys.push_back(g.DisplayData[channel][p]);
            }
        }
    } else if (source < SavedGraphSlots && source < g.SavedGraphData.size()) {
        const Global::Displayrecord &d = g.Displays[source];
        const std::vector<double> &data = g.SavedGraphData[source];
        const int c = g.SavedGraphChannel[source];
        // Records of version 50 or below take their wavelengths from the channel's current rows
        // over its displayed pixels. Versions 60 and up, except 73, compute each pixel's
        // wavelength from the record's polynomial and keep only points within 1 nm outside the
        // bottom axis range; without a chart every pixel is kept. Example: coefficients {300, 0.5,
        // 0, 0, 0} put pixel 100 at 350. Any other version gives no points.
        if (d.Version <= 50) {
            if (hasRows(c)) {
                const auto [start, stop] = displayedPixels(c);
                for (int p = start; p <= stop && p < static_cast<int>(data.size()); ++p) {
                    xs.push_back(g.WavelengthData[c][p]);
                    ys.push_back(data[p]);
                }
            }
        } else if (d.Version >= 60 && d.Version != 73) {
            const double low = g_chart ? g_chart->bottomAxis().minimum() - 1 : -HUGE_VAL;
            const double high = g_chart ? g_chart->bottomAxis().maximum() + 1 : HUGE_VAL;
            const int last = std::min<int>({d.StopPixel, MaxPixels - 1, static_cast<int>(data.size()) - 1});
            const auto &k = d.Coefficients;
            for (int p = std::max<int>(d.StartPixel, 0); p <= last; ++p) {
                const double x = static_cast<double>(p);
                const double w = k[0] + x * (k[1] + x * (k[2] + x * (k[3] + x * static_cast<double>(k[4]))));
                if (w >= low && w <= high) {
                    xs.push_back(w);
                    ys.push_back(data[p]);
                }
            }
        }
    }

    const int n = static_cast<int>(xs.size());
    // A spline needs three points; fewer are drawn as they are.
    if (n < 3) {
        x = xs;
        y = ys;
        return;
    }
    // SplineResample's count is capped at MaxPixels and the outputs are trimmed to that count.
    const int m = std::min(SplineResample(xs, ys, n, x, y), MaxPixels);
    x.resize(static_cast<std::size_t>(m));
    y.resize(static_cast<std::size_t>(m));
}

void RefillChannelSeries(int channel)
{
    Global &g = global;
    platform::ChartSeries *series = ChannelSeries(channel);
    // An inactive channel keeps whatever data its series holds; an active channel without rows is
    // emptied.
    if (!series || g.ChannelActive[channel] != 1)
        return;
    if (!hasRows(channel)) {
        series->clear();
        return;
    }
    const auto [start, stop] = displayedPixels(channel);
    const int span = stop - start;
    // The spline is used only when the displayed span is more than 1 and below MaxChartPoints.
    // Example: start 100 and stop 400 give a span of 300, so a MaxChartPoints of 350 selects the
    // spline. Otherwise the points start .. stop are given directly.
    if (g.SplineEnabled[channel] == 1 && span < g.MaxChartPoints && span > 1) {
        static std::vector<double> x;
        static std::vector<double> y;
        SplineSpectrumForChart(LiveSource, static_cast<int16_t>(channel), x, y);
        series->setData(x, y);
        return;
    }
    series->setData(std::span<const double>(g.WavelengthData[channel].data() + start, span + 1),
                    std::span<const double>(g.DisplayData[channel].data() + start, span + 1));
}

// Screen x of the bottom axis minimum or maximum; 0 without a chart.
int BottomAxisScreenPos(bool maximum)
{
    if (!g_chart)
        return 0;
    const platform::ChartAxis &axis = g_chart->bottomAxis();
    return axis.calcPosition(maximum ? axis.maximum() : axis.minimum());
}

void ComputeMaxChartPoints()
{
    if (!g_chart)
        return;
    const int atMin = BottomAxisScreenPos(false);
    const int atMax = BottomAxisScreenPos(true);
    // With the axis inverted the maximum lies at the left, so the span is taken the other way.
    // Example: an axis drawn from x 60 to x 860 gives MaxChartPoints 400, capped at MaxPixels.
    const int span = MainUi().checked(ui::InvertXAxis1) ? atMin - atMax : atMax - atMin;
    global.MaxChartPoints = std::min(MaxPixels, span / 2);
}

void SetLeftAxis(double min, double max, const QString &title)
{
    if (!g_chart)
        return;
    g_chart->leftAxis().setMinMax(min, max);
    g_chart->leftAxis().setTitle(title);
}

void ResetLeftAxis()
{
    SetLeftAxis(global.YAxisMin[ModeScope], global.YAxisMax[ModeScope], LeftAxisTitle(ModeScope));
}

void SetBottomAxis(double min, double max)
{
    if (!g_chart)
        return;
    g_chart->bottomAxis().setMinMax(min, max);
    noteBottomAxis();
}

void MainChartZoom()
{
    Global &g = global;
    if (!g_chart)
        return;
    const double xmin = g_chart->bottomAxis().minimum();
    const double xmax = g_chart->bottomAxis().maximum();
    for (int ch = 0; ch < channelRows(); ++ch) {
        if (!followsZoom(ch))
            continue;
        // start is the xmin pixel less one, kept between the configured start pixel and top. stop
        // is the xmax pixel plus one, kept below the configured stop pixel and inside start ..
        // top; a xmax pixel of 0 or less leaves stop at start. Example: xmin and xmax pixels of
        // 120 and 880 on a 2048-pixel device with StartPixel 0 and StopPixel 2047 give 119 .. 881.
        const int first = static_cast<int>(g.MeasConfigs[ch].StartPixel);
        // Past the channel's data the computed start would lie beyond its stop pixel: the range
        // stays on the channel's configured pixels.
        const int top = std::max(first, std::min<int>(g.MeasConfigs[ch].StopPixel, lastPixel(ch)));
        int start = std::max(static_cast<int>(kit::RoundClamped(WavelengthToPixel(static_cast<uint8_t>(ch), xmin), -1, MaxPixels + 1)) - 1, first);
        start = std::min(start, top);
        const float v = WavelengthToPixel(static_cast<uint8_t>(ch), xmax);
        int stop = start;
        if (v > 0)
            stop = std::min(static_cast<int>(kit::RoundClamped(v, 0, MaxPixels + 1)) + 1, static_cast<int>(g.MeasConfigs[ch].StopPixel) - 1);
        stop = std::clamp(stop, start, top);
        g.DisplayStartPixel[ch] = static_cast<int16_t>(start);
        g.DisplayStopPixel[ch] = static_cast<int16_t>(stop);
    }
    // The saved graphs are redrawn because their ranges depend on the displayed pixels just set.
    noteBottomAxis();
    RedrawSavedGraphs();
}

// Resets every channel in use, active or in a saved graph, to its configured pixels and stretches
// the bottom axis over their wavelengths. minimum starts at 9999 and maximum at 0, so with no
// channel in use the test below fails and the axis' present range is copied into MinWavelength and
// MaxWavelength.
void MainChartUndoZoom()
{
    Global &g = global;
    float minimum = 9999;
    float maximum = 0;
    for (int ch = 0; ch < channelRows(); ++ch) {
        if (g.ChannelActive[ch] != 1 && g.ChannelInSavedGraph[ch] != 1)
            continue;
        const int top = lastPixel(ch);
        const int start = std::clamp<int>(g.MeasConfigs[ch].StartPixel, 0, top);
        const int stop = std::clamp<int>(g.MeasConfigs[ch].StopPixel, start, top);
        g.DisplayStartPixel[ch] = static_cast<int16_t>(start);
        g.DisplayStopPixel[ch] = static_cast<int16_t>(stop);
        minimum = std::min(minimum, static_cast<float>(g.WavelengthData[ch][start]));
        maximum = std::max(maximum, static_cast<float>(g.WavelengthData[ch][stop]));
    }
    // No channel to show: the axis keeps its range.
    if (minimum < maximum) {
        g.MinWavelength = minimum;
        g.MaxWavelength = maximum;
        SetBottomAxis(minimum, maximum);
    } else if (g_chart) {
        g.MinWavelength = static_cast<float>(g_chart->bottomAxis().minimum());
        g.MaxWavelength = static_cast<float>(g_chart->bottomAxis().maximum());
    }
    // The left axis takes the file mode's range while saved graphs are displayed, and the
    // measurement mode's range otherwise.
    const int mode = modeIndex(g.SavedGraphDisplayed ? g.FileMode : g.MeasMode);
    SetLeftAxis(g.YAxisMin[mode], g.YAxisMax[mode], LeftAxisTitle(static_cast<uint8_t>(mode)));
    core::RecomputeAllChannels();
    RedrawSavedGraphs();
}

// Takes the largest y of the active channel curves and shown saved-graph curves that hold points.
// When none does it returns false and leaves maximum at -999.
bool AutoscaleMaximum(double &maximum)
{
    const Global &g = global;
    maximum = -999;
    bool any = false;
    auto take = [&](const platform::ChartSeries *s) {
        if (s && s->count() > 0) {
            maximum = std::max(maximum, s->maxY());
            any = true;
        }
    };
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (g.ChannelActive[ch] == 1)
            take(ChannelSeries(ch));
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        if (g.SavedGraphShown[slot] == 1)
            take(DisplaySeries(slot));
    return any;
}

bool ApplyAutoscale(double maximum)
{
    if (!g_chart)
        return false;
    const double minimum = global.YAxisMin[modeIndex(global.MeasMode)];
    // The top lies 20% above the maximum: a maximum of 5000 gives 6000. The minimum is the
    // measurement mode's YAxisMin.
    const double top = 1.2 * maximum;
    // Nothing on screen, or nothing above the minimum: a range is kept rather than turned over.
    if (!std::isfinite(top) || top <= minimum)
        return false;
    g_chart->leftAxis().setMinMax(minimum, top);
    return true;
}

void GotoPresetScale()
{
    if (!g_chart)
        return;
    // Applies the measurement mode's stored ranges, then derives the displayed pixel ranges from
    // them.
    const auto &r = global.AxisRanges[modeIndex(global.MeasMode)];
    SetBottomAxis(r[0], r[1]);
    g_chart->leftAxis().setMinMax(r[2], r[3]);
    MainChartZoom();
}

// The menu's grid entries are set even without a chart, so they always match the grid state
// requested.
void SetChartGrid(bool visible)
{
    MainUi().setVisible(ui::Chart1_LeftAxis_Grid, visible);
    MainUi().setVisible(ui::Chart1_BottomAxis_Grid, visible);
    if (g_chart) {
        g_chart->leftAxis().setGridVisible(visible);
        g_chart->bottomAxis().setGridVisible(visible);
    }
}

void RepaintMainChart()
{
    if (g_chart)
        g_chart->requestReplot();
}

void ToggleGrid()
{
    const bool on = MainUi().toggleChecked(ui::EnableGrid1);
    SetChartGrid(on);
    RepaintMainChart();
}

void ToggleInvertedXAxis()
{
    // Inverting changes how ComputeMaxChartPoints takes the span.
    const bool on = MainUi().toggleChecked(ui::InvertXAxis1);
    if (g_chart)
        g_chart->bottomAxis().setInverted(on);
}

void ToggleLogarithmicYAxis()
{
    const bool on = MainUi().toggleChecked(ui::LogaritmicScaleYaxis1);
    if (!g_chart)
        return;
    platform::ChartAxis &axis = g_chart->leftAxis();
    // A negative minimum is raised to 0 before the axis turns logarithmic; it is not restored when
    // the axis turns linear again.
    if (on && axis.minimum() < 0)
        axis.setMinimum(0);
    axis.setLogarithmic(on);
}

GraphScale CurrentGraphScale()
{
    if (!g_chart)
        return {};
    // The order is bottom minimum, bottom maximum, left minimum, left maximum, as showGraphScale
    // and SaveGraphScale index it.
    return {g_chart->bottomAxis().minimum(), g_chart->bottomAxis().maximum(), g_chart->leftAxis().minimum(),
            g_chart->leftAxis().maximum()};
}

std::array<QString, 4> GraphScaleTexts(const GraphScale &scale)
{
    std::array<QString, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = kit::FormatValue(scale[i]);
    return texts;
}

// Puts the bottom and left ranges on the chart and makes them the zoomed range.
static void showGraphScale(const GraphScale &r)
{
    if (g_chart) {
        SetBottomAxis(r[0], r[1]);
        g_chart->leftAxis().setMinMax(r[2], r[3]);
    }
    // MinWavelength and MaxWavelength follow even without a chart, and MainChartZoom then derives
    // the displayed pixels.
    global.MinWavelength = static_cast<float>(r[0]);
    global.MaxWavelength = static_cast<float>(r[1]);
    MainChartZoom();
}

void ApplyGraphScale(const GraphScale &scale)
{
    showGraphScale(scale);
}

void SaveGraphScale(const GraphScale &scale)
{
    Global &g = global;
    // The bottom range is stored for every mode, the left range only for the present measurement
    // mode. The preferences are saved while userSave exists, and the stored ranges are then shown.
    for (auto &r : g.AxisRanges) {
        r[0] = scale[0];
        r[1] = scale[1];
    }
    const int mode = modeIndex(g.MeasMode);
    g.AxisRanges[mode][2] = scale[2];
    g.AxisRanges[mode][3] = scale[3];
    const UserSave userSave;
    SavePrefsIni();
    showGraphScale(g.AxisRanges[mode]);
}

void SaveBackground()
{
    Global &g = global;
    // Works only while MeasMode is ModeTransmittance; in any other mode an error message is shown
    // and nothing is saved.
    if (g.MeasMode != ModeTransmittance) {
        ShowErrorMessage(QStringLiteral("Not possible to Save Backround Reflectance Spectrum"),
                         QStringLiteral("Current MeasureMode is not Reflectance"),
                         QStringLiteral("Switch first to Reflectance Mode, then try again"));
        return;
    }
    // For the first two channels the PCS curve is shown exactly when the live curve is visible.
    // The background keeps the first 2048 display values, or fewer when the row is shorter.
    for (int ch = 0; ch < 2; ++ch) {
        platform::ChartSeries *live = ChannelSeries(ch);
        const bool active = live && live->visible();
        setActive(MasterPcsSeries + ch, active);
        if (!active || !hasRows(ch))
            continue;
        g.BackgroundData[ch].resize(kBackgroundPoints);
        const std::vector<double> &row = g.DisplayData[ch];
        std::copy_n(row.begin(), std::min<std::size_t>(kBackgroundPoints, row.size()), g.BackgroundData[ch].begin());
    }
}

// Hides the two PCS curves that SaveBackground shows.
void UnselectPcsCurves()
{
    setActive(MasterPcsSeries, false);
    setActive(MasterPcsSeries + 1, false);
}

} // namespace mainwindow
