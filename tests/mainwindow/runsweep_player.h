#pragma once
// The run sweep's command player: its instruments, the steps a seed draws, and the session that
// gives them to the real main window with virtual instruments, the rules (runsweep_rules.h)
// checking after every step.
#include "platform/kr4107/virtualinstruments.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace runsweep {

// ---- The instruments -------------------------------------------------------------------------

// What every instrument sees: a light of lightOf(serial) counts per millisecond of integration
// between 450 and 650 nm, none elsewhere; each instrument its own, so that a scan's counts tell
// its integration time and its instrument, and a dark or reference saved under the light tells
// whose it is. With the bright line on, 436 .. 444 nm saturates at any integration time (the
// pixels the rules read lie outside it).
double lightOf(const QString &serial);
constexpr double kBrightLine = 20000.0;
bool lit(double nm);
bool inBrightLine(double nm);

// Three detectors that take at least 2, 3.71 and 0.6 ms for a scan.
std::vector<platform::virt::InstrumentDeclaration> Benches();
// The declaration in force of the instrument of that serial number: its bench, or the detector
// it came back as (declareBench); resetBenches goes back to the benches.
const platform::virt::InstrumentDeclaration *benchOf(const QString &serial);
void declareBench(const platform::virt::InstrumentDeclaration &bench);
void resetBenches();
std::map<QString, platform::virt::InstrumentDeclaration> benchesNow();
QString serialNumber(int instrument);
double trueWavelength(const platform::virt::InstrumentDeclaration &bench, int pixel);

// ---- The steps -------------------------------------------------------------------------------

enum class Command {
    StartStop,           // the Start/Stop button
    StopAndStart,        // another window's handler stops and starts the measurement
    TypeIntegrationTime, // typed into the edit, Enter
    TypeAverages,
    ToAll,               // "to All" clicked; unchecked, it asks for each channel's values
    PerChannel,          // "..." : each channel's integration time and averages
    Mode,                // scope, absorbance, transmittance
    SaveDark,
    SaveReference,
    SaveExperiment,
    AutoSave,            // Save Parameters: a periodic autosave
    AbortAutoSave,
    ExternalTrigger,     // External Trigger Setting, OK
    Trigger,             // a pulse on an instrument's trigger input
    Unplug,
    PlugBack,
    TimeSeriesStart,     // History, Start Measuring
    TimeSeriesEnd,       // the time series window's Exit
    Wait,
    // The widenings (see Widening below).
    SeriesPause,         // the series window's Pause or Start
    FileExit,            // File, Exit
    DialogOpen,          // a modal form left open while scans arrive (its Cancel at the step's end)
    IrradianceMode,
    ColourSeries,        // the colour chart's time series
    IrradianceSeries,    // the irradiance time series
    StoreToRam,          // Store to RAM: a block recorded and the window closed
    LoadDark,            // File, Load, Dark
    LoadReference,
    SubtractDark,        // Setup, Subtract Saved Dark
    UnplugInDialog,      // an instrument unplugged while a modal form is open
    BrightLine,          // the saturating line on or off
    UnplugAll,           // every instrument unplugged at once
    HeldTable,           // a form with a row per instrument typed, held open across a device change, OK
    RamOverChange,       // Store to RAM recording across a device change, Start again after it
    ExitInChange,        // File, Exit while a device change is handled
    LoadWithoutScan,     // a device change while stopped, then Load Dark or Reference and a save
    AllInRun,            // a run of one kind started (or going on), every instrument unplugged and plugged back
};

// When the command is given within its step.
enum class When {
    AtOnce,
    BeforeScanMessage,  // as the next scan message reaches the window, before it is handled
    AfterScanMessage,   // right after the next scan message was handled (its processing may wait)
    Later,              // some milliseconds into the step
};

extern const QStringList kIntegrationTimes;
extern const QStringList kAverages;
extern const QStringList kModes;

struct Step {
    Command command = Command::Wait;
    When when = When::AtOnce;
    int later = 0;  // ms into the step (When::Later)
    int pass = 0;   // ms the step lasts after the command
    // Arguments: an index into the lists above, an instrument, a mask of channels, ...
    int a = 0, b = 0, c = 0, d = 0;
};

// What the sweep gives and checks beyond its first set: each on by its entry here (or all with
// QUINTELLE_RUN_SWEEP_WIDE=1). A new one the program does not hold yet may stay off in the test
// command's seeds until it does.
struct Widening {
    const char *name;
    bool on;
};
enum WideningId {
    WideSeriesPause,       // commands: Pause and Start in the series window
    WideFileExit,          // File, Exit during a run or series
    WideDialogOpen,        // a modal form left open while scans arrive
    WideIrradianceMode,
    WideColourIrrSeries,   // colour and irradiance series
    WideStoreToRam,
    WideLoadDarkReference,
    WideSubtractDark,
    WideUnplugInDialog,
    WideBrightLine,
    WideUnplugAll,
    RuleArming,            // a scan is processed only in the run it was armed in (else: announced in)
    RuleDeviceErrors,      // no device error in a sweep that provokes none
    RuleSeriesChannels,    // per channel during a series, and the series window's Pause/Start
    RuleReceivesScans,     // a window that shows a run running receives scans
    RuleAutoSaveCount,     // an autosave saves the spectra asked for
    RuleFileRun,           // an autosave's or trigger's file holds a scan of its own run
    RuleOwnInstrument,     // darks, references, files and series rows are their instrument's
    WideHeldTables,        // every per-instrument table and form held open across a device change
    WideRamOverChange,
    WideExitInChange,
    WideLoadWithoutScan,
    RuleOwnSettings,       // no setting typed for one instrument reaches another
    RuleOwnOxygenLibs,     // the same for the Oxygen settings; the LIBS delay typed reaches every instrument
    RuleRecording,         // a window that shows a recording receives it or ends it with a word
    RuleExitWrites,        // Exit after a device change writes nothing into the instruments
    RuleNoScanNoValue,     // a channel without a scan shows no value made of one
    WideFunctionEntry,     // Function Entry among the forms held open across a device change
    WideAllInRun,          // every instrument unplugged and plugged back during each kind of run
    RuleSeriesSettings,    // a running series' instruments keep their integration time and averages
    RuleKeptSetUp,         // an instrument that goes and comes back keeps what was set for it
    WideRunsOverChange,    // LIBS runs among the kinds of run, and instruments out and back under a LIBS run or
                           // a series: every one, or one back soon or late
    RuleRunsGiveValues,    // a LIBS run ends with each instrument's count or tells what it lacked; a series'
                           // function has values again once what it needs is back, or shows what it lacks
    WideComesBackChanged,  // an instrument plugged back comes as another detector or with its memory changed
    RuleHoldsItsMemory,    // after a plug-in each instrument's configuration is its memory's but for what the
                           // session set; one back as another detector is told; its memory keeps what it holds
    WideningCount
};
bool wide(WideningId id);
QStringList widenings();  // "name: on/off" of each

struct AutoSaveArgs {
    QString first, between, count;
    bool fast;
    int click, clickAfter;
};
AutoSaveArgs autoSaveArgs(const Step &s);
std::pair<QString, QString> perChannel(const Step &s, int ch);
int triggered(const Step &s);

// How an instrument plugged back in a step comes back: as it went, as another detector (one of
// kDetectors, of another type or pixel count than the one it went as), or with its memory changed
// while away (some of: a name, an intensity calibration, a non-linearity fit and its switch, a
// wavelength polynomial, each told by k).
enum class Return { Same, AnotherDetector, MemoryChanged };
enum MemoryChange { NewName = 1, NewCalibration = 2, NewNonLinearity = 4, NewWavelengths = 8 };
struct ComeBack {
    Return kind = Return::Same;
    int detector = 0;  // AnotherDetector: its index among the declarations other than the one it went as
    int changes = 0;   // MemoryChanged: the MemoryChange bits
    int k = 0;
};
ComeBack comeBackOf(const Step &s, const QString &serial);
// The declaration a serial number comes back as (its name and serial kept) and what is stored
// into its memory while it is away.
platform::virt::InstrumentDeclaration anotherDetector(const platform::virt::InstrumentDeclaration &went, int choice);
void changeMemory(platform::DeviceConfig &memory, const QString &serial, const ComeBack &back);

enum class HeldForm;
HeldForm heldForm(const Step &s);
enum class DeviceChange { Unplug, PlugBack, None };
DeviceChange deviceChange(const Step &s);
// Always: a step that needs a change unplugs where it would make none.
QString deviceChangeOf(const Step &s, int instruments, bool always = false);

std::vector<Step> StepsOf(uint32_t seed, int count);
QString describe(const Step &s, int instruments);

// ---- The session -----------------------------------------------------------------------------

struct Result {
    int failedStep = -1;  // the step after which a rule was broken (-1: none)
    QStringList problems;
    int given = 0;        // commands the window took
    int processed = 0;    // scans processed
    int files = 0;        // spectrum files checked
    int messages = 0;     // message boxes and forms shown
    int rows = 0;         // series rows checked
};

// The time series' window is up.
bool seriesWindowUp();

Result Play(int instruments, const std::vector<Step> &steps);

} // namespace runsweep
