#pragma once
// Calls up a layer: a lower module calls the hook, the higher module that owns the work installs
// it through a HookRegistration it keeps for as long as the work can be done. An empty hook does
// nothing. Calls within a layer, or down, never go through here.
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace core {

struct Hooks {
    // --- into the acquisition, from the device layer ---
    std::function<void()> StartStopbuttonClick;  // the Start/Stop command
    std::function<void()> AbortAutoSave;         // a running autosave ended as its Abort ends it

    // --- into the main window ---
    std::function<void()> CloseMainWindow;       // closes the main window (the program ends)
    std::function<void()> grresetbtnClick;       // the chart's Graphic Reset command
    std::function<void()> ResetCurveFitting;     // chart fitting: degree 4, its series inactive
    std::function<void()> TakeStatusBarTops;     // StatusBarTops := the bars' current tops
    std::function<void()> ResetLeftAxis;         // left axis to the scope range, title "Counts"
    std::function<void(double min, double max, const QString &title)> SetLeftAxis; // chart's left axis
    // The chart's part of the window configuration (layout, series, bottom axis, saved graphs).
    std::function<void(bool full)> ConfigureChart;
    std::function<int(bool maximum)> BottomAxisScreenPos; // bottom axis end on screen
    std::function<void()> EditWavExit;             // cursor wavelength edit applied
    std::function<void(float wavelength)> SetCursorWavelength; // chart cursor moved there
    std::function<void()> ClearSavedGraphs;        // saved graphs removed from the chart
    std::function<void()> RecomputeWhiteTile;      // a white tile in use, for the channels now present
    std::function<void(uint8_t ch)> RepaintStatusBar; // the channel's saturation state changed
    std::function<void(uint8_t ch)> RefillChannelSeries; // the channel's chart series refilled
    std::function<void()> RepaintChart;            // main chart repainted (queued)
    std::function<void()> UpdateCursorStatus;      // cursor texts of the status bars
    std::function<void()> RefreshHardwareWindow;   // a visible Setup Hardware window shows anew
    std::function<void(bool show)> ShowSaturationLog; // TsatlogF visible or not
    std::function<void()> ShowPeakTracer;          // lays out and shows the peak tracer window
    std::function<void()> UpdateFwhmTable;         // "Show All FWHM" table
    std::function<void()> RestoreMainWindowState;  // after a fast autosave: SavedWindowState
    std::function<void()> HideAutoSaveForm;        // the autosave window hidden

    // --- into the acquisition, from the files and the device layer ---
    std::function<void()> RecomputeAllChannels;  // after a dark, reference or pixel range change
    std::function<void()> ReadMergeSettings;     // merge.ini into MergeSettings (detection, device change)
    // "to All": the time and averages typed for all to those channels (instruments that came),
    // and into the edits
    std::function<void(const std::vector<int> &channels)> GiveValuesTypedForAll;

    // --- into the applications: history, irradiance, colour, special modes, service ---
    std::function<void(uint8_t mode)> StartTimeSeries; // 0 history, 1 colour, 2 irradiance
    std::function<void()> StopTimeSeries;          // ends a running time series as its Exit does
    std::function<void()> TimeSeriesDevicesChanged; // a series on takes up the devices now present
    // The store-to-RAM window, likewise; answers what it tells once the change's own messages are
    // shown (empty: nothing).
    std::function<QString()> StoreToRamDevicesChanged;
    // The applications' forms open at a device change show the channels now (each list's choice
    // kept on its instrument).
    std::function<void()> ShowApplicationDevicesAnew;
    // Before a change keeps the devices' settings: a recording's own time and single average give
    // way to what its instrument measured with before (the change arms a recording anew).
    std::function<void()> StoreToRamDevicesChanging;
    std::function<void()> ResetExcelSheetCount;    // spreadsheet continuation sheets to 0
    std::function<void(uint8_t ch)> ProcessLibsScan; // LIBS: one laser shot of the channel
    std::function<void(uint8_t group)> ProcessLibsMergeGroup; // LIBS: a merge group's shots
    std::function<void()> LibsDelay;               // LIBS pacing wait before a re-arm
    // Fibre switch, for every channel's scan (it acts on channel 0's only): the set-up of the
    // next scan before a re-arm, and the step that runs first in the scan's processing.
    std::function<void(uint8_t ch)> SetFosMeasurementParams;
    std::function<void(uint8_t ch)> ProcessFosScan;
    std::function<int16_t()> GetIrrChartChannel;   // channel of the irradiance chart
    std::function<void(uint8_t ch)> ProcessIrradianceChartScan; // irradiance chart's scan
    std::function<void()> UpdateCalibrationCounts; // intensity calibration's counts plot
    std::function<void(uint8_t ch)> ProcessDarkCalibrationData; // auto-adjust dark calibration
    std::function<void()> RefillIrrCalibrationDark; // irradiance calibration tab's dark curve anew
    std::function<void(int channel)> IrrCalLoadedFromEEprom; // irradiance form: "Loaded from EEprom"
    // Irradiance auto-adjust settings read into the irradiance form; warn: about missing darks.
    std::function<void(bool warn)> LoadAutoAdjustSettings;
    std::function<void()> DetectorTestProcessData; // detector test form, channel 0
    std::function<void()> UpdateLabChart;          // L*a*b* chart window
    std::function<void(uint8_t ch)> ProcessTimeSeriesScan; // time-series engine
    std::function<void()> UpdateOxygenDisplay;     // oxygen window
    std::function<void()> UpdateChemDisplay;       // concentration window
    // Wavelength range [low, high] that the drift correction may correct on a channel; installed
    // by the drift set-up. While it is empty no drift correction is applied.
    std::function<void(int16_t channel, float &low, float &high)> DriftCommonRange;

    // Observes the start of each channel's processing (tests and benchmarks).
    std::function<void(uint8_t ch)> ChannelScanProcessing;
};

extern Hooks hooks;

// Calls a hook when it is installed.
template <typename Hook, typename... Args>
void CallHook(const Hook &hook, Args &&...args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// The hooks one installer has set, emptied again when it goes: a hook never outlives the
// object its function captures.
class HookRegistration {
public:
    HookRegistration() = default;
    HookRegistration(HookRegistration &&other) noexcept : m_resets(std::exchange(other.m_resets, {})) {}
    HookRegistration &operator=(HookRegistration &&other) noexcept
    {
        if (this != &other) {
            clear();
            m_resets = std::exchange(other.m_resets, {});
        }
        return *this;
    }
    HookRegistration(const HookRegistration &) = delete;
    HookRegistration &operator=(const HookRegistration &) = delete;
    ~HookRegistration() { clear(); }

    template <typename Signature, typename Function>
    void install(std::function<Signature> Hooks::*hook, Function &&function)
    {
        hooks.*hook = std::forward<Function>(function);
        m_resets.push_back([hook] { hooks.*hook = nullptr; });
    }

    void clear()
    {
        for (const auto &reset : m_resets)
            reset();
        m_resets.clear();
    }

private:
    std::vector<std::function<void()>> m_resets;
};

} // namespace core
