#pragma once
// The shared state of the program: channel and device tables, spectra, display geometry and run
// flags. Plain data read and written directly by every module (one thread, no locks).
#include "state/kit/toldonce.h"
#include "state/records.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace core {

constexpr int MaxChannels = 8;
constexpr int MaxPixels = 3648;          // pixels of the largest detector
constexpr int SavedGraphSlots = 12;
constexpr int SavedGraphLength = MaxChannels * MaxPixels;
constexpr int NoDevice = 1000;           // the driver's "no handle"

template <typename T>
using PerChannel = std::array<T, MaxChannels>;

// One spectrum per channel, each MaxPixels long.
template <typename T>
using ChannelSpectra = std::vector<std::vector<T>>;

enum MeasurementMode : uint8_t { ModeScope = 0, ModeAbsorbance = 1, ModeTransmittance = 2, ModeIrradiance = 3 };

struct Global {
    Global();

    // Channel and device tables
    int16_t NrOfChannels = 0;
    PerChannel<int16_t> ChannelActive{};
    PerChannel<int32_t> DeviceHandles{};
    PerChannel<QString> ChannelNames;
    PerChannel<QString> ChannelLabels;
    PerChannel<DeviceIdentity> DeviceIdentities{};
    PerChannel<SecureBlock> SecureBlocks{};
    PerChannel<DeviceConfig> DeviceConfigs{};
    PerChannel<MeasConfig> MeasConfigs{};
    // What the session set for each instrument it has had, by serial number, beyond what the
    // instrument's memory holds (which is read from it at every plug-in): kept for the instruments
    // present as each device change begins, and taken again by one that stays or comes back with
    // the detector they were set for. An instrument that shares its serial number with another
    // has none (the two cannot be told apart).
    struct InstrumentSessionSettings {
        QString Serial;
        uint8_t DetectorType = 0;  // the detector they were set for
        uint16_t NrPixels = 0;
        // Its detector's integration-time limits, within which "to All" reaches it while it is away.
        float MinIntegrationTime = 0;
        float MaxIntegrationTime = 0;
        // Its measurement settings as the close would store them in the stand-alone block, its
        // smoothing included; the pixel range is its device's.
        MeasConfig Measurement{};
        QStringList SettingsLines;  // its settings file's lines as the close would write them
        std::optional<QString> Name;          // renamed in the session
        std::optional<uint8_t> NonLinEnable;  // switched in the session
    };
    std::vector<InstrumentSessionSettings> SessionSettings;
    // The channel's name and non-linearity switch were set in the session, not read from its device.
    PerChannel<bool> NameSetInSession{};
    PerChannel<bool> NonLinEnableSetInSession{};
    // The time and averages last taken by every channel while "to All" was ticked, as the edits
    // showed them; empty until then.
    QString TimeTypedForAll;
    QString AveragesTypedForAll;
    // Serial numbers two listed instruments were found to share, each told once.
    QStringList SharedSerialsTold;
    // False until the channel's configuration has been read from its device (or restored from
    // its backup): nothing unread is ever written back to a device or a backup.
    PerChannel<bool> DeviceConfigRead{};
    // Blackened (optically covered) pixels at the left and right end of each detector, as the
    // board assembly form sets them; kept beside the protected block, 0 until set.
    PerChannel<uint8_t> BlackPixelsLeft{};
    PerChannel<uint8_t> BlackPixelsRight{};
    std::array<std::array<double, 5>, MaxChannels> WavelengthCoefs{};
    PerChannel<uint8_t> SyncRoles{};
    bool SyncMode = false;
    uint8_t SyncMaster = 0;
    bool HighResAdc = false;
    PerChannel<bool> HighResAdcActive{};
    int32_t MaxCounts = 16384;
    PerChannel<uint32_t> PwmFrequency{};
    PerChannel<uint8_t> PwmDuty{};
    PerChannel<float> DarkTemperature{};
    PerChannel<float> BoardTemperature{};

    // Run state
    bool SimulationMode = false;
    bool Measuring = false;
    bool ProgramClosing = false;
    bool DeviceListChanged = false;
    bool DevicesClosing = false;   // the main window's close began: device changes are no longer taken up
    bool StartUnfinished = false;  // a start-up step failed: the close writes no device state back
    bool ReenumerateDevices = false;
    bool IgnoreToAllClick = false;
    int16_t ComPortNumber = 0;
    int32_t NrOfPixels = 0;
    uint8_t MeasMode = ModeScope;
    QString SerialText;
    PerChannel<bool> DarkSaved{};
    PerChannel<bool> ReferenceSaved{};
    bool TimeSeriesRunning = false;
    bool TimeSeriesIdle = true;  // no time series on, running or paused
    int32_t CurrentAverages = 0;

    // Spectra, allocated by AllocateSpectrumArrays
    ChannelSpectra<double> ScopeData;
    ChannelSpectra<double> DisplayData;
    ChannelSpectra<double> DarkData;
    ChannelSpectra<double> ReferenceData;
    ChannelSpectra<double> WavelengthData;
    ChannelSpectra<uint32_t> SaturatedPixels;
    ChannelSpectra<double> FosReferenceData;
    ChannelSpectra<double> FosDarkData;
    ChannelSpectra<double> FosSwitchReference;
    ChannelSpectra<double> FosSampleData;
    ChannelSpectra<double> FosReferenceFactor;
    ChannelSpectra<double> SavedGraphData;      // SavedGraphSlots x SavedGraphLength
    ChannelSpectra<double> IrrSavedGraphData;   // 2 x MaxPixels
    std::vector<double> SpectrumBuffer;

    // Display geometry
    PerChannel<int16_t> DisplayStartPixel{};
    PerChannel<int16_t> DisplayStopPixel{};
    PerChannel<int16_t> SkipPixelsLeft{};
    PerChannel<int16_t> SkipPixelsRight{};
    float MinWavelength = 0;
    float MaxWavelength = 0;
    float CursorWavelength = 0;
    float SavedBottomAxisMin = 0;
    float SavedBottomAxisMax = 0;
    PerChannel<int16_t> StatusBarTops{};

    // Non-linearity correction in use
    PerChannel<bool> NonLinearityValid{};
    bool NonLinearityCorrectionOn = false;
    std::array<std::array<double, 8>, MaxChannels> NonLinCoefs{};
    PerChannel<int32_t> NonLinLowCounts{};
    PerChannel<int32_t> NonLinHighCounts{};

    // Directories and names
    QString ProgramDir;   // settings directory, with a trailing '/'
    QString DataDir;
    // Folders that settings files named for what the program saves, found gone and told (the
    // data folder took their place): not told again until found again.
    kit::ToldOnce GoneFoldersTold;
    QString ExperimentName;
    QString LastOpenDir;
    QString ChemDir;

    // Merge groups: group 0 = individual, 1 = Merge1, 2 = Merge2
    struct TMergeSettings {
        bool MergeEnabled = false;
        std::array<uint8_t, MaxChannels> MergeGroup{};
        std::array<QString, 2> MergeGroupName;
        bool MergeInScopeMode = false;
    } MergeSettings;

    // Feature variables, each group added by the module that owns the feature.
    // --- spectrum files, saved graphs and experiment naming ---
    // Saved graphs of the main chart: one record per slot, the values in SavedGraphData.
    struct Displayrecord {
        uint8_t Loaded = 0;                 // 1 = the slot holds a read spectrum file
        QString SerialNumber;               // 9 characters as read from the file
        std::array<float, 5> Coefficients{};
        int16_t StartPixel = 0;
        int16_t StopPixel = 0;
        int16_t Version = 0;                // 40, 50, 60, 70 or 73
        double LaserWavelength = 0;
        QString FileName;                   // set by the chart, not by the readers
        std::vector<float> Wavelengths;     // points of a multichannel file (up to SavedGraphLength)
        QString GroupName;                  // merge group name of a multichannel file
    };
    std::array<Displayrecord, SavedGraphSlots> Displays;
    std::array<int16_t, SavedGraphSlots> SavedGraphShown{};
    std::array<int16_t, SavedGraphSlots> SavedGraphChannel{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    PerChannel<int16_t> ChannelInSavedGraph{};
    bool SavedGraphDisplayed = false;
    uint8_t FileMode = ModeScope;           // mode of the spectrum file read last
    // The curve of the main chart right-clicked last: its series index (-1 none), its channel
    // and its saved-graph slot (100 = none of them).
    int16_t ClickedSeries = -1;
    uint8_t ClickedChannel = 100;
    uint8_t ClickedSavedGraph = 100;
    // Lines of the main chart's title; the comment display fills them, the chart shows them.
    std::vector<QString> Chart1TitleLines;
    bool Chart1TitleAlignLeft = false;

    // Text exports: the Convert Graph commands set the header option before each file; the
    // equidistant grid is kept in "equi.ini". Irradiance is always absolute here, so irradiance
    // exports add the photon counts.
    bool ExportWithoutHeader = false;
    bool AbsoluteIrradianceFiles = true;
    double EquiStartWavelength = 200;
    double EquiStopWavelength = 1100;
    double EquiInterval = 1;

    // Experiment naming: the prepared names (no directory) and the last number per mode.
    PerChannel<QString> ExperimentFiles;
    std::array<int32_t, 4> ExperimentCounters{};
    std::array<int32_t, 4> ExperimentCountersX{};

    // Read by the spectrum files from the acquisition, the main window, the irradiance and the
    // LIBS settings; their owners keep them up to date.
    PerChannel<uint32_t> ScanTimestamp{};           // 10 us ticks of the channel's last scan
    PerChannel<int16_t> SmoothingPixels{};
    PerChannel<bool> TemperatureCorrected{};
    PerChannel<bool> SavedDarkSubtracted{};
    bool AutoSaveRunning = false;
    bool AutoSaveFast = false;
    bool AutoComment = false;
    bool SatLogToFile = false;
    int16_t SaturationSetting = 0;
    PerChannel<bool> ChannelSaturated{};
    double RamanLaserWavelength = 785.0;
    ChannelSpectra<double> WhiteTile = ChannelSpectra<double>(MaxChannels, std::vector<double>(MaxPixels));
    ChannelSpectra<float> IntensityCalibration =
        ChannelSpectra<float>(MaxChannels, std::vector<float>(MaxPixels));
    PerChannel<float> IntCalIntegrationTime{};
    PerChannel<bool> IntensityCalibrated{};
    PerChannel<int32_t> FiberDiameter{};
    double ColorTemperature = 0;
    bool AutoAdjustDarkValid = false;
    // The LIBS hardware set-ups: which of laser and spectrometer triggers the other.
    enum LibsHardwareSetup : uint8_t { SpectrometerTriggersLaser = 0, LaserTriggersSpectrometer = 1 };
    struct TLibsSettings {
        std::array<double, MaxChannels> FixedIntDelay{2, 2, 2, 2, 2, 2, 2, 2};
        bool AutoSaveSpectra = false;
        bool DisableGraph = false;
        int16_t NrOfMeasurements = 10;
        bool VariableIntDelay = false;
        std::array<double, MaxChannels> IntDelayFirst{1, 1, 1, 1, 1, 1, 1, 1};
        std::array<double, MaxChannels> IntDelayLast{5, 5, 5, 5, 5, 5, 5, 5};
        uint32_t TimeBetweenScans = 1000;
        double PulseWidth = 15.0;
        uint8_t HardwareSetup = SpectrometerTriggersLaser;  // a LibsHardwareSetup
        uint32_t NrOfAverages = 0;
        // Laser shots averaged into one spectrum: none set counts as one.
        uint32_t AveragesPerSpectrum() const { return NrOfAverages == 0 ? 1 : NrOfAverages; }
        PerChannel<uint32_t> CurAverages{};
        PerChannel<int16_t> CurMeasurement{};
        PerChannel<bool> ChannelDone{};
        bool Stopped = false;
        std::array<std::array<uint8_t, 3>, MaxChannels> SavedTrigger{};
        bool SingleScanOnHWTrigger = false;
        double LaserDelay = 0.0;
    } LibsSettings;
    PerChannel<uint32_t> LibsTicks{};   // [0]: tick count (ms) of the last laser shot
    // Fibre switch in front of channel 0: the side reported by the switch-time check (1
    // reference, 0 sample), the path in use, scans counted on the reference side and on the
    // sample side since the last switch, the interval's start (date and time of day in days)
    // and elapsed time, the reference side's integration time (ms) and averages, the smoothing
    // of the saved FOS dark, and a FOS dark to be taken through the TTL shutter.
    uint8_t FosChannel = 0;
    bool FosOnReference = false;
    uint32_t FosScansSinceSwitch = 0;
    uint32_t FosScanCount = 0;
    double FosStartDate = 0;
    double FosStartTime = 0;
    double FosElapsed = 0;
    double FosElapsedSeconds = 0;
    float FosIntTime = 0;
    int16_t FosAverages = 1;
    PerChannel<int16_t> FosRefSmoothing{};
    PerChannel<int16_t> FosDarkSmoothing{};
    PerChannel<bool> FosDarkPending{};


    // --- settings files and per-device settings ---
    // Per-device settings file "<serial>.ini" (per channel or global) and what it sets.
    PerChannel<int16_t> SplineEnabled{};          // 1 = the channel is drawn through the spline
    PerChannel<bool> ExtTrigSaveSpectrum{};
    PerChannel<bool> SaveSpectrumOnDI{};
    PerChannel<bool> SaveReferenceOnDI{};
    PerChannel<bool> SaveDarkOnDI{};
    PerChannel<uint16_t> ScansPerTrigger{};       // scans per external trigger
    PerChannel<int16_t> ScansOutstanding{};       // scans still expected of the current burst
    std::array<float, 4> YAxisMin{};              // left-axis range per display mode
    std::array<float, 4> YAxisMax{};
    bool PrintBlackWhite = false;
    bool ShutterDark = false;
    bool PrescanMode = false;
    bool AutoSaveAFAP = false;
    bool SatShowInGraph = false;
    bool SatLogToScreen = false;
    int32_t SatDisplayBits = 0;                   // SatShowInGraph, SatLogToScreen, SatLogToFile
    float AutoSaveFirstDelay = 0;                 // s
    float AutoSaveInterval = 0;                   // s
    int32_t AutoSaveNumber = 0;
    // The main chart's bottom-axis range as shown; the chart keeps it up to date, the close
    // stores it in the per-device settings.
    double BottomAxisMinimum = 0;
    double BottomAxisMaximum = 0;

    // Display settings: "prefs.ini", "curstep.ini", "lines.ini".
    std::array<std::array<double, 4>, 4> AxisRanges{};  // per mode: x min, x max, y min, y max
    double CursorStepSmall = 0;                         // nm
    double CursorStepLarge = 0;                         // nm
    // Pen of one of the chart's first 20 series (0..7 channels, 8..19 saved graphs). Colour in
    // the platform's value (red in the low byte, blue in the high byte); Style 0 solid, 1 dash,
    // 2 dot, 3 dash-dot, 4 dash-dot-dot, higher values the platform's other pen styles.
    struct ChartSeriesLine {
        int32_t Color = 0;
        int32_t Width = 1;
        int32_t Style = 0;
        bool SmallDots = false;
    };
    std::array<ChartSeriesLine, 20> ChartSeriesLines{};
    // The pen of each channel's curve (an index among the first 8 lines): an instrument keeps its
    // pen when a device change moves it to another channel.
    PerChannel<uint8_t> ChannelPens{0, 1, 2, 3, 4, 5, 6, 7};
    // The instrument (serial number, empty for none) at each channel as the window was last fully
    // configured: at the next full configuration what follows its instrument (the pens, the
    // integral ranges and integral.ini's curve numbers) follows it from there.
    PerChannel<QString> ConfiguredSerials;

    // Application settings: process outputs, oxygen, chemometry models, LIBS.
    std::array<float, 16> DigitalOutThresholds{};  // 8 minima, then 8 maxima
    std::array<bool, 8> DigitalOutInvert{};
    std::array<float, 16> AnalogOutRanges{};       // 8 lower ends, then 8 upper ends
    std::array<float, 3> AnalogOutSettings{};      // function of output 0, of output 1, range
    double LibsMinIntDelay = 0;                    // us
    PerChannel<double> OxLowStandard{};
    PerChannel<double> OxHighStandard{};
    PerChannel<double> OxK{};
    PerChannel<double> OxIo{};
    PerChannel<double> OxPeakWavelength{};
    PerChannel<QString> OxUnit;                    // at most 10 characters
    PerChannel<QString> ChemModelFiles;
    // Set by the main window's application launchers: the process-control output device (2: the
    // spectrometers' own outputs), the chosen lamp calibration file, a detector test started.
    uint8_t DAQType = 0;
    QString LampFile;
    bool DetectorTestActive = false;

    // --- oxygen and chemometry ---
    // The oxygen settings form's two calibration spectra (pixels 0 .. 2047 of the chosen channel).
    static constexpr int OxygenPixels = 2048;
    std::vector<double> OxLowSpectrum = std::vector<double>(OxygenPixels);
    std::vector<double> OxHighSpectrum = std::vector<double>(OxygenPixels);
    // Chemometry model of each channel: the band from ChemPeak - ChemWidth to ChemPeak +
    // ChemWidth (nm), the concentration unit, and the line c0 + c1 A + c2 A^2 with its fit's
    // standard deviation.
    struct ChemCoefficients {
        double c0 = 0;
        double c1 = 0;
        double c2 = 0;
        double StandardDeviation = 0;
    };
    PerChannel<double> ChemPeak{};
    PerChannel<double> ChemWidth{};
    PerChannel<QString> ChemUnits;
    PerChannel<ChemCoefficients> ChemCoefs{};
    // The points of the line last loaded into or accepted in the chemometry settings form: point
    // k (1 .. 30) at index k - 1, zero after ChemCalPointCount.
    static constexpr int ChemCalPoints = 30;
    std::array<long double, ChemCalPoints> ChemCalAbs{};
    std::array<long double, ChemCalPoints> ChemCalConc{};
    int32_t ChemCalPointCount = 0;
    // The concentration log (full name) and the records it holds.
    QString ChemOutputFile;
    int32_t ChemRecordCount = 0;

    // --- acquisition and scan processing ---
    // Arming and reading scans: a measure request is outstanding; scans received since the
    // start; the channels of a running time series; store-to-RAM scans (rows sized by the
    // store-to-RAM mode) with their time stamps (10 us ticks), the count read (rows 0 .. count - 1
    // hold them) and the time stamp of the first scan of the block.
    PerChannel<bool> MeasurementPending{};
    PerChannel<int32_t> ScanCounter{};
    // Every Start and Stop begins a run. A scan message made before RunFirstMessage, or a scan
    // received in a run before RunNumber, belongs to a stopped run and is dropped.
    uint32_t RunNumber = 0;
    uint64_t RunFirstMessage = 0;
    // Per channel: the configuration the device was prepared with last, the one its scans under
    // way were armed with, and the one the scan in ScopeData was measured with (ScanConfigKnown:
    // a scan has been taken since the channel was set up).
    PerChannel<MeasConfig> PreparedConfigs{};
    PerChannel<MeasConfig> ArmedConfigs{};
    PerChannel<MeasConfig> ScanConfigs{};
    PerChannel<bool> ScanConfigKnown{};
    PerChannel<uint32_t> ScanRuns{};  // the run (RunNumber) the scan in ScopeData was taken in
    PerChannel<int16_t> TimeSeriesChannels{};
    // The functions of a time series: [channel][function] the function is computed from that
    // channel's scans; per function its chart and output column 1 .. ActiveFunctionCount (0: not
    // used); per channel the time of day (ms since midnight) of the last row written and of the
    // last spreadsheet row; the time of day (fraction of a day) and the date (days) of the start.
    std::array<std::array<bool, 8>, MaxChannels> FunctionUsesChannel{};
    std::array<uint8_t, 8> TimeSeriesColumn{};
    uint8_t ActiveFunctionCount = 0;
    PerChannel<uint32_t> LastSaveTime{};
    PerChannel<uint32_t> LastSpreadsheetLogTime{};
    double TimeSeriesStartTime = 0;
    double TimeSeriesStartDate = 0;
    ChannelSpectra<double> StoreToRamScans;
    std::vector<uint32_t> StoreToRamTimestamps;
    int32_t StoreToRamCount = 0;
    uint32_t StoreToRamStartTime = 0;
    // Consumers of a scan besides the main path; off until their modules run them.
    bool AAIApplyAutoAdjust = false;    // irradiance settings: "Apply Auto Adjust integration time"
    int16_t IntCalChannel = 0;          // irradiance settings: channel of the intensity calibration
    bool DetectorTestVisible = false;   // the detector test form is shown
    bool LabChartVisible = false;       // the L*a*b* chart window is shown
    int16_t LabChartChannel = 0;        // channel chosen in the Color of Object form
    bool ColorTimeSeriesActive = false; // the running time series is a colour series
    bool IrrTimeSeriesActive = false;   // the running time series is an irradiance series
    bool FosSwitchDue = false;          // the fibre switch took enough scans on its side
    // Measurement progress: expected duration of one measurement (ms) and gauge position
    // (percent); integration time (ms) of the scans last armed by the fibre-switch cycle.
    float ExpectedScanTime = 0;
    float ProgressPosition = 0;
    float CurrentIntTime = 0;
    // Chart refill: most points per series.
    int32_t MaxChartPoints = 0;
    // Scan corrections: per-scan flag (cleared for every new scan), the smoothing width of each
    // channel's intensity calibration, the channels corrected for drift by the reference channel.
    PerChannel<bool> ScanSmoothed{};
    PerChannel<int16_t> IrrCalSmoothingPixels{};
    PerChannel<bool> DriftCorrect{};
    bool IrrChartVisible = false;   // the irradiance chart window (irrchartF) is shown
    QString IrrResultsFile;         // the irradiance chart's results text file, full path
    // Run flags of the applications, cleared by the run-state reset.
    bool LaserCalRunning = false;
    bool IntCalRunning = false;
    bool AutoAdjustDarkRunning = false;
    bool OxLedTiming = false;
    bool FosDarkSaved = false;
    bool FosReferenceSaved = false;
    bool FosSwitchPending = false;
    bool PhotonCountDisplay = false;
    bool Printing = false;
    bool SaveInProgress = false;
    bool AutoConfigDone = true;
    bool DriftReferenceSaved = false;
    bool DriftDarkSaved = false;
    uint8_t DriftReferenceChannel = 100;
    bool SavePeaks = false;
    int32_t ReducedCount = 0;
    uint8_t RunChannel = 0;
    PerChannel<bool> NormalProcessing{};
    PerChannel<int32_t> ShutterScanCount{};
    PerChannel<bool> DarkSavePending{};
    PerChannel<bool> ShutterDarkSingle{};         // the pending shutter dark is the channel's own
    // Periodic autosave: saves left and done per channel; this scan is to be saved; tick counts
    // (ms) of the series start [0] and of the last check [1].
    PerChannel<int32_t> AutoSaveScansLeft{};
    PerChannel<int32_t> AutoSaveDone{};
    PerChannel<bool> AutoSaveDue{};
    std::array<uint32_t, 2> AutoSaveTicks{};
    // Periodic autosave of merged cycles: a save is due with this cycle; saves left and done.
    bool AutoSaveMergedDue = false;
    int32_t AutoSaveMergedLeft = 0;
    int32_t AutoSaveMergedDone = 0;
    // The main window's state before a run saving as fast as possible minimised it.
    Qt::WindowStates SavedWindowState = Qt::WindowNoState;
    PerChannel<uint32_t> AutoConfigScans{};       // scans evaluated by the integration-time search
    // Irradiance auto-adjust settings, the last valid values of the irradiance settings' edits
    // (converted when an edit changes): limits in % of full scale, largest integration time and
    // scan duration in ms.
    double AAIMaxLimit = 90;
    double AAIMinLimit = 40;
    double AAIMaxInttime = 1000;
    bool AAIRecalcAvg = false;
    double AAIScanDuration = 1000;
    // The irradiance chart's two saved graphs.
    struct DisplayrecordIrrad62 {
        bool Loaded = false;
        bool Shown = false;
        bool Selected = false;       // chosen by a right click on its title line
        int16_t StartPixel = 0;
        int16_t StopPixel = 0;
        int16_t Version = 0;
        std::array<float, 5> Coefficients{};
        QString SerialNumber;
        int16_t Series = 0;          // the chart series that shows it: 6 or 7
        QString FileName;
    };
    std::array<DisplayrecordIrrad62, 2> IrrDisplays{};

    // --- irradiance time series: the functions F1..F8 and their output ---
    // A function's channel, parameter code (-1 disabled; 0..12 colour, 20..31 radiometric,
    // 40..43 photometric), peak parameter (-1 none, 0..6), observer (0 the 2-degree, 1 the
    // 10-degree one), geometry (0 cosine corrector or bare fibre, 1 sphere with the source
    // outside, 2 inside), ranges in nm, distance in m, solid angle in sr, the time its chart
    // shows (unit 0 s, 1 min, 2 h), and the Y axis (0 automatic, 1 YMin..YMax).
    struct IrrTimeFunction {
        uint8_t Channel = 0;
        int16_t Code = -1;
        int16_t Peak = -1;
        uint8_t Observer = 0;
        uint8_t Geometry = 0;
        double RadioFrom = 0;
        double RadioTo = 0;
        double PeakFrom = 0;
        double PeakTo = 0;
        double Distance = 1.0;
        double SolidAngle = 12.566370614359172;
        int32_t DisplaySpan = 1;
        uint8_t DisplayUnit = 1;
        uint8_t YAxisMode = 0;
        double YMin = 0;
        double YMax = 100;
    };
    std::array<IrrTimeFunction, 8> IrrTimeFunctions{};
    // Output of the irradiance time series: saved or not, every so many seconds, into this file;
    // and the states of the settings form's check boxes irrTimeNoDisplay ("Display No Graphics
    // ...") and chkIrrTimeCreateBackup ("Create Backup File").
    bool IrrTimeSave = false;
    int32_t IrrTimeSaveEvery = 0;
    QString IrrTimeOutputFile;
    bool IrrTimeNoDisplay = false;
    bool IrrTimeCreateBackup = true;

    // --- set-up dialogs ---
    // The PWM sweep: date (days) and time of day (fraction of a day) when it was enabled, and
    // the seconds since then at its last tick.
    double PwmStartDate = 0;
    double PwmStartTime = 0;
    double PwmElapsedSeconds = 0;

    // --- main window and chart ---
    // Chart cursor: its screen x on the chart, and whether the left mouse button holds it.
    int32_t CursorX = 0;
    bool CursorDragging = false;
    // "Save Background": the first 2048 values of channels 0 and 1 in reflectance mode.
    ChannelSpectra<double> BackgroundData = ChannelSpectra<double>(2, std::vector<double>(2048));
    double DensityFactor = 0;  // k of "Measure Density", kept in k.ini
    // FWHM marks on the chart: mark k (1 .. FwhmMarkCount) at index k - 1, its peak's wavelength
    // (nm) and its curve (1 .. 8 the channels' series, 9 .. 20 the saved-graph slots').
    static constexpr int MaxFwhmMarks = 20;
    int16_t FwhmMarkCount = 0;
    std::array<float, MaxFwhmMarks> FwhmMarkWavelength{};
    std::array<uint8_t, MaxFwhmMarks> FwhmMarkSeries{};
    // Thin layer: the chart's peak list (nm), the thickness limits (micron) and the log's records.
    std::vector<float> ChartPeakWavelengths;
    double ThinLayerMinThickness = 95;
    double ThinLayerMaxThickness = 105;
    int32_t ThinLayerLogCount = 0;
    QString ThinLayerLogFile;  // full path of the thickness log
    // Integral ranges, shaded and valued on the chart while "&Integrals" is checked; kept in
    // integral.ini. Series is the curve's number (1 .. 8 the channels', 9 .. 20 the saved-graph
    // slots'; 0 none).
    struct IntegralRange {
        bool Enabled = false;
        int16_t Series = 0;
        double FromWavelength = 0;
        double ToWavelength = 0;
        double Factor = 0;
    };
    static constexpr int IntegralRangeCount = 10;
    std::array<IntegralRange, IntegralRangeCount> IntegralRanges{};
    // The instrument (serial number, empty for none) owning each channel position of the values
    // kept by position (oxygen.ini, chem.ini and the values read from them), known from the
    // window's first configuration on: a device change moves the values with their instruments.
    std::optional<PerChannel<QString>> SettingsSlotOwners;
    // Stability settings (stable.ini): C change between two measurements, least C, time-out in
    // seconds (the L*a*b* chart's append command waits that long) and the online display.
    double StabilityDeltaC = 0;
    double StabilityMinC = 0;
    int32_t StabilityTimeout = 0;
    bool StabilityOnline = false;

    // --- history functions ---
    // The definitions of F1 .. F8 ("hcf.ini", ".hcf"): element i is F(i + 1).
    static constexpr int HistoryFunctionCount = 8;
    struct HCFrecord {
        uint8_t FunctionType = 0;     // 0 none, 1 integral, 2 expression, 3 view spectrum, 4 peak,
                                      // 5 oxygen or concentration, 6 script (7, 8 accepted)
        uint8_t MeasureMode = 0;      // MeasurementMode
        uint8_t Channel = 0;          // as stored: a value beyond the channels is no channel
        double FromWavelength = 0;    // nm
        double ToWavelength = 0;      // nm
        double MultiplyFactor = 0;    // integral's factor
        QString Expression;
        uint8_t XAxisFixed = 0;
        uint8_t YAxisFixed = 0;
        int32_t DisplayTime = 0;
        uint8_t DisplayTimeUnit = 0;  // 0 seconds, 1 minutes, 2 hours
        double YMin = 0;
        double YMax = 0;
        uint8_t PeakOutput = 0;       // 0 wavelength, 1 intensity
        int16_t NrOfPeaks = 0;        // peaks a view-spectrum function marks
        friend bool operator==(const HCFrecord &, const HCFrecord &) = default;
    };
    std::array<HCFrecord, HistoryFunctionCount> HcfFunctions{};
    // Output settings kept with the definitions, and the states of the function entry form's
    // check boxes Nodisplay ("Display No Graphics ...") and CreateBackup ("Create Backup File"),
    // which bind to these two.
    uint8_t HistorySave = 0;          // 1: the values are written to HistoryOutputFile
    int32_t HistorySaveEvery = 0;     // s; 0: every scan
    QString HistoryOutputFile;
    bool HistoryNoDisplay = false;
    bool HistoryCreateBackup = false;
    // Per function: a pixel its last computation used was saturated.
    std::array<bool, HistoryFunctionCount> FunctionSaturated{};
    // Measure mode in which an expression fetches its channel values.
    uint8_t CurrentFunctionMode = ModeScope;
    // Peaks of each view-spectrum function, oldest first: slot s (1 .. count) at index s - 1.
    static constexpr int PeakHistorySlots = 100;
    std::array<uint8_t, HistoryFunctionCount> PeakHistoryCount{};
    std::array<std::array<float, PeakHistorySlots>, HistoryFunctionCount> PeakHistoryWavelength{};
    std::array<std::array<float, PeakHistorySlots>, HistoryFunctionCount> PeakHistoryIntensity{};

    // --- colour measurement ---
    // The channels active before the L*a*b* chart switched every channel but its own off; the
    // chart's results file.
    PerChannel<int16_t> ChannelActiveBackup{};
    QString LabResultsFile;
    // The reference product colour table in use.
    QString ProductTableFile;
    // One colour time function (F1..F8): its channel, illuminant (0..6 = A, B, C, D50, D55, D65,
    // D75), parameter (index into ColorParameterNames), axis modes (0 Auto, 1 Fixed), the time
    // shown in its unit (0 seconds, 1 minutes, 2 hours), the fixed y range, the reference
    // product and colour, and the observer (0 the 2-degree, 1 the 10-degree one).
    struct COOTIMErecord {
        uint8_t Channel = 0;
        uint8_t Illuminant = 5;
        uint8_t Parameter = 12;
        uint8_t XAxisMode = 0;
        uint8_t YAxisMode = 0;
        int32_t DisplayTime = 1;
        uint8_t TimeUnit = 1;
        double YMin = -100;
        double YMax = 100;
        QString ProductID = QStringLiteral("Yellow");
        double LRef = 100;
        double aRef = 0;
        double bRef = 100;
        uint8_t Observer = 0;
    };
    std::array<COOTIMErecord, 8> CooTimeFunctions{};
    // Output of the colour time series: saved or not, every so many seconds, into this file; and
    // the states of the Color of Object form's check boxes cooNodisplay ("Display No Graphics
    // ...") and cooCreateBackup ("Create Backup File"), which bind to the last two.
    bool CooTimeSave = false;
    int32_t CooTimeSaveEvery = 0;
    QString CooTimeOutputFile;
    bool CooTimeNoDisplay = false;
    bool CooTimeCreateBackup = false;
};

extern Global global;

// The texts of a colour time function's indices, as the Color of Object form shows them.
inline constexpr std::array<const char *, 13> ColorParameterNames{"L", "a", "b", "dE", "dL", "da", "db",
                                                                   "X", "Y", "Z", "h", "C", "None"};
inline constexpr std::array<const char *, 2> ObserverNames{"2  degrees", "10 degrees"};

// Channels in use, 0..8 whatever NrOfChannels holds.
inline int ChannelCount()
{
    return std::clamp<int>(global.NrOfChannels, 0, MaxChannels);
}

// The serial number of the instrument at each channel in use (empty beyond them).
PerChannel<QString> ChannelSerials();

// A channel in use and active.
inline bool ChannelIsActive(int ch)
{
    return ch >= 0 && ch < ChannelCount() && global.ChannelActive[static_cast<std::size_t>(ch)] == 1;
}

// The serial number of the channel's instrument as the device list gives it; empty when it has
// none or shares it with another listed instrument (a blank or cloned memory), so that nothing
// kept by serial number goes to the wrong one of the two.
QString InstrumentSerial(int ch);
// The channel of the instrument with this serial number now (by InstrumentSerial); -1 when none
// is there, for an empty serial number and for two instruments of one.
int ChannelOfSerial(const QString &serial);

// The line (index into ChartSeriesLines) that draws channel ch's curve.
inline std::size_t ChannelPen(int ch)
{
    return ch >= 0 && ch < MaxChannels ? global.ChannelPens[static_cast<std::size_t>(ch)] % MaxChannels : 0;
}

// The settings the channel's last scan was measured with; the ones in force before any scan.
inline const MeasConfig &ScanConfig(int ch)
{
    const auto c = static_cast<std::size_t>(ch);
    return global.ScanConfigKnown[c] ? global.ScanConfigs[c] : global.MeasConfigs[c];
}

// Pixels that every given row of channel ch holds (at most MaxPixels); 0 when the channel is not
// in use or one of the rows is missing. Pixel counts and ranges come from the device: never index
// past this.
template <typename... Rows>
int RowPixels(int ch, const Rows &...rows)
{
    if (ch < 0 || ch >= ChannelCount())
        return 0;
    std::size_t n = MaxPixels;
    ((n = static_cast<std::size_t>(ch) < rows.size() ? std::min(n, rows[static_cast<std::size_t>(ch)].size()) : 0), ...);
    return static_cast<int>(n);
}

// Sets the lengths of the spectrum arrays for NrOfChannels channels, keeping the values within
// the new bounds; new entries are zero.
void AllocateSpectrumArrays();

} // namespace core
