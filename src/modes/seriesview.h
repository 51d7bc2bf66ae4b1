#pragma once
// The view of a series of spectra taken one after another (the scans of a store-to-RAM block, or
// saved graphs): a surface of the values over wavelength and the series' second coordinate, the
// spectrum of one scan and the trace of one pixel through the scans, linked by the view's pixel,
// scan and value ranges. It holds what the window shows (points, axes, scroll bars, the texts
// beside the charts) and the operations on it; the window only binds its widgets to it.
//
// The series itself comes from a SeriesSource: the values, the wavelengths, and the second
// coordinate (a time, or a measurement number) with its texts. Scans are numbered from 0,
// pixels are detector pixels.
//
// Thinning keeps every operation at one cost whatever the series' size: the surface takes at
// most 103 x 103 points, the trace about 2000.
#include "platform/chart/chartsurface.h"
#include "state/kit/typedvalue.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace modes {

class SeriesSource {
public:
    virtual ~SeriesSource() = default;
    // Scans held; every one of them holds the pixels of the series' pixel range.
    virtual int count() const = 0;
    virtual double value(int scan, int pixel) const = 0;
    // Wavelength (nm) of every detector pixel, and the highest pixel a wavelength converts to.
    virtual std::span<const double> wavelengths() const = 0;
    virtual int lastTablePixel() const = 0;
    // The second coordinate of a scan, and the scan an axis value of it stands for (any
    // integer; the range rules bring it within the series).
    virtual double coordinate(int scan) const = 0;
    virtual int64_t scanAt(double coordinate) const = 0;
    // The scan a typed coordinate names; nothing when the text does not convert.
    virtual std::optional<int64_t> typedScan(const QString &text) const = 0;
    // Texts: the coordinate of a scan in the range edits and beside the spectrum, and the title
    // of the coordinate's axes (thinning step appended).
    virtual QString rangeText(int scan) const = 0;
    virtual QString scanText(int scan) const = 0;
    virtual QString coordinateTitle() const = 0;
};

struct ViewRange {
    double min = 0, max = 0;
    friend bool operator==(const ViewRange &, const ViewRange &) = default;
};

// A range edit's text read by its rule: the number taken, or nothing.
std::optional<double> TypedRangeValue(const QString &text, const kit::FieldRule &rule);

// A scroll bar's actions in the terms of the rules: a step of one or of a page up or down, to
// the top or bottom, and any other move (the thumb dragged), which shows where the bar is.
enum class ScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Position };
// The code of a QAbstractSlider::SliderAction; bars are vertical, "up" is towards the minimum.
ScrollCode ScrollCodeOf(int sliderAction);

class SeriesView {
public:
    static constexpr int SurfaceSteps = 102;
    static constexpr int TraceSteps = 2000;
    static constexpr int PageStep = 10;

    // What an operation changed, for the window to show anew.
    enum Change : unsigned {
        SpectrumChanged = 1u << 0,       // spectrum points and its texts
        TraceChanged = 1u << 1,          // trace points, its title and texts
        SurfaceChanged = 1u << 2,        // surface points, axes, titles and the range texts
        SpectrumAxesChanged = 1u << 3,
        TraceAxesChanged = 1u << 4,
        ScrollBarsChanged = 1u << 5,
        OverlayChanged = 1u << 6,        // what is drawn over the surface
    };

    struct ScrollBar {
        int min = 0, max = 0, position = 0;
        bool visible = false;
    };
    struct Curve {
        std::vector<double> x, y;
    };
    struct Chart2D {
        ViewRange bottom, left;
        Curve curve;
        QString bottomTitle;
    };
    struct SurfaceView {
        std::vector<platform::SurfacePoint> points;
        ViewRange bottom, depth, left;
        QString bottomTitle, depthTitle;
    };
    // The texts of the range edits: wavelength, coordinate, value; lower and upper.
    struct RangeTexts {
        QString lowWav, upWav, lowTime, upTime, lowCount, upCount;
    };

    explicit SeriesView(const SeriesSource &source);

    // --- the series ------------------------------------------------------------------------------
    // The pixels every scan holds (the run's StartPixel..StopPixel).
    void setPixelRange(int startPixel, int stopPixel);
    int startPixel() const { return m_startPixel; }
    int stopPixel() const { return m_stopPixel; }
    double defaultMaxCount() const { return m_defaultMaxCount; }
    void setDefaultMaxCount(double value) { m_defaultMaxCount = value; }
    // A new series is on its way: no scans until it arrives (views change nothing meanwhile),
    // the scroll bars hidden; every later operation works (the window's ScansLoaded).
    void expectSeries();
    bool loaded() const { return m_loaded; }
    // The series has arrived: count from the source; everything shown anew over all of it. Nothing
    // happens before expectSeries.
    void seriesArrived();
    int count() const { return m_count; }

    // --- the view operations (nothing while no scan is held) ---------------------------------
    // The user zoomed the spectrum chart or the trace chart; the charts' axes are given as they
    // are now (the model's own are taken for the other chart).
    void spectrumZoomed(ViewRange bottom, ViewRange left);
    void traceZoomed(ViewRange bottom, ViewRange left);
    void spectrumUndoZoom();
    void traceUndoZoom();
    // The range edits, as bits of a set.
    enum RangeEdit : unsigned {
        LowWavEdit = 1u << 0, UpWavEdit = 1u << 1, LowTimeEdit = 1u << 2,
        UpTimeEdit = 1u << 3, LowCountEdit = 1u << 4, UpCountEdit = 1u << 5,
    };
    // The typed ranges applied to the surface; texts that do not convert keep that end's default.
    // Answers the edits whose text was refused so (an empty one only takes its default), and the
    // upper wavelength or coordinate the range rules replaced because it was not above the lower
    // end in use; nothing while no scan is held.
    unsigned zoom(const RangeTexts &typed);
    // The range an edit the last zoom refused breaks: "above <lower end>" for an upper end not
    // above the lower, else the series' (its wavelengths, its scans; the counts a float holds);
    // empty for an edit not refused.
    QString brokenRule(RangeEdit edit) const;
    void unzoom();
    // After a zoom: both 2D charts and both bars follow the view's pixels and scans (the saved
    // graphs' display does so; the charts' left axes stay).
    void chartsFollowView();
    // Options of the surface: Transpose Axes and Autoscale Y Axis redraw it from the typed
    // ranges; the "3D" boxes draw the spectrum or the trace over it.
    void setTransposed(bool on) { m_transposed = on; }
    void setAutoscale(bool on) { m_autoscale = on; }
    bool transposed() const { return m_transposed; }
    bool autoscale() const { return m_autoscale; }
    void setSpectrumOverlay(bool on);
    void setTraceOverlay(bool on);
    // The scan bar and the pixel bar moved: the scan or pixel shown follows the rules.
    void scrollScan(ScrollCode code, int trackPosition);
    void scrollPixel(ScrollCode code, int trackPosition);
    // Axes the user moved without a zoom (a scroll of the chart), taken as they are.
    void setSpectrumAxes(ViewRange bottom, ViewRange left);
    void setTraceAxes(ViewRange bottom, ViewRange left);

    // --- what the window shows -----------------------------------------------------------------
    unsigned takeChanges() { return std::exchange(m_changes, 0u); }
    const Chart2D &spectrum() const { return m_spectrum; }
    const Chart2D &trace() const { return m_trace; }
    const SurfaceView &surface() const { return m_surface; }
    const ScrollBar &scanBar() const { return m_scanBar; }
    const ScrollBar &pixelBar() const { return m_pixelBar; }
    const RangeTexts &rangeTexts() const { return m_rangeTexts; }
    // Beside the spectrum: the scan's number and its coordinate; beside the trace: the pixel's
    // number and wavelength.
    QString measNumText() const { return m_measNum; }
    QString scanCoordinateText() const { return m_scanCoordinate; }
    QString pixelText() const { return m_pixelNum; }
    QString wavelengthText() const { return m_wavelength; }
    // The lines drawn over the surface (value points, x and z exchanged when transposed); empty
    // while its box is off.
    std::vector<platform::SurfacePoint> spectrumOverlay() const;
    std::vector<platform::SurfacePoint> traceOverlay() const;

    // --- the view --------------------------------------------------------------------------------
    int currentScan() const { return m_currentScan; }
    int viewStartPixel() const { return m_viewStartPixel; }
    int viewStopPixel() const { return m_viewStopPixel; }
    int viewFirstScan() const { return m_viewFirstScan; }
    int viewLastScan() const { return m_viewLastScan; }
    double viewMinCount() const { return m_viewMinCount; }
    double viewMaxCount() const { return m_viewMaxCount; }

    // Fractional pixel of a wavelength on the source's table: 0 at or below the first pixel's
    // wavelength, the last pixel at or above its own, in between interpolated.
    float WavelengthToFractionalPixel(double wavelength) const;
    double wavelengthOf(int pixel) const;
    // Steps of the thinning: ceil(range / steps), at least 1.
    static int stepFor(int first, int last, int steps);

private:
    bool active() const { return m_loaded && m_count > 0; }
    // The range rules.
    int lowerPixel(int64_t pixel) const;
    int upperPixel(int64_t pixel, int lower) const;
    int firstScan(int64_t scan) const;
    int lastScan(int64_t scan, int first) const;
    int truncPixel(double wavelength) const;
    int ceilPixel(double wavelength) const;
    ViewRange coordinateSpan(int first, int last) const;

    void showScanSpectrum(int scan, int p0, int p1);
    void showPixelTrace(int pixel, int s0, int s1);
    void drawSurface();
    void setView(int p0, int p1, int s0, int s1, double minCount, double maxCount);
    void setScanBar(int min, int max, int position);
    void setPixelBar(int min, int max, int position);
    int keptPosition(const ScrollBar &bar, int min, int max) const;

    const SeriesSource &m_source;
    int m_startPixel = 0, m_stopPixel = 0;
    double m_defaultMaxCount = 17000;
    bool m_loaded = false;
    int m_count = 0;
    bool m_transposed = false, m_autoscale = true;
    bool m_spectrumOverlay = false, m_traceOverlay = false;

    int m_currentScan = 0;
    int m_viewStartPixel = 0, m_viewStopPixel = 0;
    int m_viewFirstScan = 0, m_viewLastScan = 0;
    double m_viewMinCount = 0, m_viewMaxCount = 0;

    Chart2D m_spectrum, m_trace;
    SurfaceView m_surface;
    ScrollBar m_scanBar, m_pixelBar;
    RangeTexts m_rangeTexts;
    QString m_upWavRule, m_upTimeRule;  // of the last zoom
    unsigned m_refused = 0;             // the edits the last zoom refused
    QString m_measNum, m_scanCoordinate, m_pixelNum, m_wavelength;
    unsigned m_changes = 0;
};

} // namespace modes
