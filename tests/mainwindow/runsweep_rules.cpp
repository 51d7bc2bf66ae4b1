#include "runsweep_rules.h"

#include "core/device/detectorlimits.h"
#include "core/device/outputs.h"
#include "core/device/sessionsettings.h"
#include "files/spectrumfile70.h"
#include "history/THisdrawForm.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "modes/TStoreToRamF.h"
#include "platform/chart/chart.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ranges>

namespace runsweep {

namespace virt = platform::virt;
using core::global;
using core::MainUi;
using mainwindow::Form1;

namespace {

// The integration times a scan can have been measured with: the sweep's and the start's.
constexpr double kTimes[] = {1.5, 3, 5, 8, 10, 12, 20};

const virt::FinishedScan *scanAt(const QString &serial, uint32_t timestamp)
{
    const auto &scans = virt::FinishedScans(serial);
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        if (it->timestamp == timestamp)
            return &*it;
    return nullptr;
}

// The rise of counts over the lit band above the unlit pixels of a row of the instrument (its
// pixels from first on, values apart), in counts; NaN when too few pixels tell.
double riseOf(const virt::InstrumentDeclaration &bench, const float *values, int first, int last, int apart)
{
    double litSum = 0, darkSum = 0;
    int litCount = 0, darkCount = 0;
    for (int p = first; p <= last; ++p) {
        const double value = values[static_cast<std::size_t>((p - first) * apart)];
        const double nm = trueWavelength(bench, p);
        if (nm >= 470 && nm <= 630) {
            litSum += value;
            ++litCount;
        } else if (nm <= 420 || nm >= 680) {
            darkSum += value;
            ++darkCount;
        }
    }
    if (litCount < 50 || darkCount < 50)
        return std::nan("");
    return litSum / litCount - darkSum / darkCount;
}

// Whether a rise is the light of the instrument over one of the sweep's integration times, on
// either ADC; a row saved before any scan (all zero) rises by nothing.
bool risesAsOwn(const QString &serial, double rise)
{
    if (rise == 0)
        return true;
    for (const double scale : {1.0, 4.0})
        for (const double t : kTimes)
            if (std::abs(rise / (lightOf(serial) * scale) - t) <= 0.03 * t + 0.03)
                return true;
    return false;
}

// The rise of a dark or reference row the program holds for the instrument (all its pixels).
double rowRise(const QString &serial, const std::vector<double> &row)
{
    const virt::InstrumentDeclaration *bench = benchOf(serial);
    const int pixels = bench ? bench->pixels : 0;
    if (!bench || static_cast<int>(row.size()) < pixels)
        return std::nan("");
    std::vector<float> values(row.begin(), row.begin() + pixels);
    return riseOf(*bench, values.data(), 0, pixels - 1, 1);
}

QString numbers(const std::vector<uint32_t> &values)
{
    QStringList texts;
    for (const uint32_t v : values)
        texts << QString::number(v);
    return texts.join(QStringLiteral(", "));
}

double scanTimeOf(const QString &serial)
{
    const platform::MeasConfig *prepared = virt::PreparedConfig(serial);
    const virt::InstrumentDeclaration *bench = benchOf(serial);
    if (!prepared || !bench)
        return 0.0;
    return std::max<double>(prepared->IntegrationTime, platform::DetectorScanTime(bench->detectorType)) *
           std::max<uint32_t>(prepared->NrOfAverages, 1);
}

bool triggeredNow(const QString &serial)
{
    const platform::MeasConfig *prepared = virt::PreparedConfig(serial);
    return prepared && prepared->TriggerMode == platform::TriggerHardware &&
           prepared->TriggerSource == platform::SourceExternal;
}

} // namespace

QString Rules::serialOf(int ch) const
{
    const int32_t handle = global.DeviceHandles[ch];
    for (const QString &serial : virt::Instruments())
        if (handle != 0 && virt::Handle(serial) == handle)
            return serial;
    return {};
}

QString Rules::channelName(int ch) const
{
    return QStringLiteral("channel %1 (%2)").arg(ch).arg(serialOf(ch));
}

int Rules::channelOf(const QString &serial) const
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (serialOf(ch) == serial)
            return ch;
    return -1;
}

// ---- The player's news -----------------------------------------------------------------------

void Rules::runCommand()
{
    // An autosave that ended within the millisecond this command comes in is not the one it
    // may begin.
    followAutoSave();
    m_runFrom = virt::CallsMade();
    for (const QString &serial : virt::Instruments()) {
        const auto &scans = virt::FinishedScans(serial);
        m_runAnnounced[serial] = scans.empty() ? 0 : scans.back().number + 1;
    }
    m_worldChangedAt = platform::GetTickCount();
    if (m_autoSaveOn >= 0)
        m_autoSaves[m_autoSaveOn].interrupted = true;
}

void Rules::commandGiven(Command command)
{
    m_worldChangedAt = platform::GetTickCount();
    // The commands that may set an instrument's integration time or averages.
    static const Command kSettingCommands[] = {Command::TypeIntegrationTime, Command::TypeAverages, Command::ToAll,
                                               Command::PerChannel,          Command::HeldTable,    Command::UnplugInDialog,
                                               Command::StoreToRam,          Command::RamOverChange, Command::AllInRun};
    if (std::find(std::begin(kSettingCommands), std::end(kSettingCommands), command) != std::end(kSettingCommands))
        m_settingsTypedAt = virt::CallsMade();
    // And those that may set the rest of what an instrument keeps.
    static const Command kSetUpCommands[] = {Command::TypeIntegrationTime, Command::TypeAverages,   Command::ToAll,
                                             Command::PerChannel,          Command::ExternalTrigger, Command::HeldTable,
                                             Command::UnplugInDialog,      Command::StoreToRam,      Command::RamOverChange,
                                             Command::IrradianceMode};
    if (std::find(std::begin(kSetUpCommands), std::end(kSetUpCommands), command) != std::end(kSetUpCommands))
        m_setUpGivenAt = virt::CallsMade();
    if (command == Command::ExternalTrigger || command == Command::UnplugInDialog)
        m_triggerFrom = m_runFrom;
    // A history series started writes its file anew, its functions bound to the instrument F1 and
    // F2 integrate (the first channel's as they were typed, wherever Function Entry kept it).
    if (command == Command::TimeSeriesStart && global.TimeSeriesRunning) {
        const int first = global.HcfFunctions[0].Channel;
        m_seriesSerial = first < core::ChannelCount() ? serialOf(first) : QString();
        m_seriesRowsRead = 0;
    }
    // A series of any kind started: F1's instrument and the file of its rows.
    if ((command == Command::TimeSeriesStart || command == Command::ColourSeries || command == Command::IrradianceSeries) &&
        global.TimeSeriesRunning) {
        const core::Global &g = global;
        m_values = {};
        m_values.kind = g.ColorTimeSeriesActive ? 1 : g.IrrTimeSeriesActive ? 2 : 0;
        const int first = m_values.kind == 1   ? g.CooTimeFunctions[0].Channel
                          : m_values.kind == 2 ? g.IrrTimeFunctions[0].Channel
                                               : g.HcfFunctions[0].Channel;
        m_values.serial = first < core::ChannelCount() ? serialOf(first) : QString();
        m_values.file = m_values.kind == 1 ? g.CooTimeOutputFile : m_values.kind == 2 ? g.IrrTimeOutputFile : g.HistoryOutputFile;
        m_values.on = !m_values.serial.isEmpty();
    }
}

void Rules::worldChanged()
{
    m_devicesChanged = true;
    m_worldChangedAt = platform::GetTickCount();
    if (m_autoSaveOn >= 0)
        m_autoSaves[m_autoSaveOn].interrupted = true;
}

void Rules::unplugging(const QString &serial)
{
    // What it goes with: the first time, until it is back.
    if (const int ch = channelOf(serial);
        wide(RuleKeptSetUp) && Form1 && !exiting && ch >= 0 && global.ChannelActive[ch] == 1 && !m_goneWith.count(serial))
        m_goneWith[serial] = {virt::CallsMade(), setUpOf(ch)};
    m_unpluggedInStep = true;
    m_devicesChanged = true;
    m_unplugStops[serial].insert(virt::Stops(serial));
    worldChanged();
}

// The stop an unplug made (if any) is the world's, not the program's. What the window showed of
// the instrument is forgotten: what it shows when the instrument is back holds from then on.
void Rules::unplugged(const QString &serial)
{
    std::set<uint64_t> &stops = m_unplugStops[serial];
    const uint64_t before = *stops.rbegin();
    if (virt::Stops(serial) == before)
        stops.erase(before);
    m_shown.erase(serial);
    worldChanged();
}

bool Rules::stoppedAfter(const QString &serial, uint64_t stops) const
{
    const auto unplugs = m_unplugStops.find(serial);
    for (uint64_t s = stops; s < virt::Stops(serial); ++s)
        if (unplugs == m_unplugStops.end() || !unplugs->second.count(s))
            return true;
    return false;
}

void Rules::fileWritten(const QString &path)
{
    followAutoSave();
    Written &written = m_written[path];
    written = {};
    // A dark saved later in the step, before the file is judged, may have been subtracted.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty() || !global.DarkSaved[ch] || static_cast<std::size_t>(ch) >= global.DarkData.size())
            continue;
        const double rise = rowRise(serial, global.DarkData[ch]);
        if (!std::isnan(rise))
            written.darks[serial] = rise;
    }
    written.byLibs = m_libs.on && !m_libs.closing;
    written.benches = benchesNow();
    const bool byCommand = commands > 0 && (current == Command::SaveExperiment || current == Command::SaveDark ||
                                            current == Command::SaveReference);
    if (byCommand)
        return;
    // A trigger's save (its comment written without asking) may come during an autosave too.
    if (global.AutoComment || (m_autoSaveOn < 0 && commands == 0)) {
        written.byTrigger = true;
        written.runFrom = std::max(m_triggerFrom, m_runFrom);
    } else if (m_autoSaveOn >= 0) {
        written.autoSave = m_autoSaveOn;
        written.runFrom = m_autoSaves[m_autoSaveOn].from;
    }
}

// The rows a series wrote before may have had the darks held until now subtracted: those of the
// step's start (a device change may have dropped them since) and those held now.
void Rules::darksReplaced()
{
    for (const auto &[serial, rises] : m_darkRises)
        m_darksInStep[serial].insert(m_darksInStep[serial].end(), rises.begin(), rises.end());
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (const QString serial = serialOf(ch);
            !serial.isEmpty() && global.DarkSaved[ch] && static_cast<std::size_t>(ch) < global.DarkData.size())
            if (const double rise = rowRise(serial, global.DarkData[ch]); !std::isnan(rise))
                m_darksInStep[serial].push_back(rise);
}

void Rules::messageShown(const QString &text)
{
    ++m_result.messages;
    m_messages << text;
    for (const QString &line : text.split(QLatin1Char('\r')))
        m_toldWaiting.erase(line);
    if (text.contains(QLatin1String("Store To Ram")) || text == QLatin1String("Not enough memory!"))
        ++m_ramWords;
    // The end of a LIBS run tells each instrument away then without its measurements.
    static const QRegularExpression kLibsAway(QStringLiteral(
        "^The LIBS run ended without spectrometer \".*\" \\(serial number (\\S+)\\): it performed (\\d+) of (\\d+) measurements$"));
    if (m_libs.on)
        for (const QString &line : text.split(QLatin1Char('\r')))
            if (const QRegularExpressionMatch m = kLibsAway.match(line); m.hasMatch()) {
                m_libs.told[m.captured(1)] = m.captured(2).toInt();
                if (m.captured(3).toInt() != m_libs.asked)
                    problem(QStringLiteral("the LIBS run's end told \"%1\", but it asked %2 measurements").arg(line).arg(m_libs.asked));
            }
}

// The channel reads the scan of the instrument that has the message's handle now.
void Rules::scanMessage(intptr_t handle)
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (handle != 0 && global.DeviceHandles[ch] == handle)
            for (const QString &serial : virt::Instruments())
                if (virt::Handle(serial) == handle)
                    m_lastSerial[ch] = serial;
}

// Follows, every millisecond, what the windows show of the runs.
void Rules::tick()
{
    const uint32_t now = platform::GetTickCount();
    // Time that passed inside a handler (a wait of the program's own) held every scan back.
    if (now - std::exchange(m_lastTick, now) > 5)
        m_worldChangedAt = now;
    const bool main = Form1 && MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop");
    const bool series = seriesWindowUp() && history::HisdrawForm->StartPauseButton->text() == QLatin1String("&Pause");
    if (main) {
        if (!m_mainRunning)
            m_mainRunningSince = now;
        m_mainRunningAt = now;
    }
    if (series) {
        if (!m_seriesRunning)
            m_seriesRunningSince = now;
        m_seriesRunningAt = now;
    }
    m_mainRunning = main;
    m_seriesRunning = series;

    followSeriesValues();
    followAutoSave();
    followRecording();
}

// The autosave under way, from its start to its end.
void Rules::followAutoSave()
{
    const bool autoSave = global.AutoSaveRunning;
    if (autoSave && m_autoSaveOn < 0) {
        m_autoSaveOn = m_autoSavesBegun++;
        AutoSaveRun &run = m_autoSaves[m_autoSaveOn];
        run.from = m_runFrom;
        run.asked = global.AutoSaveNumber;
    } else if (!autoSave && m_autoSaveOn >= 0) {
        // Judged once the step's files are counted.
        AutoSaveRun &run = m_autoSaves[std::exchange(m_autoSaveOn, -1)];
        run.ended = true;
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            if (global.ChannelActive[ch] == 1 && !serialOf(ch).isEmpty())
                run.serials << serialOf(ch);
    }
}

// An autosave that ended by itself, no command or device change coming meanwhile, saved the
// spectra asked of each channel.
void Rules::checkAutoSave()
{
    for (auto it = m_autoSaves.begin(); it != m_autoSaves.end();) {
        const AutoSaveRun &run = it->second;
        if (!run.ended) {
            ++it;
            continue;
        }
        if (!run.interrupted && wide(RuleAutoSaveCount))
            for (const QString &serial : run.serials)
                if (run.saved.count(serial) == 0 || run.saved.at(serial) != run.asked)
                    problem(QStringLiteral("an autosave of %1 spectra per channel ended by itself with %2 saved of %3")
                                .arg(run.asked).arg(run.saved.count(serial) ? run.saved.at(serial) : 0).arg(serial));
        it = m_autoSaves.erase(it);
    }
}

// ---- The rules -------------------------------------------------------------------------------

// Each scan is processed once at most, in the order its instrument took it, and only in the run
// it was armed in: not after a later command that began or ended a run, nor after the program
// stopped its instrument. A scan read before its instrument was unplugged may be processed after.
void Rules::onProcessing(uint8_t ch)
{
    const uint32_t timestamp = global.ScanTimestamp[ch];
    if (timestamp == 0 || exiting)
        return;  // no scan yet, or the program closes
    // A command (a mode, a dark or reference loaded) computes the channel's values again on the
    // scan they hold; nothing else processes a scan twice.
    if (timestamp == m_seenTimestamp[ch]) {
        if (commands == 0)
            problem(QStringLiteral("%1 processed its last scan again").arg(channelName(ch)));
        return;
    }
    m_seenTimestamp[ch] = timestamp;
    ++m_result.processed;
    QString serial = serialOf(ch);
    const virt::FinishedScan *scan = serial.isEmpty() ? nullptr : scanAt(serial, timestamp);
    if (!scan && !m_lastSerial[ch].isEmpty() && m_lastSerial[ch] != serial) {
        serial = m_lastSerial[ch];
        scan = scanAt(serial, timestamp);
    }
    if (!scan) {
        problem(QStringLiteral("%1 processed a scan its instrument never announced (time stamp %2)")
                    .arg(channelName(ch)).arg(timestamp));
        return;
    }
    m_lastSerial[ch] = serial;
    m_lastScanAt[ch] = platform::GetTickCount();
    uint64_t &next = m_lastProcessed[serial];
    // A LIBS run reads the scans of an instrument that has done its measurements and leaves them:
    // once it is over, a command may compute the channel's values on the last one.
    if (commands > 0 && (!m_libs.on || m_libs.closing) && scan->armed >= m_libsArmed.first &&
        scan->armed <= m_libsArmed.second) {
        next = std::max(next, scan->number + 1);
        return;
    }
    if (scan->number < next)
        problem(QStringLiteral("%1 processed scan %2 of %3 after scan %4: again or out of order")
                    .arg(channelName(ch)).arg(scan->number).arg(serial).arg(next - 1));
    next = std::max(next, scan->number + 1);
    if (wide(RuleArming) && scan->armed < m_runFrom)
        problem(QStringLiteral("%1 processed scan %2 of %3, armed (driver call %4) before the last command that "
                               "began or ended a run (call %5)")
                    .arg(channelName(ch)).arg(scan->number).arg(serial).arg(scan->armed).arg(m_runFrom));
    else if (!wide(RuleArming) && scan->number < m_runAnnounced[serial])
        problem(QStringLiteral("%1 processed scan %2 of %3, announced before the last command that began or ended a "
                               "run (the run begun then starts at scan %4)")
                    .arg(channelName(ch)).arg(scan->number).arg(serial).arg(m_runAnnounced[serial]));
    else if (stoppedAfter(serial, scan->stops))
        problem(QStringLiteral("%1 processed scan %2 of %3, announced before the instrument was stopped")
                    .arg(channelName(ch)).arg(scan->number).arg(serial));
}

void Rules::checkStep()
{
    tick();
    // A device error: only a call to a device the sweep unplugged in the step may fail, as gone.
    if (wide(RuleDeviceErrors))
        for (const QString &text : m_messages)
            if ((text.startsWith(QLatin1String("error device")) || text.contains(QLatin1String(", code "))) &&
                !(m_unpluggedInStep && text.endsWith(QStringLiteral("code %1").arg(platform::QVX_ERR_DEVICE_GONE))))
                problem(QStringLiteral("a device error shown, though the sweep provoked none: ") + text);
    // A recording that ended without its block has had its word by now.
    if (m_ramEndedSilently >= 0 && !exiting && m_ramWords == m_ramEndedSilently)
        problem(QStringLiteral("the Store To Ram window stopped showing its recording of %1 without a block and "
                               "without a word")
                    .arg(m_ramEndedSerial));
    m_ramEndedSilently = -1;
    if (Form1 && !exiting)
        checkSettings();
    m_messages.clear();
    m_unpluggedInStep = false;
    for (const auto &[path, written] : m_written)
        checkFile(path, written);
    m_written.clear();
    checkAutoSave();
    if (wide(RuleRunsGiveValues)) {
        checkLibs();
        checkSeriesValues();
    }
    if (Form1)
        checkChannels();
    if (wide(RuleOwnInstrument))
        checkSeriesRows();
    m_darksInStep.clear();
    if (wide(RuleSeriesSettings))
        checkSeriesSettings();
    if (Form1 && !exiting)
        checkComeBack();
    if (wide(RuleHoldsItsMemory))
        checkMemoryKept();
    ++m_steps;
}

// What the program holds of an instrument that it keeps as its own: its measurement settings, the
// lines of its settings file, and the experiment its spectra are saved under.
QStringList Rules::setUpOf(int ch) const
{
    const auto &m = global.MeasConfigs[ch];
    const auto flag = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return {QStringLiteral("%1 ms x %2").arg(m.IntegrationTime).arg(m.NrOfAverages),
            QStringLiteral("pixels %1 .. %2").arg(m.StartPixel).arg(m.StopPixel),
            QStringLiteral("%1 strobe flashes").arg(m.StrobeControl),
            QStringLiteral("PWM %1 % at %2 Hz").arg(global.PwmDuty[ch]).arg(global.PwmFrequency[ch]),
            QStringLiteral("spline %1, smoothing %2").arg(flag(global.SplineEnabled[ch] == 1)).arg(global.SmoothingPixels[ch]),
            QStringLiteral("%1 scans a trigger, saved %2").arg(global.ScansPerTrigger[ch]).arg(flag(global.ExtTrigSaveSpectrum[ch])),
            QStringLiteral("saves on its input %1 %2 %3")
                .arg(flag(global.SaveSpectrumOnDI[ch]), flag(global.SaveReferenceOnDI[ch]), flag(global.SaveDarkOnDI[ch])),
            QStringLiteral("experiment %1 in %2").arg(global.ExperimentName, global.DataDir)};
}

// An instrument back from going holds what it went with, unless a command that may set it was
// given since it went or a store-to-RAM recording has it.
void Rules::checkComeBack()
{
    for (auto it = m_goneWith.begin(); it != m_goneWith.end();) {
        const auto &[serial, gone] = *it;
        const int ch = channelOf(serial);
        if (ch < 0 || global.ChannelActive[ch] != 1) {
            ++it;
            continue;
        }
        if (m_setUpGivenAt < gone.at && !m_ramShown) {
            const QStringList now = setUpOf(ch);
            for (qsizetype i = 0; i < now.size(); ++i)
                if (now[i] != gone.setUp[i])
                    problem(QStringLiteral("%1 came back with %2, it went with %3; the user set nothing meanwhile")
                                .arg(serial, now[i], gone.setUp[i]));
        }
        it = m_goneWith.erase(it);
    }
}

// While a series runs, each of its instruments measures every scan with the integration time and
// averages it had at the series' first scan (as its run began or went on after a pause), wherever
// it sits and however often it went and came back, unless a command of the user set them.
void Rules::checkSeriesSettings()
{
    if (!global.TimeSeriesRunning || exiting) {
        m_seriesSettings.clear();
        m_seriesSettingsFrom.reset();
        return;
    }
    if (!m_seriesSettingsFrom)
        m_seriesSettingsFrom = m_runFrom;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty() || global.TimeSeriesChannels[static_cast<std::size_t>(ch)] != 1)
            continue;
        SeriesSettings &kept = m_seriesSettings[serial];
        const auto &scans = virt::FinishedScans(serial);
        auto first = scans.end();
        while (first != scans.begin() && std::prev(first)->number >= kept.from &&
               !(kept.known && std::prev(first)->number <= kept.number))
            --first;
        for (const virt::FinishedScan &scan : std::ranges::subrange(first, scans.end())) {
            if (scan.prepared < *m_seriesSettingsFrom)
                continue;
            const bool same = scan.integrationTime == kept.time && scan.averages == kept.averages;
            if (kept.known && !same && m_settingsTypedAt <= kept.since)
                problem(QStringLiteral("%1's scan %2 in the series was measured with %3 ms x %4, its scans before with "
                                       "%5 ms x %6; the user set nothing meanwhile")
                            .arg(serial).arg(scan.number).arg(scan.integrationTime).arg(scan.averages)
                            .arg(kept.time).arg(kept.averages));
            if (!kept.known || !same)
                kept = {true, scan.integrationTime, scan.averages, scan.number, scan.prepared, kept.from};
            kept.number = scan.number;
        }
    }
}

// A saved spectrum names the integration time and averages its scan was measured with: its
// counts over the lit pixels rise by the instrument's light per ms of integration above the
// unlit ones (less the dark's rise where a saved dark was subtracted), each count is an average
// of that many whole readings, the scan came no sooner after the instrument's scan before than
// the averages times the longer of integration and detector time, and the driver's log of the
// scan agrees. A file an autosave or a trigger wrote holds a scan armed in its run; the dark and
// reference it holds are its instrument's.
void Rules::checkFile(const QString &path, const Written &written)
{
    const bool ofAutoSave = written.autoSave >= 0;
    const bool ofTrigger = written.byTrigger;
    const uint64_t runFrom = written.runFrom;
    ++m_result.files;
    const QString name = QFileInfo(path).fileName();
    // A dark or reference that an instrument back as another detector had kept aside since is
    // judged where it lies now.
    QString lies = path;
    if (!QFileInfo::exists(path))
        for (int n = 1; n < 10; ++n)
            if (const QString aside = path + QStringLiteral(".damaged") + (n > 1 ? QString::number(n) : QString());
                QFileInfo::exists(aside))
                lies = aside;
    files::SpectrumFileV70 file;
    try {
        kit::BinaryReader in(lies);
        if (in.readSingle() != 70.0f)
            throw std::runtime_error("not version 70");
        const bool measurement = files::SpectrumFileKindOf(path) == files::SpectrumFileKind::Measurement;
        file = files::ReadChannelBlock(in, measurement, 7, path);
    } catch (const std::exception &e) {
        problem(name + QStringLiteral(" cannot be read: ") + QString::fromStdString(e.what()));
        return;
    }
    const QString serial = QString::fromLatin1(file.SerialNumber).remove(QChar(0));
    const auto then = written.benches.find(serial);
    const virt::InstrumentDeclaration *bench = then != written.benches.end() ? &then->second : benchOf(serial);
    if (!bench) {
        problem(name + QStringLiteral(" names no instrument of the sweep: ") + serial);
        return;
    }
    if (ofAutoSave && wide(RuleAutoSaveCount)) {
        AutoSaveRun &run = m_autoSaves[written.autoSave];
        if (++run.saved[serial] > run.asked)
            problem(QStringLiteral("%1 is spectrum %2 of %3 an autosave of %4 per channel saved")
                        .arg(name).arg(run.saved[serial]).arg(serial).arg(run.asked));
    }
    // Saved before its channel took a scan: no file is (Save Experiment, Save Dark and Save
    // Reference leave the channel out, its files as they were).
    if (file.ScanTimestamp == 0) {
        problem(name + QStringLiteral(" is saved before its channel took a scan"));
        return;
    }
    const auto &scans = virt::FinishedScans(serial);
    const auto found = std::find_if(scans.begin(), scans.end(), [&](const virt::FinishedScan &scan) {
        return static_cast<float>(scan.timestamp) == file.ScanTimestamp;
    });
    if (found == scans.end()) {
        problem(name + QStringLiteral(" holds a scan %1 never announced (time stamp %2)").arg(serial).arg(file.ScanTimestamp));
        return;
    }
    const float t = file.IntegrationTime;
    const uint32_t n = file.Averages;
    // A LIBS spectrum names the shots it averages, each a scan of one reading.
    const uint32_t perScan = written.byLibs ? 1 : n;
    const QString names = QStringLiteral("%1 names %2 ms x %3").arg(name).arg(t).arg(n);
    const QString measured = QStringLiteral("(scan %1 of %2 was measured with %3 ms x %4)")
                                 .arg(found->number).arg(serial).arg(found->integrationTime).arg(found->averages);
    if (written.byLibs)
        m_libs.spectra[serial].push_back({found->number, file.IntegrationDelay});
    if ((ofAutoSave || ofTrigger) && wide(RuleFileRun) && found->armed < runFrom)
        problem(QStringLiteral("%1, saved by %2, holds scan %3 of %4, armed (driver call %5) before that run began "
                               "(call %6)")
                    .arg(name, ofAutoSave ? QStringLiteral("an autosave") : QStringLiteral("a trigger"))
                    .arg(found->number).arg(serial).arg(found->armed).arg(runFrom));

    // The counts' rise over the lit pixels; in a file of a mode, its reference and dark rows.
    const double scale = found->highResAdc ? 4.0 : 1.0;
    const int apart = std::max<int>(file.ValuesPerPixel, 1);
    const float *data = file.Data.data();
    const double rise = riseOf(*bench, data, file.StartPixel, file.StopPixel, apart);
    if (std::isnan(rise)) {
        problem(name + QStringLiteral(" holds too few pixels to tell its integration time"));
        return;
    }
    std::vector<double> darkRises = m_darkRises[serial];
    if (written.darks.count(serial))
        darkRises.push_back(written.darks.at(serial));
    if (apart == 3) {
        const double reference = riseOf(*bench, data + 1, file.StartPixel, file.StopPixel, apart);
        const double dark = riseOf(*bench, data + 2, file.StartPixel, file.StopPixel, apart);
        const auto nonzero = [&](int row) {
            for (std::size_t i = static_cast<std::size_t>(row); i < file.Data.size(); i += 3)
                if (file.Data[i] != 0)
                    return true;
            return false;
        };
        if (wide(RuleOwnInstrument) && file.Mode != core::ModeIrradiance) {
            if (nonzero(1) && !risesAsOwn(serial, reference))
                problem(QStringLiteral("%1 holds a reference whose counts rise by %2 over the lit band: not %3's")
                            .arg(name).arg(reference, 0, 'f', 1).arg(serial));
            if (nonzero(2) && !risesAsOwn(serial, dark))
                problem(QStringLiteral("%1 holds a dark whose counts rise by %2 over the lit band: not %3's")
                            .arg(name).arg(dark, 0, 'f', 1).arg(serial));
        }
        if (nonzero(2))
            darkRises = {dark};
    }
    if (file.Mode == core::ModeIrradiance)
        return;  // counts scaled by the calibration
    const auto showsTime = [&](double r) { return std::abs(r / (lightOf(serial) * scale) - t) <= 0.03 * t + 0.03; };
    bool darkSubtracted = false;
    if (!showsTime(rise)) {
        darkSubtracted = std::any_of(darkRises.begin(), darkRises.end(), [&](double d) { return showsTime(rise + d); });
        if (!darkSubtracted)
            problem(names + QStringLiteral(", its counts show %1 ms ").arg(rise / (lightOf(serial) * scale), 0, 'f', 2) +
                    measured);
    }
    if (!darkSubtracted) {
        int offGrid = 0, pixels = 0;
        for (int p = file.StartPixel; p <= file.StopPixel; ++p) {
            const double readings = data[static_cast<std::size_t>((p - file.StartPixel) * apart)] * n;
            offGrid += std::abs(readings - std::round(readings)) > 0.05 ? 1 : 0;
            ++pixels;
        }
        if (n == 0 || offGrid > pixels / 20)
            problem(names + QStringLiteral(", but %1 of its %2 counts are no average of %3 readings ").arg(offGrid).arg(pixels).arg(n) +
                    measured);
    }
    if (found != scans.begin()) {
        const auto before = std::prev(found);
        const double apartMs = (found->timestamp - before->timestamp) / 100.0;
        const double least = perScan * std::max<double>(t, platform::DetectorScanTime(bench->detectorType));
        if (apartMs + 0.01 < least)
            problem(names + QStringLiteral(", but came %1 ms after the scan before ").arg(apartMs) + measured);
    }
    if (found->integrationTime != t || found->averages != perScan)
        problem(names + QStringLiteral(" ") + measured);
}

// What the window shows of each channel is what its instrument does: a run that shows Stop (or a
// series window that shows Pause) has every active channel measuring (or waiting for its
// trigger) and receiving scans, the main run its counter at the scans armed in the run since
// the instrument was last stopped; once prepared after the window last changed them, the
// instrument measures with the integration time and averages the window shows; a window that
// shows Start has nothing measuring beyond the scan under way as it came to show it.
void Rules::checkChannels()
{
    const bool series = global.TimeSeriesRunning;
    const bool seriesRule = wide(RuleSeriesChannels);
    const bool stop = m_mainRunning;
    const bool seriesUp = seriesRule && seriesWindowUp();
    const uint32_t now = platform::GetTickCount();
    QStringList onChannels;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty() || global.ChannelActive[ch] != 1)
            continue;
        onChannels << serial;
        checkDarks(ch, serial);
        // A channel that has taken no scan shows no value made of one.
        if (wide(RuleNoScanNoValue) && global.ScanTimestamp[ch] == 0) {
            const QString amplitude = MainUi().panelText(core::StatusBarName(ch), 2);
            bool number = false;
            const double value = amplitude.mid(amplitude.indexOf(':') + 1).trimmed().toDouble(&number);
            if (number && value != 0)
                problem(QStringLiteral("%1 has taken no scan, but its bar shows \"%2\"").arg(channelName(ch), amplitude));
        }
        if (series && !seriesRule)
            continue;
        checkInForce(ch, serial);
        const virt::MeasureState state = virt::State(serial);
        const bool triggered = triggeredNow(serial);
        // A window showing its run running: the main window's Stop, the series window's Pause
        // for the channels its functions take.
        const bool seriesChannel = global.TimeSeriesChannels[static_cast<std::size_t>(ch)] == 1;
        const bool running = seriesUp ? m_seriesRunning && seriesChannel : stop;
        if (!running) {
            // The scan under way as the run ended may still end; nothing is armed after it.
            const uint32_t since = !seriesUp ? m_mainRunningAt : seriesChannel ? m_seriesRunningAt : m_seriesRunningSince;
            const bool lastScan = state == virt::MeasureState::Scanning && now - since <= scanTimeOf(serial) + 1;
            if (state != virt::MeasureState::Idle && !lastScan)
                problem(QStringLiteral("the %1 has shown Start for %2 ms, but %3 measures")
                            .arg(seriesUp ? QStringLiteral("series window") : QStringLiteral("main window"))
                            .arg(now - since).arg(channelName(ch)));
            continue;
        }
        if (state == virt::MeasureState::Idle || (state == virt::MeasureState::WaitingForTrigger && !triggered))
            problem(QStringLiteral("the %1 shows %2, but %3 does not measure")
                        .arg(seriesUp ? QStringLiteral("series window") : QStringLiteral("main window"),
                             seriesUp ? QStringLiteral("Pause") : QStringLiteral("Stop"), channelName(ch)));
        if (wide(RuleReceivesScans) && !triggered)
            checkReceives(ch, serial, seriesUp ? m_seriesRunningSince : m_mainRunningSince,
                          seriesUp ? QStringLiteral("series window") : QStringLiteral("main window"));
        if (seriesUp)
            continue;

        // The counter: the scans armed in the run since the instrument was last stopped.
        const auto &scans = virt::FinishedScans(serial);
        const uint64_t stops = virt::Stops(serial);
        const auto inRun = std::count_if(scans.begin(), scans.end(), [&](const virt::FinishedScan &scan) {
            return scan.armed >= m_runFrom && scan.stops == stops;
        });
        const QString counter = MainUi().panelText(core::StatusBarName(ch), core::ScanCountPanel);
        if (counter != QString::number(inRun))
            problem(QStringLiteral("%1 counts %2 scans, its instrument announced %3 armed in this run")
                        .arg(channelName(ch), counter).arg(inRun));
    }
    // An instrument on no active channel measures nothing.
    for (const QString &serial : virt::Instruments())
        if (!onChannels.contains(serial) && (!series || seriesRule) && virt::State(serial) != virt::MeasureState::Idle)
            problem(QStringLiteral("%1 measures on no active channel").arg(serial));
}

// A window that has shown its run running for a while has each channel receiving scans: none
// more than two scan times and some slack apart.
void Rules::checkReceives(int ch, const QString &serial, uint32_t runningSince, const QString &window)
{
    const uint32_t now = platform::GetTickCount();
    const uint32_t from = std::max({runningSince, m_worldChangedAt, m_lastScanAt[ch]});
    const double allowed = 2 * scanTimeOf(serial) + 40;
    if (now - from > allowed)
        problem(QStringLiteral("the %1 shows its run running, but %2 has received no scan for %3 ms (a scan takes %4 ms)")
                    .arg(window, channelName(ch)).arg(now - from).arg(scanTimeOf(serial)));
}

// The channel's integration time and averages as its status bar shows them, and the edits' when
// they apply to every channel; its last scan, once prepared after the window last changed them,
// was measured with them.
void Rules::checkInForce(int ch, const QString &serial)
{
    const QString time = MainUi().panelText(core::StatusBarName(ch), 6);
    const QString averages = MainUi().panelText(core::StatusBarName(ch), 7);
    const bool toAll = !MainUi().visible(ui::chkAll) || MainUi().checked(ui::chkAll);
    const QString edits = toAll ? Form1->EditIntTime->text() + QStringLiteral(" x ") + Form1->editAverage->text() : QString();
    const QString shown = time + '|' + averages + '|' + edits;
    if (m_shown[serial] != shown) {
        m_shown[serial] = shown;
        m_shownSince[serial] = virt::CallsMade();
        return;
    }
    const auto &scans = virt::FinishedScans(serial);
    if (scans.empty() || scans.back().prepared < m_shownSince[serial])
        return;
    const virt::FinishedScan &last = scans.back();
    const QString measured = QStringLiteral("%1 ms x %2").arg(last.integrationTime).arg(last.averages);
    if (time != QStringLiteral("Inttime: %1 ms").arg(last.integrationTime, 0, 'f', 2) ||
        averages != QStringLiteral("Averages: %1").arg(last.averages))
        problem(QStringLiteral("%1 shows \"%2\", \"%3\", but measures with %4").arg(channelName(ch), time, averages, measured));
    if (toAll && (std::abs(Form1->EditIntTime->text().toDouble() - last.integrationTime) > 0.005 ||
                  Form1->editAverage->text() != QString::number(last.averages)))
        problem(QStringLiteral("the edits show \"%1\" (ms x averages) for all channels, but %2 measures with %3")
                    .arg(edits, channelName(ch), measured));
}

// The dark and reference a channel holds, where it subtracts or divides by them, are its
// instrument's: saved under its light, their counts rise over the lit band as its light does.
void Rules::checkDarks(int ch, const QString &serial)
{
    const core::Global &g = global;
    const auto riseOfRow = [&](const std::vector<double> &row) { return rowRise(serial, row); };
    const bool modeUses = g.MeasMode == core::ModeAbsorbance || g.MeasMode == core::ModeTransmittance;
    const bool subtracts = MainUi().checked(ui::SubtractSavedDark1);
    if (g.DarkSaved[ch] && static_cast<std::size_t>(ch) < g.DarkData.size()) {
        const double rise = riseOfRow(g.DarkData[ch]);
        if (!std::isnan(rise))
            m_darkRises[serial] = {rise};
        if (wide(RuleOwnInstrument) && (subtracts || modeUses) && !risesAsOwn(serial, rise))
            problem(QStringLiteral("%1 %2 a dark whose counts rise by %3 over its lit band: not %4's")
                        .arg(channelName(ch), subtracts ? QStringLiteral("subtracts") : QStringLiteral("uses"))
                        .arg(rise, 0, 'f', 1).arg(serial));
    }
    if (wide(RuleOwnInstrument) && g.ReferenceSaved[ch] && modeUses && static_cast<std::size_t>(ch) < g.ReferenceData.size()) {
        const double rise = riseOfRow(g.ReferenceData[ch]);
        if (!risesAsOwn(serial, rise))
            problem(QStringLiteral("%1 uses a reference whose counts rise by %2 over its lit band: not %3's")
                        .arg(channelName(ch)).arg(rise, 0, 'f', 1).arg(serial));
    }
}

// ---- Per-instrument settings -----------------------------------------------------------------

namespace {

bool settingRuleOn(Setting setting)
{
    return setting == Setting::OxygenK || setting == Setting::LibsDelay ? wide(RuleOwnOxygenLibs)
                                                                       : wide(RuleOwnSettings);
}

} // namespace

void Rules::formOpening(HeldForm form)
{
    m_held = {};
    m_held.open = true;
    m_held.form = form;
    m_held.messages = static_cast<int>(m_messages.size());
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (const QString serial = serialOf(ch); !serial.isEmpty())
            for (const Setting setting : settingsOf(form))
                m_held.before[serial][setting] = settingOf(setting, ch, serial);
}

void Rules::typed(const Typed &typed)
{
    m_held.typed[typed.serial][typed.setting] = typed.value;
    m_typedIntegrals = m_typedIntegrals || typed.setting == Setting::Integral;
    if (tellsItsInstrument(typed.setting))
        m_typedBy[typed.setting][typed.value] = typed.serial;
}

void Rules::formAnswered(bool taken, bool deviceChanged)
{
    m_held.answered = m_held.open;
    m_held.taken = taken;
    m_held.deviceChanged = deviceChanged;
}

// No setting typed for one instrument is held by another: a value that tells its instrument, at
// any time, and an integral range typed for it (in use and in "integral.ini"); after a form held
// open, what each row gave.
void Rules::checkSettings()
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty())
            continue;
        for (const auto &[setting, owners] : m_typedBy) {
            if (!settingRuleOn(setting))
                continue;
            const QString value = settingOf(setting, ch, serial);
            const auto owner = owners.find(value);
            if (owner != owners.end() && owner->second != serial)
                problem(QStringLiteral("%1 holds %2 \"%3\", typed for %4")
                            .arg(channelName(ch), settingName(setting), value, owner->second));
        }
    }
    if (wide(RuleOwnSettings)) {
        const auto checkRanges = [this](const mainwindow::IntegralRangeTable &ranges, const QString &where) {
            for (int k = 0; k < core::Global::IntegralRangeCount; ++k) {
                const auto &range = ranges[static_cast<std::size_t>(k)];
                const int owner = integralOwner(range.Factor);
                if (owner < 0 || range.Series < 1 || range.Series > core::ChannelCount())
                    continue;
                const QString holder = serialOf(range.Series - 1);
                if (!holder.isEmpty() && holder != serialNumber(owner))
                    problem(QStringLiteral("integral range %1 %2, typed for %3, is on the curve of %4")
                                .arg(k + 1).arg(where, serialNumber(owner), channelName(range.Series - 1)));
            }
        };
        checkRanges(global.IntegralRanges, QStringLiteral("in use"));
        if (m_typedIntegrals) {
            const QString path = core::SettingsPath(mainwindow::IntegralFileName);
            if (QFileInfo::exists(path)) {
                try {
                    checkRanges(mainwindow::ReadIntegralFile(path), QStringLiteral("in integral.ini"));
                } catch (const std::exception &e) {
                    problem(QStringLiteral("integral.ini cannot be read: ") + QString::fromStdString(e.what()));
                }
            }
        }
    }
    if (m_held.answered)
        checkHeldForm();
    m_held = {};
}

// After a form held open across a device change: no instrument that had a row holds what was
// typed in another's (unless it had or was given that value itself), and, OK taken without a word beyond the
// change's own, each instrument that had a row and stayed holds what was typed in it (a form shown
// anew at the change: or what it held before).
void Rules::checkHeldForm()
{
    bool word = false;
    for (const QString &text : m_messages.mid(m_held.messages))
        word = word || !text.startsWith(QLatin1String("Spectrometer"));
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty())
            continue;
        const auto before = m_held.before.find(serial);
        const auto own = m_held.typed.find(serial);
        for (const Setting setting : settingsOf(m_held.form)) {
            if (!settingRuleOn(setting))
                continue;
            const QString value = settingOf(setting, ch, serial);
            const bool hadBefore = before != m_held.before.end() && before->second.count(setting);
            const bool typedOwn = own != m_held.typed.end() && own->second.count(setting);
            const QString was = hadBefore ? before->second.at(setting) : QString();
            const QString given = typedOwn ? own->second.at(setting) : QString();
            // An instrument that came meanwhile had no row: what it holds is its own or the default.
            if (!listsValues(setting) && hadBefore && value != was && !(typedOwn && value == given))
                for (const auto &[other, values] : m_held.typed)
                    if (other != serial && values.count(setting) && values.at(setting) == value)
                        problem(QStringLiteral("%1 holds %2 \"%3\" typed for %4 in %5")
                                    .arg(channelName(ch), settingName(setting), value, other, heldFormName(m_held.form)));
            if (!m_held.taken || word || !hadBefore || !typedOwn)
                continue;
            bool arrived = listsValues(setting) ? value.split(',').contains(given) : value == given;
            if (rebuiltAtDeviceChange(m_held.form) && m_held.deviceChanged)
                arrived = arrived || value == was;
            if (!arrived)
                problem(QStringLiteral("%1 holds %2 \"%3\", not \"%4\" typed for it in %5 (OK taken)")
                            .arg(channelName(ch), settingName(setting), value, given, heldFormName(m_held.form)));
        }
    }
    // Function Entry's OK taken ("hcf.ini" holds what memory does): a function typed for an
    // instrument integrates its channel, or one no instrument has.
    if (m_held.form != HeldForm::FunctionEntry || !m_held.taken || !settingRuleOn(Setting::Function))
        return;
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f) {
        const core::Global::HCFrecord &r = global.HcfFunctions[static_cast<std::size_t>(f)];
        const int owner = integralOwner(r.MultiplyFactor);
        const QString holder = r.Channel < core::ChannelCount() ? serialOf(r.Channel) : QString();
        if (r.FunctionType == 1 && owner >= 0 && !holder.isEmpty() && holder != serialNumber(owner))
            problem(QStringLiteral("F%1, typed in Function Entry for %2, integrates %3")
                        .arg(f + 1).arg(serialNumber(owner), channelName(r.Channel)));
    }
}

// ---- The store-to-RAM window -------------------------------------------------------------------

void Rules::ramStarting(const QString &serial, int scans, double time)
{
    m_setUpGivenAt = virt::CallsMade();
    m_ram = {serial, scans, time, m_result.messages, {}};
    if (const virt::InstrumentDeclaration *bench = benchOf(serial))
        m_ram.bench = *bench;
}

// A Start given begins a recording or tells why not.
void Rules::ramStartGiven(bool listEmpty)
{
    followRecording();
    if (!wide(RuleRecording) || m_ramShown || listEmpty || m_result.messages != m_ram.messages)
        return;
    problem(QStringLiteral("Start in the Store To Ram window began no recording of %1 and told nothing").arg(m_ram.serial));
}

// Every millisecond: a window that shows a recording (its Start greyed) receives its block in the
// time its scans take, or ends it with a word; the block holds the scans of the instrument chosen.
void Rules::followRecording()
{
    const modes::TStoreToRamF *ram = modes::StoreToRamF;
    const bool shows = ram && ram->isVisible() && !ram->StartButton1->isEnabled();
    const uint32_t now = platform::GetTickCount();
    if (shows && !m_ramShown) {
        m_ramShownSince = now;
        m_ramOverdueTold = false;
    }
    // Its word may come before the window is seen without the recording: counted from here.
    if (shows)
        m_ramWordsShown = m_ramWords;
    const bool wasShown = std::exchange(m_ramShown, shows);
    if (!wide(RuleRecording) || exiting)
        return;
    const virt::InstrumentDeclaration *bench = m_ram.bench ? &*m_ram.bench : nullptr;
    if (shows && bench && !triggeredNow(m_ram.serial) && !m_ramOverdueTold) {
        const double scan = std::max<double>(m_ram.time, platform::DetectorScanTime(bench->detectorType));
        const double allowed = m_ram.scans * scan + 100;
        const uint32_t from = std::max(m_ramShownSince, m_worldChangedAt);
        if (now - from > allowed) {
            m_ramOverdueTold = true;
            problem(QStringLiteral("the Store To Ram window has shown a recording of %1 scans of %2 at %3 ms for %4 ms "
                                   "(since its start or the last change), but no block came")
                        .arg(m_ram.scans).arg(m_ram.serial).arg(m_ram.time).arg(now - from));
        }
    }
    if (!shows && wasShown) {
        if (global.StoreToRamCount > 0)
            checkBlock();
        else if (!userEndsRecording) {
            m_ramEndedSilently = m_ramWordsShown;
            m_ramEndedSerial = m_ram.serial;
        }
    }
}

// The block's scans are the chosen instrument's, measured with the time shown at its Start.
void Rules::checkBlock()
{
    const virt::InstrumentDeclaration *bench = m_ram.bench ? &*m_ram.bench : nullptr;
    if (!bench)
        return;
    const core::Global &g = global;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max<int64_t>(g.StoreToRamCount, 0)),
                                             g.StoreToRamScans.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<double> &row = g.StoreToRamScans[i];
        if (static_cast<int>(row.size()) != bench->pixels)
            return;  // a part of the pixels: not judged
        const std::vector<float> values(row.begin(), row.end());
        const double rise = riseOf(*bench, values.data(), 0, bench->pixels - 1, 1);
        const double t = m_ram.time;
        bool shows = false;
        for (const double scale : {1.0, 4.0})
            shows = shows || std::abs(rise / (lightOf(m_ram.serial) * scale) - t) <= 0.03 * t + 0.03;
        if (!shows) {
            problem(QStringLiteral("the Store To Ram block recorded for %1 at %2 ms holds scan %3 whose counts rise by "
                                   "%4 over the lit band: not its scan")
                        .arg(m_ram.serial).arg(t).arg(i + 1).arg(rise, 0, 'f', 1));
            return;
        }
    }
}

// ---- File, Exit ----------------------------------------------------------------------------------

void Rules::exitGiven()
{
    exiting = true;
    m_exitCalls = virt::CallsMade();
    m_exitWrites.clear();
}

void Rules::anyFileWritten(const QString &path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0)
        m_cfgOfAnother.erase(info.completeBaseName());
    if (exiting && !m_exitWrites.contains(path))
        m_exitWrites << path;
}

// After an instrument came or went, Exit writes neither into the instruments nor their files.
void Rules::checkExitWrites()
{
    if (!wide(RuleExitWrites) || !m_devicesChanged)
        return;
    const QStringList log = virt::CallLog();
    const auto since = static_cast<qsizetype>(virt::CallsMade() - m_exitCalls);
    for (qsizetype i = std::max<qsizetype>(0, log.size() - since); i < log.size(); ++i)
        if (log[i].startsWith(QLatin1String("QVX_SetParameter(")) || log[i].startsWith(QLatin1String("QVX_SetSecure(")))
            problem(QStringLiteral("File, Exit after an instrument came or went wrote into an instrument: ") + log[i]);
    for (const QString &path : m_exitWrites) {
        const QFileInfo info(path);
        if ((info.suffix() == QLatin1String("ini") || info.suffix() == QLatin1String("bak")) &&
            benchOf(info.completeBaseName()))
            problem(QStringLiteral("File, Exit after an instrument came or went wrote ") + info.fileName());
    }
}

// ---- Instruments' memories ----------------------------------------------------------------------

namespace {

// The least integration time of the sweep's detector types (1: Ham8378, 3: Sony-ILX554, 5:
// TCD1304), in ms.
float leastTimeOf(uint8_t type)
{
    return type == 1 ? 0.56f : type == 3 ? 1.1f : type == 5 ? 0.01f : std::nanf("");
}

QString detectorText(uint8_t type, int pixels)
{
    return QStringLiteral("detector type %1, %2 pixels").arg(type).arg(pixels);
}

// The polynomial of "<serial>.cfg" (four values skipped, then c0 .. c4, little-endian doubles).
std::optional<std::array<double, 5>> cfgPolynomial(const QString &serial)
{
    QFile file(global.ProgramDir + serial + QStringLiteral(".cfg"));
    if (!file.open(QIODevice::ReadOnly) || file.size() != 72)
        return std::nullopt;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    std::array<double, 5> c{};
    double skipped = 0;
    for (int i = 0; i < 4; ++i)
        in >> skipped;
    for (double &v : c)
        in >> v;
    return c;
}

// The fields of a configuration the rules name, each with its bytes.
struct Field {
    const char *name;
    std::size_t offset, size;
};
#define SWEEP_FIELD(member) Field{#member, offsetof(platform::DeviceConfig, member), sizeof(platform::DeviceConfig::member)}
const Field kFields[] = {SWEEP_FIELD(DetectorType),  SWEEP_FIELD(NrPixels),     SWEEP_FIELD(FriendlyName),
                         SWEEP_FIELD(WavelengthFit), SWEEP_FIELD(NonLinEnable), SWEEP_FIELD(NonLinFit),
                         SWEEP_FIELD(NonLinLow),     SWEEP_FIELD(NonLinHigh),   SWEEP_FIELD(IrrCalIntTime),
                         SWEEP_FIELD(IrrCalFactors), SWEEP_FIELD(CalFiberDiameter), SWEEP_FIELD(StandAloneMeas)};
#undef SWEEP_FIELD
// Those that only the sweep stores into an instrument (the user sets the name, the measurement
// settings and the non-linearity switch).
constexpr std::size_t kStoredFields[] = {0, 1, 3, 5, 6, 7, 8, 9, 10};

QStringList differences(const platform::DeviceConfig &held, const platform::DeviceConfig &expected)
{
    const auto *a = reinterpret_cast<const unsigned char *>(&held);
    const auto *b = reinterpret_cast<const unsigned char *>(&expected);
    QStringList named;
    for (const Field &f : kFields)
        if (std::memcmp(a + f.offset, b + f.offset, f.size) != 0)
            named << QLatin1String(f.name);
    if (named.isEmpty())
        for (std::size_t i = 0; i < sizeof held; ++i)
            if (a[i] != b[i]) {
                named << QStringLiteral("the byte at %1").arg(i);
                break;
            }
    return named;
}

} // namespace

void Rules::comingBackAs(const QString &serial, const virt::InstrumentDeclaration &as)
{
    memoryChanged(serial);
    // What the session kept for it is of the detector it went as: it starts from its own
    // configuration, and the word names both.
    m_comingBackAs.erase(serial);
    if (const core::Global::InstrumentSessionSettings *set = core::SessionSettingsOf(serial);
        set && (set->DetectorType != as.detectorType || set->NrPixels != as.pixels))
        m_comingBackAs[serial] = QStringLiteral("Spectrometer \"%1\" (serial number %2) came back with another detector "
                                                "(%3, before %4): it starts from its own configuration.")
                                     .arg(as.name, serial, detectorText(as.detectorType, as.pixels),
                                          detectorText(set->DetectorType, set->NrPixels));
    m_cfgOfAnother.insert(serial);
    m_goneWith.erase(serial);
    m_shown.erase(serial);
    // Its dark is of the detector before: the rows written in the step before it went may have had
    // it subtracted.
    if (const auto dark = m_darkRises.find(serial); dark != m_darkRises.end()) {
        m_darksInStep[serial].insert(m_darksInStep[serial].end(), dark->second.begin(), dark->second.end());
        m_darkRises.erase(dark);
    }
    // A series' instrument back as another detector measures with its own settings from then on.
    const auto &scans = virt::FinishedScans(serial);
    m_seriesSettings[serial] = {};
    m_seriesSettings[serial].from = scans.empty() ? 0 : scans.back().number + 1;
}

void Rules::memoryChanged(const QString &serial)
{
    if (const platform::DeviceConfig *memory = virt::Eeprom(serial))
        m_stored[serial] = std::make_unique<platform::DeviceConfig>(*memory);
}

// As a device change shows the devices anew: each instrument's configuration is what its memory
// holds with what the session set for it on top; its detector's limits, its pixels and its
// wavelengths follow it (the polynomial of its "<serial>.cfg", unless that was written for a
// detector it had before, else its memory's).
void Rules::devicesRead()
{
    if (!wide(RuleHoldsItsMemory) || exiting)
        return;
    const core::Global &g = global;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        const platform::DeviceConfig *memory = serial.isEmpty() ? nullptr : virt::Eeprom(serial);
        const virt::InstrumentDeclaration *bench = benchOf(serial);
        if (!memory || !bench)
            continue;
        if (!m_stored.count(serial))
            memoryChanged(serial);
        if (const auto told = m_comingBackAs.find(serial); told != m_comingBackAs.end()) {
            if (!told->second.isEmpty())
                m_toldWaiting[told->second] = m_steps;
            m_comingBackAs.erase(told);
        }
        auto expected = std::make_unique<platform::DeviceConfig>(*memory);
        if (const core::Global::InstrumentSessionSettings *set = core::SessionSettingsOf(serial))
            core::PutSessionSettings(*expected, *set);
        const platform::DeviceConfig &held = g.DeviceConfigs[ch];
        if (const QStringList differ = differences(held, *expected); !differ.isEmpty())
            problem(QStringLiteral("after a device change %1 holds a configuration other than its memory's with what "
                                   "the session set on top: %2 differ")
                        .arg(channelName(ch), differ.join(QStringLiteral(", "))));
        const float least = leastTimeOf(bench->detectorType);
        if (core::MinIntegrationTime(static_cast<uint8_t>(ch)) != least)
            problem(QStringLiteral("after a device change %1, a detector of type %2, has %3 ms as its least integration "
                                   "time, not %4")
                        .arg(channelName(ch)).arg(bench->detectorType).arg(core::MinIntegrationTime(static_cast<uint8_t>(ch)))
                        .arg(least));
        std::array<double, 5> coefs{};
        const std::optional<std::array<double, 5>> cfg = m_cfgOfAnother.count(serial) ? std::nullopt : cfgPolynomial(serial);
        for (std::size_t i = 0; i < 5; ++i)
            coefs[i] = cfg ? (*cfg)[i] : static_cast<double>(memory->WavelengthFit[i]);
        const int pixels = bench->pixels;
        const std::vector<double> &row = g.WavelengthData[static_cast<std::size_t>(ch)];
        for (const int p : {0, pixels / 2, pixels - 1}) {
            const double x = p;
            const double nm = coefs[0] + x * (coefs[1] + x * (coefs[2] + x * (coefs[3] + x * coefs[4])));
            if (static_cast<std::size_t>(p) >= row.size() || std::abs(row[static_cast<std::size_t>(p)] - nm) > 1e-3) {
                problem(QStringLiteral("after a device change %1 puts pixel %2 at %3 nm, its %4 at %5 nm")
                            .arg(channelName(ch)).arg(p)
                            .arg(static_cast<std::size_t>(p) < row.size() ? row[static_cast<std::size_t>(p)] : std::nan(""))
                            .arg(cfg ? QStringLiteral("\"%1.cfg\"").arg(serial) : QStringLiteral("memory"))
                            .arg(nm));
                break;
            }
        }
        if (const platform::MeasConfig *prepared = virt::PreparedConfig(serial);
            prepared && g.ChannelActive[ch] == 1 && prepared->StopPixel >= pixels)
            problem(QStringLiteral("after a device change %1, of %2 pixels, is prepared up to pixel %3")
                        .arg(channelName(ch)).arg(pixels).arg(prepared->StopPixel));
    }
}

// Every instrument's memory keeps what was stored into it: nothing the program did not read from
// it, nor the user set, is written over it. The word for one back as another detector has come
// by the end of the step after the change read it.
void Rules::checkMemoryKept()
{
    for (const auto &[serial, stored] : m_stored) {
        const platform::DeviceConfig *memory = virt::Eeprom(serial);
        if (!memory)
            continue;
        const auto *a = reinterpret_cast<const unsigned char *>(memory);
        const auto *b = reinterpret_cast<const unsigned char *>(stored.get());
        for (const std::size_t i : kStoredFields) {
            const Field &f = kFields[i];
            if (std::memcmp(a + f.offset, b + f.offset, f.size) != 0)
                problem(QStringLiteral("%1's memory holds another %2 than what was stored into it").arg(serial, QLatin1String(f.name)));
        }
    }
    for (auto it = m_toldWaiting.begin(); it != m_toldWaiting.end();) {
        if (m_steps > it->second && !exiting)
            problem(QStringLiteral("a device change read an instrument back as another detector, but did not tell \"%1\"")
                        .arg(it->first));
        it = m_steps > it->second || exiting ? m_toldWaiting.erase(it) : std::next(it);
    }
}

// ---- Runs over a device change ------------------------------------------------------------------

void Rules::libsStarting(int measurements)
{
    // LIBS gives every channel one count of averages, its own set-up while it runs, and the
    // run's averages and the triggers from before it as its window closes.
    m_setUpGivenAt = virt::CallsMade();
    m_libsArmed = {virt::CallsMade(), std::numeric_limits<uint64_t>::max()};
    m_libs = {};
    m_libs.on = true;
    m_libs.asked = measurements;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (const QString serial = serialOf(ch); !serial.isEmpty() && global.ChannelActive[ch] == 1)
            m_libs.serials << serial;
}

void Rules::libsClosing(bool ended)
{
    m_setUpGivenAt = virt::CallsMade();
    m_libs.closing = true;
    m_libs.ended = ended;
    // The status bars showed each spectrum's shots, the instruments took one reading a scan: what
    // they show once the window is closed holds from then on.
    m_shown.clear();
}

// No instrument saves more spectra in a LIBS run than it asks, nor a measurement again (its
// integration delay steps up with each). Closed once the run ended, each instrument that was in
// it has its count, or the end told what it performed: as many spectra as it saved. A run whose
// instruments are all back ends.
void Rules::checkLibs()
{
    if (!m_libs.on)
        return;
    QStringList serials = m_libs.serials;
    for (const auto &[serial, spectra] : m_libs.spectra)
        if (!serials.contains(serial))
            serials << serial;
    std::vector<uint32_t> longest;
    for (auto &[serial, spectra] : m_libs.spectra) {
        std::sort(spectra.begin(), spectra.end());
        std::vector<uint32_t> delays;
        for (const auto &spectrum : spectra)
            delays.push_back(spectrum.second);
        if (delays.size() > longest.size())
            longest = delays;
        if (static_cast<int>(spectra.size()) > m_libs.asked)
            problem(QStringLiteral("the LIBS run of %1 measurements saved %2 spectra of %3")
                        .arg(m_libs.asked).arg(spectra.size()).arg(serial));
    }
    if (!m_libs.closing)
        return;
    const bool judged = !exiting;
    for (const auto &[serial, spectra] : m_libs.spectra) {
        std::vector<uint32_t> delays;
        for (const auto &spectrum : spectra)
            delays.push_back(spectrum.second);
        if (!std::equal(delays.begin(), delays.end(), longest.begin()))
            problem(QStringLiteral("the LIBS run's spectra of %1 were measured with the integration delays (ticks) %2, "
                                   "those of another instrument with %3: a measurement left out or taken again")
                        .arg(serial, numbers(delays), numbers(longest)));
    }
    for (const QString &serial : serials) {
        if (!judged)
            break;
        const int saved = m_libs.spectra.count(serial) ? static_cast<int>(m_libs.spectra.at(serial).size()) : 0;
        const auto told = m_libs.told.find(serial);
        if (m_libs.ended) {
            if (told == m_libs.told.end() && saved < m_libs.asked)
                problem(QStringLiteral("the LIBS run of %1 measurements ended with %2 spectra of %3 and told nothing of it")
                            .arg(m_libs.asked).arg(saved).arg(serial));
            if (told != m_libs.told.end() && told->second != saved)
                problem(QStringLiteral("the LIBS run's end told that %1 performed %2 measurements; it saved %3 spectra")
                            .arg(serial).arg(told->second).arg(saved));
        } else if (channelOf(serial) >= 0) {
            problem(QStringLiteral("the LIBS run had not ended, nor told why, when its window was closed a while after "
                                   "its instruments were back (%1 saved %2 of %3 spectra)")
                        .arg(serial).arg(saved).arg(m_libs.asked));
            break;
        }
    }
    m_libs = {};
    m_libsArmed.second = virt::CallsMade();
}

namespace {

// What F1 of a series lacks of the channel, as the run window tells it; empty: nothing. The
// instruments hold their intensity calibrations in their memories.
QString lackOf(int kind, int ch)
{
    const core::Global &g = global;
    const bool dark = kind != 0 && !g.DarkSaved[ch];
    const bool reference = kind == 1 && !g.ReferenceSaved[ch];
    QStringList what;
    if (reference)
        what << (dark ? QStringLiteral("reference") : QStringLiteral("reference data"));
    if (dark)
        what << QStringLiteral("dark data");
    if (what.isEmpty())
        return {};
    return QStringLiteral("(missing %1 of \"%2\")").arg(what.join(QStringLiteral(" and ")), g.ChannelNames[ch]);
}

} // namespace

// Every millisecond while a series is on: whether F1's instrument is in, with what F1 needs of
// its channel or without it, while the run window shows the series running.
void Rules::followSeriesValues()
{
    if (!m_values.on)
        return;
    const core::Global &g = global;
    if (!g.TimeSeriesRunning && g.TimeSeriesIdle) {
        m_values = {};
        return;
    }
    const uint32_t now = platform::GetTickCount();
    // An instrument that waits for an external trigger measures at the trigger's pace.
    const int ch = m_seriesRunning && !triggeredNow(m_values.serial) ? channelOf(m_values.serial) : -1;
    const bool in = ch >= 0 && g.ChannelActive[ch] == 1;
    const QString lack = in ? lackOf(m_values.kind, ch) : QString();
    if (in && lack.isEmpty()) {
        if (!m_values.readySince)
            m_values.readySince = now;
    } else {
        m_values.readySince.reset();
    }
    if (in && !lack.isEmpty()) {
        if (!m_values.lackingSince || lack != m_values.lacking)
            m_values.lackingSince = now;
        m_values.lacking = lack;
    } else {
        m_values.lackingSince.reset();
    }
}

// F1 of a series whose instrument has been in with what F1 needs for a few of its scans has a
// value in a row written since; one that has lacked something as long shows what it lacks.
void Rules::checkSeriesValues()
{
    if (!m_values.on || exiting)
        return;
    const core::Global &g = global;
    // The rows: the time of day, the seconds since the start (to the hundredth), F1, ...; a blank
    // value is blank. Their driven time: from the start's.
    const double sinceStart =
        (core::DatePart(kit::Now()) + core::TimePart(kit::Now()) - g.TimeSeriesStartDate - g.TimeSeriesStartTime) * 86400000.0;
    const uint32_t now = platform::GetTickCount();
    const auto startTick = static_cast<int64_t>(now) - std::llround(sinceStart);
    QFile file(m_values.file);
    if (file.open(QIODevice::ReadOnly) && file.seek(m_values.read)) {
        const QByteArray tail = file.readAll();
        const qsizetype whole = tail.lastIndexOf('\n') + 1;  // the lines written whole
        constexpr int kHeaderLines = 36;
        for (const QByteArray &line : whole > 0 ? tail.left(whole - 1).split('\n') : QList<QByteArray>()) {
            if (m_values.lines++ < kHeaderLines)
                continue;
            bool ok = false;
            const double seconds = line.mid(16, 10).trimmed().toDouble(&ok);
            if (ok && !line.mid(26, 10).trimmed().isEmpty())
                m_values.lastValueAt = static_cast<uint32_t>(startTick + std::llround(seconds * 1000));
        }
        m_values.read += whole;
    }
    const double allowed = 4 * scanTimeOf(m_values.serial) + 100;
    static const char *const kKinds[] = {"history", "colour", "irradiance"};
    if (m_values.readySince) {
        const uint32_t from = std::max(*m_values.readySince, m_worldChangedAt);
        // A row's time is told to the hundredth of a second.
        if (now - from > allowed && (!m_values.lastValueAt || *m_values.lastValueAt + 10 < from))
            problem(QStringLiteral("F1 of the %1 series has had %2 in with what it needs for %3 ms, but no row since holds "
                                   "a value (a scan takes %4 ms)")
                        .arg(QLatin1String(kKinds[m_values.kind]), m_values.serial).arg(now - from).arg(scanTimeOf(m_values.serial)));
    }
    if (m_values.lackingSince && history::HisdrawForm && history::HisdrawForm->Charts[0]) {
        const uint32_t from = std::max(*m_values.lackingSince, m_worldChangedAt);
        const QString title = history::HisdrawForm->Charts[0]->titleLines().value(0);
        if (now - from > allowed && !title.contains(m_values.lacking))
            problem(QStringLiteral("F1 of the %1 series has lacked what it needs of %2 for %3 ms, but its title shows "
                                   "\"%4\", not \"%5\"")
                        .arg(QLatin1String(kKinds[m_values.kind]), m_values.serial).arg(now - from).arg(title, m_values.lacking));
    }
}

// Every row the history series wrote holds, in F1 - F2, a scan of the instrument its functions
// were bound to (the first channel's as the series started): its light over one of the sweep's
// integration times (less a saved dark's where one is subtracted), or nothing.
void Rules::checkSeriesRows()
{
    if (m_seriesSerial.isEmpty())
        return;
    QFile file(global.DataDir + QStringLiteral("History.dat"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = m_seriesRowsRead; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || i == lines.size() - 1)
            continue;
        m_seriesRowsRead = i + 1;
        // Time, seconds, F1, F2; a blank value leaves its column out.
        const QStringList fields = QString::fromLatin1(line).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                   Qt::SkipEmptyParts);
        bool ok1 = false, ok2 = false;
        if (fields.size() != 4)
            continue;
        const double f1 = fields[2].toDouble(&ok1);
        const double f2 = fields[3].toDouble(&ok2);
        if (!ok1 || !ok2)
            continue;  // a header or a blank value
        ++m_result.rows;
        const double rise = (f1 - f2) / 160.0;
        bool own = risesAsOwn(m_seriesSerial, rise);
        for (const double d : m_darkRises[m_seriesSerial])
            own = own || risesAsOwn(m_seriesSerial, rise + d);
        for (const double d : m_darksInStep[m_seriesSerial])
            own = own || risesAsOwn(m_seriesSerial, rise + d);
        if (!own)
            problem(QStringLiteral("History.dat row %1 (\"%2\"): F1 - F2 rises by %3 per nm, no scan of %4")
                        .arg(i + 1).arg(QString::fromLatin1(line)).arg(rise, 0, 'f', 1).arg(m_seriesSerial));
    }
}

} // namespace runsweep
