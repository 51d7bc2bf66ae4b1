#pragma once
// The run sweep's rules: what a run means, held from outside the program against the virtual
// driver's log of every scan (its settings, the prepare and arming calls it came from, the stops
// before it). The player tells them what it gives; they check after every step.
#include "runsweep_player.h"
#include "runsweep_settings.h"

#include "state/global.h"

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace runsweep {

class Rules {
public:
    explicit Rules(Result &result) : m_result(result) {}

    // The player's news.
    void runCommand();                       // a command that may start, end or pause a run follows
    void commandGiven(Command command);      // the step's command was taken
    void worldChanged();                     // an instrument plugged in
    void unplugging(const QString &serial);  // just before the instrument goes
    void unplugged(const QString &serial);   // just after
    void fileWritten(const QString &path);   // a spectrum file the program writes
    void darksReplaced();                    // darks are saved over those the channels hold
    void messageShown(const QString &text);  // a message box, question or form shown
    void scanMessage(intptr_t handle);       // a scan message reaches the main window
    void tick();                             // every millisecond of the step
    void onProcessing(uint8_t ch);           // a scan of the channel reaches its processing
    // A form with a row per instrument held open across a device change: opened, what was typed
    // for each instrument as it opened, and its answer (OK taken, or refused or cancelled).
    void formOpening(HeldForm form);
    void typed(const Typed &typed);
    void formAnswered(bool taken, bool deviceChanged);
    // The store-to-RAM window: a Start given for the instrument chosen (its scans at the time shown)
    // and its outcome, and the user's own end of a recording (Stop, the window closed).
    void ramStarting(const QString &serial, int scans, double time);
    void ramStartGiven(bool listEmpty);
    bool userEndsRecording = false;
    // A LIBS run: Start given in its progress window (which shows the measurements it asks of
    // each instrument), and the window closing, the run ended (the window offers another) or not.
    void libsStarting(int measurements);
    void libsClosing(bool ended);
    // File, Exit given: the program closes; what it writes then (a file, a call to a device).
    void exitGiven();
    void anyFileWritten(const QString &path);
    void checkExitWrites();
    // An unplugged instrument about to be plugged back as another detector, or with its memory
    // changed; a device change that has read the devices, as it shows them anew.
    void comingBackAs(const QString &serial, const platform::virt::InstrumentDeclaration &as);
    void memoryChanged(const QString &serial);
    void devicesRead();
    int commands = 0;                        // commands under way
    Command current = Command::Wait;         // the step's command
    bool exiting = false;                    // File, Exit given: the program closes

    void checkStep();

private:
    // What wrote a file, as it was written (an autosave, a trigger's save or a command), and the
    // driver call before the run it was saved in.
    struct Written {
        int autoSave = -1;  // the autosave's number
        bool byTrigger = false;
        bool byLibs = false;  // during a LIBS run
        uint64_t runFrom = 0;
        std::map<QString, double> darks;  // the dark each instrument's channel held then (its rise)
        std::map<QString, platform::virt::InstrumentDeclaration> benches;  // the detectors then
    };
    void checkFile(const QString &path, const Written &written);
    void checkChannels();
    void checkInForce(int ch, const QString &serial);
    void checkDarks(int ch, const QString &serial);
    void checkSeriesRows();
    void checkMemoryKept();
    void checkSeriesSettings();
    void checkLibs();
    void followSeriesValues();
    void checkSeriesValues();
    void checkComeBack();
    QStringList setUpOf(int ch) const;
    void checkAutoSave();
    void checkSettings();
    void checkHeldForm();
    void checkIntegralFile();
    void followRecording();
    void checkBlock();
    int channelOf(const QString &serial) const;
    void checkReceives(int ch, const QString &serial, uint32_t runningSince, const QString &window);
    bool runShown() const;
    QString serialOf(int ch) const;
    QString channelName(int ch) const;
    bool stoppedAfter(const QString &serial, uint64_t stops) const;
    void problem(const QString &text) { m_result.problems << text; }

    Result &m_result;
    // Written during the step.
    std::map<QString, Written> m_written;
    QStringList m_messages;  // shown during the step

    uint64_t m_runFrom = 0;  // the driver call before the last command that may begin a run
    std::map<QString, uint64_t> m_runAnnounced;  // and per instrument the scans announced by then
    std::map<QString, uint64_t> m_lastProcessed;  // per instrument: its last scan processed, plus one
    std::map<QString, std::set<uint64_t>> m_unplugStops;  // per instrument: its stops that were unplugs
    std::map<QString, QString> m_shown;           // per instrument: what the window shows of its settings
    std::map<QString, uint64_t> m_shownSince;     // and since which driver call
    std::array<uint32_t, core::MaxChannels> m_seenTimestamp{};
    std::array<QString, core::MaxChannels> m_lastSerial;  // the instrument of the channel's last scan
    std::array<uint32_t, core::MaxChannels> m_lastScanAt{};  // when the channel last received a scan
    std::map<QString, std::vector<double>> m_darkRises;  // per instrument: its dark's rise over the lit band
    std::map<QString, std::vector<double>> m_darksInStep;  // and those it held earlier in the step

    // What the windows show, followed every millisecond: when a run was last shown running in
    // the main window (Stop) or in the series window (Pause), and since when it shows running.
    uint32_t m_mainRunningAt = 0, m_seriesRunningAt = 0;
    uint32_t m_mainRunningSince = 0, m_seriesRunningSince = 0;
    bool m_mainRunning = false, m_seriesRunning = false;
    uint32_t m_worldChangedAt = 0;  // the last unplug, plug or command, or a wait in a handler
    uint32_t m_lastTick = 0;
    bool m_unpluggedInStep = false;

    // The autosaves, by number, until judged: their start, the spectra asked per channel, what
    // ended them; the one under way (-1: none).
    struct AutoSaveRun {
        uint64_t from = 0;
        int asked = 0;
        bool interrupted = false;  // a command or a device change came while it ran
        bool ended = false;
        QStringList serials;       // the instruments of its channels as it ended
        std::map<QString, int> saved;
    };
    std::map<int, AutoSaveRun> m_autoSaves;
    int m_autoSaveOn = -1;
    int m_autoSavesBegun = 0;
    void followAutoSave();
    uint64_t m_triggerFrom = 0;  // the driver call before the last External Trigger OK

    // The per-instrument settings typed so far: each value's instrument, for the kinds whose
    // values tell it; the form held open in the step, what the instruments held as it opened and
    // what was typed for them.
    std::map<Setting, std::map<QString, QString>> m_typedBy;
    bool m_typedIntegrals = false;
    struct HeldCheck {
        bool open = false, answered = false, taken = false, deviceChanged = false;
        HeldForm form = HeldForm::Pwm;
        int messages = 0;  // shown before it opened
        std::map<QString, std::map<Setting, QString>> before, typed;
    } m_held;

    // The store-to-RAM window: the recording it shows (since when, of which instrument, how many
    // scans at what time) and a recording that ended without a block, waiting for its word.
    struct Recording {
        QString serial;
        int scans = 0;
        double time = 0;
        int messages = 0;  // shown before its Start
        std::optional<platform::virt::InstrumentDeclaration> bench;  // its detector then
    } m_ram;
    bool m_ramShown = false;
    bool m_ramOverdueTold = false;
    uint32_t m_ramShownSince = 0;
    int m_ramWords = 0;           // messages that told of a recording
    int m_ramWordsShown = 0;      // of them, shown while the window last showed one
    int m_ramEndedSilently = -1;  // those as it ended without a block (-1: none waits)
    QString m_ramEndedSerial;

    bool m_devicesChanged = false;  // an instrument came or went during the session
    uint64_t m_exitCalls = 0;       // the driver's calls before File, Exit
    QStringList m_exitWrites;       // the files written since

    // The time and averages each instrument of the running series measures with, since its first
    // scan there or the last that changed them (the driver call of that scan's prepare), and the
    // driver call of the last command that may set them; the call before the series ran.
    struct SeriesSettings {
        bool known = false;
        double time = 0;
        uint32_t averages = 0;
        uint64_t number = 0;  // the last scan followed
        uint64_t since = 0;
        uint64_t from = 0;    // scans before this one are another detector's
    };
    std::map<QString, SeriesSettings> m_seriesSettings;
    uint64_t m_settingsTypedAt = 0;
    std::optional<uint64_t> m_seriesSettingsFrom;

    // What the program held of each instrument as it went, and the driver call then, until it is
    // back; the driver call of the last command that may set an instrument's values.
    struct GoneWith {
        uint64_t at = 0;
        QStringList setUp;
    };
    std::map<QString, GoneWith> m_goneWith;
    uint64_t m_setUpGivenAt = 0;

    // What the sweep stored into each instrument's memory (from its first plug-in, as it went
    // with a change stored while away); the instruments about to come back as another detector,
    // with the word the program is to tell of each (empty: none, the session having kept nothing
    // for it), and those words told at a device change's reading, waiting to be shown (the step
    // they are due in); the serial numbers whose "<serial>.cfg" was written for a detector before.
    std::map<QString, std::unique_ptr<platform::DeviceConfig>> m_stored;
    std::map<QString, QString> m_comingBackAs;
    std::map<QString, int> m_toldWaiting;
    std::set<QString> m_cfgOfAnother;
    int m_steps = 0;

    // The history series' file: the instrument its functions were bound to, the lines read.
    QString m_seriesSerial;
    int m_seriesRowsRead = 0;

    // The LIBS run under way, until judged: the measurements it asks, the instruments it began
    // with, each instrument's spectra saved in it (their scans and integration delays) and what
    // the end told each performed; whether its window closed and the run had ended then.
    struct LibsRun {
        bool on = false, closing = false, ended = false;
        int asked = 0;
        QStringList serials;
        std::map<QString, std::vector<std::pair<uint64_t, uint32_t>>> spectra;
        std::map<QString, int> told;
    } m_libs;
    std::pair<uint64_t, uint64_t> m_libsArmed{1, 0};  // the driver calls of the last LIBS run

    // The series on (history 0, colour 1, irradiance 2): the instrument its F1 was computed from
    // as it started, its output file and the bytes and lines read of it; since when (driven ms)
    // F1's instrument has been in with what F1 needs, or in without it (and what F1 is to show it
    // lacks), while the run window shows the series running; the time of its last row that holds
    // a value.
    struct SeriesValues {
        bool on = false;
        int kind = 0;
        QString serial, file;
        qint64 read = 0;
        int lines = 0;
        std::optional<uint32_t> readySince, lackingSince, lastValueAt;
        QString lacking;
    } m_values;
};

} // namespace runsweep
