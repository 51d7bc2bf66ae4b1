#include "core/acquisition/scanready.h"

#include "core/acquisition/autointtime.h"
#include "core/acquisition/corrections.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/irrautoadjust.h"
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/progress.h"
#include "core/acquisition/scanprocessing.h"
#include "core/acquisition/simulation.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorcaps.h"
#include "files/spectrumfile70.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "platform/vectorstate.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QPointer>
#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif
#include <vector>

namespace core {

namespace {

QPointer<QObject> g_storeToRamWindow;

constexpr int kMeasureRetries = 5;

// During a time series its own channels take part, otherwise the active ones.
bool takesPart(int ch)
{
    const Global &g = global;
    return g.TimeSeriesRunning ? g.TimeSeriesChannels[ch] == 1 : g.ChannelActive[ch] == 1;
}

bool anyOutstanding()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch) && global.MeasurementPending[ch])
            return true;
    return false;
}

bool measuringOrSeries()
{
    return StartStopShowsStop() || global.TimeSeriesRunning;
}

// Waits pump messages: a Stop, a Start or the close may have come in meanwhile.
bool runGoesOn(uint32_t run)
{
    return !global.ProgramClosing && measuringOrSeries() && global.RunNumber == run;
}

// The integration-time search's step before the channel's next scan, while it searches; false
// when the run ended meanwhile (its limit messages are modal: a Stop may come in while one is open).
bool searchStepLetsRunGoOn(int ch, uint32_t run)
{
    if (global.NormalProcessing[ch])
        return true;
    AutoConfigureIntegrationTime(static_cast<uint8_t>(ch));
    return runGoesOn(run);
}


bool libsPacing()
{
    const Global::TLibsSettings &libs = global.LibsSettings;
    return MainUi().checked(ui::KR4107LibsEnable1) && libs.HardwareSetup == Global::SpectrometerTriggersLaser &&
           !libs.SingleScanOnHWTrigger;
}

// A counter's text, in the channel's own buffer: written with every scan without allocating.
const QString &countText(int ch, QStringView prefix, int64_t n)
{
    static PerChannel<QString> texts;
    QString &text = texts[static_cast<std::size_t>(ch)];
    kit::SetCountText(text, prefix, n);
    return text;
}

void setPanel(int ch, int panel, const QString &text)
{
    MainUi().setPanelText(StatusBarName(ch), panel, text);
}

// The pixel range comes from the device's configuration: it must lie within the device's
// pixels and the spectrum rows before a scan is copied.
bool scanRangeFits(int ch, const MeasConfig &m)
{
    const Global &g = global;
    const int pixels = g.DeviceConfigs[ch].NrPixels;
    const auto row = static_cast<std::size_t>(ch);
    return m.StartPixel <= m.StopPixel && m.StopPixel < pixels && pixels <= MaxPixels &&
           row < g.ScopeData.size() && g.ScopeData[row].size() > m.StopPixel &&
           row < g.SaturatedPixels.size() && g.SaturatedPixels[row].size() > m.StopPixel;
}

// The sync-mode single-scan measure: 6 tries, a stop, 6 more tries. False when the run ended
// during the waits.
bool measureWithRetries(int ch, uint32_t run)
{
    const int32_t handle = global.DeviceHandles[ch];
    auto measure = [ch] { return MeasureScans(ch, 1); };
    int32_t r = measure();
    for (int i = 0; r != 0 && i < kMeasureRetries; ++i)
        r = measure();
    if (r != 0) {
        platform::WaitMilliseconds(10);
        if (!runGoesOn(run))
            return false;
        platform::QVX_StopMeasure(handle);
        platform::WaitMilliseconds(10);
        if (!runGoesOn(run))
            return false;
        for (int i = 0; r != 0 && i < kMeasureRetries; ++i)
            r = measure();
    }
    if (r != 0)
        ReportDeviceError(ch, "QVX_Measure (next scan)", r);
    return true;
}

// A configuration the device refuses is told, and the one it measures with stays in force, so
// that what the window shows and the scans' files keep agreeing with what it measures. A device
// pulled out refused nothing: what the user set for it stays, for when it comes back.
void prepare(int ch)
{
    Global &g = global;
    if (const int32_t r = PrepareChannel(ch)) {
        ReportDeviceError(ch, "QVX_PrepareMeasData", r);
        if (r != platform::QVX_ERR_DEVICE_GONE && g.PreparedConfigs[ch].NrOfAverages > 0) {
            g.MeasConfigs[ch] = g.PreparedConfigs[ch];
            ShowSettingsInUse();
        }
    }
    if (!g.TimeSeriesRunning)
        SetupMeasurementProgress();
}

// Arms one channel of a synchronised cycle; false when the run ended meanwhile.
bool rearmSynchronisedChannel(int ch, bool burst, uint16_t burstSize, uint32_t run)
{
    Global &g = global;
    if (!runGoesOn(run))
        return false;
    g.MeasurementPending[ch] = true;
    if (burst) {
        g.ScansOutstanding[ch] = static_cast<int16_t>(burstSize);
        prepare(ch);
        MeasureScans(ch, static_cast<int16_t>(burstSize));
        return true;
    }
    g.ScansOutstanding[ch] = 0;
    if (!searchStepLetsRunGoOn(ch, run))
        return false;
    prepare(ch);
    return measureWithRetries(ch, run);
}

void rearmSynchronised(uint32_t run)
{
    Global &g = global;
    if (anyOutstanding())
        return;  // the cycle's other scans come in their turn
    const uint8_t master = g.SyncMaster;
    const bool masterKnown = master < MaxChannels;
    const bool burst = masterKnown && ExternalTriggerMode(g.MeasConfigs[master]);
    const uint16_t burstSize = masterKnown ? g.ScansPerTrigger[master] : uint16_t(0);
    // The slaves first: the master's scan is their trigger.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ch != master && ChannelIsActive(ch) && !rearmSynchronisedChannel(ch, burst, burstSize, run))
            return;
    if (!ChannelIsActive(master))
        return;
    if (libsPacing())
        CallHook(hooks.LibsDelay);
    if (!rearmSynchronisedChannel(master, burst, burstSize, run))
        return;
    if (burst && !g.TimeSeriesRunning)
        setPanel(master, TriggerPanel, QStringLiteral("Waiting for ext. trigger"));
}

void rearmChannel(int ch, uint32_t run)
{
    Global &g = global;
    if (g.ScansOutstanding[ch] != 0)
        return;
    if (libsPacing()) {
        CallHook(hooks.LibsDelay);
        if (!runGoesOn(run))
            return;
    }
    if (!ExternalTriggerMode(g.MeasConfigs[ch])) {
        // The L*a*b* chart measures its own channel alone.
        if (g.LabChartVisible && ch != g.LabChartChannel)
            return;
        if (!searchStepLetsRunGoOn(ch, run))
            return;
        prepare(ch);
        RequestScans(ch, 1);
        return;
    }
    const uint16_t burstSize = g.ScansPerTrigger[ch];
    g.ScansOutstanding[ch] = static_cast<int16_t>(burstSize);
    if (!g.TimeSeriesRunning)
        setPanel(ch, TriggerPanel, QStringLiteral("Waiting for ext. trigger"));
    prepare(ch);
    RequestScans(ch, static_cast<int16_t>(burstSize));
}

void rearm(int ch)
{
    Global &g = global;
    if (!measuringOrSeries())
        return;
    const uint32_t run = g.RunNumber;
    if (MainUi().checked(ui::byTrevaloINLINEUVVIS1))
        CallHook(hooks.SetFosMeasurementParams, static_cast<uint8_t>(ch));
    if (g.SimulationMode) {
        // The simulated channel takes the search's step as a device does.
        if (!searchStepLetsRunGoOn(0, run))
            return;
        const SimulatedScanSettings next = SimulatedScanSettingsInForce();
        SimulateScan(next.integrationTime, next.averages, MainWindowHandle());
        return;
    }
    // The fastest autosave runs the devices continuously.
    if (g.AutoSaveRunning && g.AutoSaveInterval <= 0.001f && !g.AAIApplyAutoAdjust)
        return;
    if (!g.Measuring && !g.TimeSeriesRunning)
        return;
    if (g.SyncMode)
        rearmSynchronised(run);
    else
        rearmChannel(ch, run);
}

// The channel's next scan may be armed as soon as the scan is read, before its processing, when
// that processing is the main path's alone: it then waits for no other channel, asks the device
// nothing, pumps no messages, saves no file (a failed save must not come back with every scan)
// and cannot change how the channel is armed. Any sync or merge cycle, trigger, autosave,
// automatic integration time, time series, consumer of the scan, special mode, shutter dark or
// save on the device's inputs keeps the order read, processed, armed.
bool armsBeforeProcessing(int ch)
{
    const Global &g = global;
    const bool plainMeasurement = g.Measuring && StartStopShowsStop() && !g.SyncMode && !g.MergeSettings.MergeEnabled &&
                                  !g.SimulationMode && !g.TimeSeriesRunning && !g.AutoSaveRunning &&
                                  !g.AAIApplyAutoAdjust && g.AutoConfigDone && g.NormalProcessing[ch] && !g.SaveInProgress;
    const bool noConsumer = !g.IrrChartVisible && !g.IntCalRunning && !g.AutoAdjustDarkRunning && !g.DetectorTestVisible &&
                            !g.LabChartVisible;
    const bool noTrigger = !ExternalTriggerMode(g.MeasConfigs[ch]) && g.ScansOutstanding[ch] == 0;
    const bool noSave = !g.ShutterDark && !g.ShutterDarkSingle[ch] && !g.DarkSavePending[ch] && !g.SaveSpectrumOnDI[ch] &&
                        !g.SaveDarkOnDI[ch] && !g.SaveReferenceOnDI[ch] && !g.ExtTrigSaveSpectrum[ch];
    const WindowModel &ui = MainUi();
    const bool noSpecialMode = !ui.checked(ui::KR4107LibsEnable1) && !ui.checked(ui::byTrevaloINLINEUVVIS1);
    return plainMeasurement && noConsumer && noTrigger && noSave && noSpecialMode;
}

// With merging: the whole configuration once the cycle is complete.
void dispatchMergedCycle()
{
    Global &g = global;
    if (anyOutstanding())
        return;
    const bool libs = MainUi().checked(ui::KR4107LibsEnable1);
    for (int pos = 0; pos < ChannelCount(); ++pos) {
        if (!ChannelIsActive(pos) || g.SaveInProgress)
            continue;
        const int group = MergeGroupToProcess(pos);
        const auto channel = static_cast<uint8_t>(pos);
        if (libs) {
            if (g.LibsSettings.ChannelDone[pos])
                continue;
            if (group == 0)
                CallHook(hooks.ProcessLibsScan, channel);
            else if (group > 0)
                CallHook(hooks.ProcessLibsMergeGroup, static_cast<uint8_t>(group));
        } else if (group == 0) {
            ProcessChannelScan(channel);
        } else if (group > 0) {
            ProcessMergeGroupScan(static_cast<uint8_t>(group));
        }
    }
    FinishMergedCycle();
}

void dispatch(int ch)
{
    Global &g = global;
    if (g.MergeSettings.MergeEnabled) {
        dispatchMergedCycle();
        return;
    }
    if (g.SaveInProgress)
        return;
    if (MainUi().checked(ui::KR4107LibsEnable1)) {
        if (!g.LibsSettings.ChannelDone[ch])
            CallHook(hooks.ProcessLibsScan, static_cast<uint8_t>(ch));
        return;
    }
    ProcessChannelScan(static_cast<uint8_t>(ch));
}

// Cooled detectors show their temperature with every scan.
bool readsDetectorTemperature(int ch)
{
    const DeviceConfig &device = global.DeviceConfigs[ch];
    const uint8_t type = device.DetectorType;
    return (type == DetectorHam92xx || type == DetectorSonyILX554 || type == DetectorSonyILX511 ||
            type == DetectorTCD1304) && device.TecEnable != 0;
}

bool correctsDarkForTemperature(int ch)
{
    const UiElement &tempCorrection = MainUi().element(ui::EnableTemperatureCorrection1);
    return global.DeviceConfigs[ch].DetectorType == DetectorHam92xx && tempCorrection.visible && tempCorrection.checked &&
           global.DarkTemperature[ch] > 0.01f;
}

// Board temperature correction of the saved dark (type-4 detectors).
void correctDarkForTemperature(int ch)
{
    Global &g = global;
    float volts = 0;
    platform::QVX_GetAnalogIn(g.DeviceHandles[ch], platform::QVX_AIN_BOARD_THERMISTOR, volts);
    g.BoardTemperature[ch] = static_cast<float>(BoardTemperature(volts));
    if (std::fabs(g.DarkTemperature[ch]) <= 0.01f)
        return;
    const float f = g.BoardTemperature[ch] / g.DarkTemperature[ch];
    const MeasConfig &m = g.MeasConfigs[ch];
    std::vector<double> &scope = g.ScopeData[static_cast<std::size_t>(ch)];
    const std::vector<double> &dark = g.DarkData[static_cast<std::size_t>(ch)];
    const int stop = std::min<int>({m.StopPixel, static_cast<int>(scope.size()) - 1, static_cast<int>(dark.size()) - 1});
    platform::ClearUpperVectorState();
    for (int p = m.StartPixel; p <= stop; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const auto c = static_cast<float>(f * dark[i] - dark[i]);
        scope[i] -= c;
    }
    g.TemperatureCorrected[ch] = true;
}

// The largest of n counts, at least 0; four running maxima, each in a register.
[[gnu::noinline]] double PeakOf(const double *counts, int n)
{
    double m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    int i = 0;
    for (; i + 3 < n; i += 4) {
        m0 = std::max(m0, counts[i]);
        m1 = std::max(m1, counts[i + 1]);
        m2 = std::max(m2, counts[i + 2]);
        m3 = std::max(m3, counts[i + 3]);
    }
    for (; i < n; ++i)
        m0 = std::max(m0, counts[i]);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

// The device's saturation flags into the channel's row; true when a pixel is saturated. On x86,
// eight pixels a step: their flags widened to words with zeros, tested as one word.
[[gnu::noinline]] bool CopySaturationFlags(const uint8_t *flags, uint32_t *row, int n)
{
    int i = 0;
    uint64_t any = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i zero = _mm_setzero_si128();
    __m128i seen = zero;
    for (; i + 8 <= n; i += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(flags + i));
        seen = _mm_or_si128(seen, bytes);
        const __m128i halves = _mm_unpacklo_epi8(bytes, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + i), _mm_unpacklo_epi16(halves, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(row + i + 4), _mm_unpackhi_epi16(halves, zero));
    }
    any = static_cast<uint64_t>(_mm_cvtsi128_si64(seen));
#endif
    for (; i < n; ++i) {
        row[i] = flags[i];
        any |= flags[i];
    }
    return any != 0;
}

// A channel's scan as the device gave it, with the settings it was armed with: its rows are kept
// from scan to scan.
struct Reception {
    std::vector<double> counts;
    std::vector<uint8_t> flags;
    MeasConfig config{};
    uint32_t timestamp = 0;
    int32_t handle = 0;
    bool read = false;
    bool flagsRead = false;
};

PerChannel<Reception> &receptions()
{
    static PerChannel<Reception> rows;
    return rows;
}

// The settings the channel's scans under way were armed with. A device takes no configuration
// without an average: a channel armed by nobody yet measures with the settings in force.
const MeasConfig &armedConfig(int ch)
{
    const Global &g = global;
    return g.ArmedConfigs[ch].NrOfAverages > 0 ? g.ArmedConfigs[ch] : g.MeasConfigs[ch];
}

// Reads the scan, and its saturation flags where the channel detects saturation, from the device
// into the channel's reception rows. The device is then done with the scan.
void receive(int ch)
{
    Global &g = global;
    const DeviceConfig &device = g.DeviceConfigs[ch];
    Reception &r = receptions()[ch];
    r.handle = g.DeviceHandles[ch];
    r.config = armedConfig(ch);
    r.read = false;
    r.flagsRead = false;
    if (!scanRangeFits(ch, r.config))
        return;
    if (r.counts.size() < device.NrPixels)
        r.counts.resize(device.NrPixels);
    r.read = platform::QVX_GetScopeData(r.handle, r.timestamp, r.counts.data(), device.NrPixels) == 0;
    if (r.config.SaturationDetection != 0) {
        if (r.flags.size() < device.NrPixels)
            r.flags.resize(device.NrPixels);
        r.flagsRead = platform::QVX_GetSaturatedPixels(r.handle, r.flags.data(), device.NrPixels) == 0;
    }
}

// Takes the received scan into the channel's rows, corrects and hands it on; answers whether a
// scan was read, its maximum (taken while the integration time is auto-adjusted, else left as it
// was) and whether the channel was armed again meanwhile. A scan received ahead was armed past.
bool takeAndProcess(int ch, bool receivedAhead, bool wasSaturated, double &maximum, bool &armed)
{
    Global &g = global;
    if (!receivedAhead)
        receive(ch);
    Reception &r = receptions()[ch];
    const MeasConfig &m = r.config;
    const bool fits = scanRangeFits(ch, m);
    const int count = fits ? m.StopPixel - m.StartPixel + 1 : 0;

    const bool read = fits && r.read;
    // A scan the device could not give (it went meanwhile) leaves the rows as they were: the
    // last scan is neither corrected nor processed again. A merge cycle still counts it.
    if (!read && !g.SimulationMode && !g.MergeSettings.MergeEnabled) {
        armed = receivedAhead;
        return false;
    }
    if (fits) {
        if (read && !g.SaveInProgress) {
            g.ScanTimestamp[ch] = r.timestamp;
            g.ScanConfigs[ch] = m;
            g.ScanConfigKnown[ch] = true;
            g.ScanRuns[ch] = g.RunNumber;
            std::copy_n(r.counts.begin(), count, g.ScopeData[ch].begin() + m.StartPixel);
        }
        platform::ClearUpperVectorState();  // before the per-pixel loops
        // The maximum is for the auto-adjusted integration time alone.
        if (read && g.AAIApplyAutoAdjust)
            maximum = PeakOf(r.counts.data(), count);

        if (m.SaturationDetection != 0) {
            if (!r.flagsRead) {  // no flags: nothing saturated
                r.flags.resize(std::max(r.flags.size(), static_cast<std::size_t>(count)));
                std::fill_n(r.flags.begin(), count, uint8_t{0});
            }
            if (CopySaturationFlags(r.flags.data(), g.SaturatedPixels[ch].data() + m.StartPixel, count))
                g.ChannelSaturated[ch] = true;
            if (g.ChannelSaturated[ch] != wasSaturated)
                CallHook(hooks.RepaintStatusBar, static_cast<uint8_t>(ch));
        }
    }

    if (MainUi().checked(ui::UseNonLinearityCorrection1) && g.NonLinearityValid[ch] && !g.SaveInProgress)
        ApplyNonLinearityCorrection(static_cast<uint8_t>(ch));

    if (readsDetectorTemperature(ch))
        UpdateTemp(static_cast<uint8_t>(ch));

    if (g.AAIApplyAutoAdjust && g.AutoAdjustDarkValid) {
        InterpolateAutoAdjustDark(static_cast<uint8_t>(ch));
    } else if (correctsDarkForTemperature(ch) && !g.SaveInProgress && static_cast<std::size_t>(ch) < g.DarkData.size()) {
        correctDarkForTemperature(ch);
    }

    // The device is done with: its next scan runs while this one is processed.
    armed = receivedAhead || armsBeforeProcessing(ch);
    if (armed && !receivedAhead)
        rearm(ch);
    dispatch(ch);
    return read;
}

// The channel whose device has that handle; -1 when none has.
int channelOfHandle(platform::LPARAM handle)
{
    for (int c = 0; c < ChannelCount(); ++c)
        if (global.DeviceHandles[c] == handle)
            return c;
    return -1;
}

// A scan's handling once it is read: the channel's counters and panels, its rows, processing and
// its next scan.
void handleScan(int ch, bool receivedAhead)
{
    Global &g = global;
    const uint32_t run = g.RunNumber;
    g.ScanSmoothed[ch] = false;
    g.SavedDarkSubtracted[ch] = false;
    g.TemperatureCorrected[ch] = false;
    ++g.ScanCounter[ch];
    if (g.AutoConfigDone || !g.NormalProcessing[ch] || g.TimeSeriesRunning)
        setPanel(ch, ScanCountPanel, countText(ch, {}, g.ScanCounter[ch]));
    if (!g.NormalProcessing[ch])
        setPanel(ch, ScanCountPanel, countText(ch, u"NrACScan: ", g.ScanCounter[ch]));
    g.MeasurementPending[ch] = false;
    const bool wasSaturated = g.ChannelSaturated[ch];
    g.ChannelSaturated[ch] = false;
    if (g.ScansOutstanding[ch] > 0) {
        --g.ScansOutstanding[ch];
        g.MeasurementPending[ch] = g.ScansOutstanding[ch] > 0;
        if (!g.TimeSeriesRunning)
            setPanel(ch, TriggerPanel, countText(ch, {}, g.ScansOutstanding[ch]));
    }

    bool read = false;
    double maximum = std::nan("");
    bool armed = receivedAhead;
    // No messages are pumped before the scan is read: the device would wait for its next scan
    // meanwhile, and a command of the user would run inside the handler. The other channels'
    // scans, the frames and the user's input come in their turn once the handler has returned.
    if (takesPart(ch))
        read = takeAndProcess(ch, receivedAhead, wasSaturated, maximum, armed);
    // A Start or Stop during the processing began another run, which arms its own scans.
    if (g.RunNumber != run)
        return;
    if (g.AAIApplyAutoAdjust && read && !std::isnan(maximum))
        AutoAdjustIntegrationTime(static_cast<uint8_t>(ch), maximum);
    if (!armed)
        rearm(ch);
}

// Scans received and armed past, waiting for their processing in the order they came, each with
// the run it was measured in. The list is a child of the window the scans came to and goes with
// it; the call that processes the scans is an event to it.
class WaitingScans : public QObject {
public:
    using QObject::QObject;

    struct Entry {
        int channel = 0;
        uint32_t run = 0;
    };

    bool holds(int ch) const
    {
        return std::any_of(m_entries.begin(), m_entries.begin() + m_count, [ch](const Entry &e) { return e.channel == ch; });
    }
    bool empty() const { return m_count == 0; }
    // A channel waits with one scan at most: its next message processes the scan first.
    void push(int ch, uint32_t run) { m_entries[static_cast<std::size_t>(m_count++)] = {ch, run}; }
    Entry takeFirst()
    {
        const Entry first = m_entries[0];
        std::move(m_entries.begin() + 1, m_entries.begin() + m_count, m_entries.begin());
        --m_count;
        return first;
    }

    bool callPosted = false;

    bool event(QEvent *e) override;

private:
    std::array<Entry, MaxChannels> m_entries{};
    int m_count = 0;
};

// The main window's waiting list; with make, one is made for a window that has none.
WaitingScans *waitingScans(bool make)
{
    static QPointer<WaitingScans> list;
    QObject *window = MainWindowHandle();
    if (list && list->parent() == window)
        return list;
    if (!make || !window)
        return nullptr;
    list = new WaitingScans(window);
    return list;
}

// Each waiting scan is handled, in the order they came, as its message would have been at this
// moment, unless its run has ended or its device has gone from its channel meanwhile. The scans
// are taken from the list one at a time: a processing may pump messages, and a channel's next
// scan then still finds its own waiting before it.
void processWaitingScans(WaitingScans &list)
{
    const QPointer<WaitingScans> waiting = &list;
    while (waiting && !waiting->empty()) {
        const WaitingScans::Entry e = waiting->takeFirst();
        const Global &g = global;
        if (e.run == g.RunNumber && !g.ProgramClosing && measuringOrSeries() &&
            channelOfHandle(receptions()[e.channel].handle) == e.channel)
            handleScan(e.channel, true);
    }
}

// The call that processes the waiting scans. One is under way at a time: its storage is kept,
// so that a call allocates nothing.
class ProcessWaitingScansEvent : public QEvent {
public:
    // Nothing to undo if it threw: no path that would hand the storage back to the heap.
    ProcessWaitingScansEvent() noexcept : QEvent(type()) {}
    static Type type()
    {
        static const auto registered = static_cast<Type>(registerEventType());
        return registered;
    }
    static void *operator new(std::size_t size)
    {
        if (size > sizeof(s_storage) || s_inUse)
            return ::operator new(size);
        s_inUse = true;
        return s_storage;
    }
    static void operator delete(void *p)
    {
        if (p == s_storage)
            s_inUse = false;
        else
            ::operator delete(p);
    }

private:
    alignas(QEvent) static inline unsigned char s_storage[sizeof(QEvent)];
    static inline bool s_inUse = false;
};

bool WaitingScans::event(QEvent *e)
{
    if (e->type() != ProcessWaitingScansEvent::type())
        return QObject::event(e);
    callPosted = false;
    processWaitingScans(*this);
    return true;
}

// The scan waits for its processing; one queued call processes all scans waiting by then.
void queueProcessing(WaitingScans &list, int ch)
{
    list.push(ch, global.RunNumber);
    if (!list.callPosted) {
        list.callPosted = true;
        QCoreApplication::postEvent(&list, new ProcessWaitingScansEvent);
    }
}

// A scan message is taken only while a run goes on, and only when it was made in that run.
bool takesScanMessage(platform::MessageNumber message)
{
    const Global &g = global;
    return !g.ProgramClosing && measuringOrSeries() && message >= g.RunFirstMessage;
}

void onScan(platform::LPARAM handle, platform::MessageNumber message)
{
    Global &g = global;
    if (!takesScanMessage(message))
        return;
    const int ch = g.SimulationMode ? 0 : channelOfHandle(handle);
    if (ch < 0)
        return;
    // A channel's scans are processed in their order: the scans waiting before this one first.
    if (WaitingScans *waiting = waitingScans(false); waiting && waiting->holds(ch)) {
        processWaitingScans(*waiting);
        onScan(handle, message);
        return;
    }
    // When only processing is left once the scan is read, the scan is read and the channel armed
    // at once, and processed after the scans already waiting in the window's queue have been
    // read and armed likewise: devices measuring in step then wait for one read each, not for
    // every other channel's processing. Its processing is queued before the channel is armed,
    // so that it comes before the next scan's message.
    if (takesPart(ch) && g.ScansOutstanding[ch] == 0 && armsBeforeProcessing(ch) && !readsDetectorTemperature(ch) &&
        !correctsDarkForTemperature(ch)) {
        if (WaitingScans *waiting = waitingScans(true)) {
            receive(ch);
            queueProcessing(*waiting, ch);
            rearm(ch);
            return;
        }
    }
    handleScan(ch, false);
}

void onStoreToRamBlock(platform::WPARAM scans, platform::LPARAM handle)
{
    Global &g = global;
    const int ch = g.ProgramClosing ? 0 : channelOfHandle(handle);
    if (ch < 0)
        return;
    // The rows were sized when the mode started; the device may report more scans than fit. The
    // scans read fill the rows from the first on: a failed read leaves no gap.
    const auto rows = std::min(g.StoreToRamScans.size(), g.StoreToRamTimestamps.size());
    for (platform::WPARAM i = 0; i < scans; ++i) {
        const auto next = static_cast<std::size_t>(std::max(g.StoreToRamCount, 0));
        if (next >= rows)
            break;
        std::vector<double> &row = g.StoreToRamScans[next];
        if (platform::QVX_GetScopeData(g.DeviceHandles[ch], g.StoreToRamTimestamps[next], row.data(), row.size()) == 0)
            ++g.StoreToRamCount;
    }
    platform::PostMessage(g_storeToRamWindow.data(), platform::WM_STORETORAM, 0, 0);
}

} // namespace

void SetStoreToRamWindow(QObject *window)
{
    g_storeToRamWindow = window;
}

void OnScanReady(platform::WPARAM wParam, platform::LPARAM lParam, platform::MessageNumber message)
{
    if (wParam == 0)
        onScan(lParam, message);
    else if (wParam > 0)
        onStoreToRamBlock(wParam, lParam);
    else
        platform::ShowMessage(QStringLiteral("Message.WParam = ") + QString::number(wParam));
}

} // namespace core
