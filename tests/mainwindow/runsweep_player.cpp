#include "runsweep_player.h"

#include "colour/Tcooform.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "driven_now.h"
#include "failing_disk.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/TOxForm.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "colour/colourapplication.h"
#include "core/acquisition/mergesettings.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TStoreToRamF.h"
#include "modes/TfrmKR4107LIBS.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "lightness_run.h"
#include "runsweep_rules.h"
#include "runsweep_settings.h"
#include "settle.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "device_fixture.h"
#include "temp_workdir.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <random>

namespace runsweep {

namespace virt = platform::virt;
using core::global;
using core::MainUi;
using mainwindow::Form1;

// ---- The instruments -------------------------------------------------------------------------

double lightOf(const QString &serial)
{
    return serial == QLatin1String("RSB") ? 70.0 : serial == QLatin1String("RSC") ? 130.0 : 100.0;
}

bool lit(double nm)
{
    return nm >= 450.0 && nm <= 650.0;
}

bool inBrightLine(double nm)
{
    return nm >= 436.0 && nm <= 444.0;
}

std::vector<virt::InstrumentDeclaration> Benches()
{
    virt::InstrumentDeclaration a;
    a.serial = "RSA";
    a.name = "Sweep A";
    virt::InstrumentDeclaration b = virt::Tcd1304Instrument("RSB", "Sweep B");
    virt::InstrumentDeclaration c;
    c.serial = "RSC";
    c.name = "Sweep C";
    c.detectorType = platform::DetectorHam8378;
    c.pixels = 1024;
    c.coefficients = {250.0, 0.75, -1.0e-4, 0.0, 0.0};
    return {a, b, c};
}

namespace {
std::map<QString, virt::InstrumentDeclaration> &benchesInForce()
{
    static std::map<QString, virt::InstrumentDeclaration> benches;
    if (benches.empty())
        for (const auto &b : Benches())
            benches[b.serial] = b;
    return benches;
}
} // namespace

const virt::InstrumentDeclaration *benchOf(const QString &serial)
{
    const auto &benches = benchesInForce();
    const auto it = benches.find(serial);
    return it == benches.end() ? nullptr : &it->second;
}

void declareBench(const virt::InstrumentDeclaration &bench)
{
    benchesInForce()[bench.serial] = bench;
}

void resetBenches()
{
    benchesInForce().clear();
}

std::map<QString, virt::InstrumentDeclaration> benchesNow()
{
    return benchesInForce();
}

QString serialNumber(int instrument)
{
    return Benches()[static_cast<std::size_t>(instrument)].serial;
}

double trueWavelength(const virt::InstrumentDeclaration &bench, int pixel)
{
    const auto &c = bench.coefficients;
    const double x = pixel;
    return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4])));
}

// ---- The steps -------------------------------------------------------------------------------

const QStringList kIntegrationTimes{"1.5", "3", "5", "8", "12", "20", "x"};
const QStringList kAverages{"1", "2", "3", "4", "0"};
const QStringList kModes{"ScopeMode1", "AbsorbanceMode1", "TransmittanceMode1"};

namespace {

Widening g_widenings[WideningCount] = {
    {"Pause and Start in the series window", true},
    {"File, Exit", true},
    {"a form left open while scans arrive", true},
    {"irradiance mode", true},
    {"colour and irradiance series", true},
    {"Store to RAM", true},
    {"Load Dark and Reference", true},
    {"Subtract Saved Dark", true},
    {"an instrument unplugged while a form is open", true},
    {"saturating light", true},
    {"every instrument unplugged", true},
    {"rule: a scan processed only in the run it was armed in", true},
    {"rule: no device error", true},
    {"rule: per channel during a series", true},
    {"rule: a window that shows a run running receives scans", true},
    {"rule: an autosave saves what was asked", true},
    {"rule: a triggered or autosaved file holds a scan of its run", true},
    {"rule: darks, references, files and rows are their instrument's", true},
    {"every per-instrument table and form held open across a device change", true},
    {"Store to RAM recording across a device change, Start after it", true},
    {"File, Exit during a device change", true},
    {"Load Dark and Reference on a channel without a scan", true},
    {"rule: no setting typed for one instrument reaches another", true},
    {"rule: no Oxygen setting typed for one instrument reaches another, the LIBS delay every one", true},
    {"rule: a window that shows a recording receives it or ends it with a word", true},
    {"rule: File, Exit after a device change writes nothing into the instruments", true},
    {"rule: a channel without a scan shows no value made of one", true},
    {"Function Entry held open across a device change", true},
    {"every instrument unplugged and plugged back during each kind of run", true},
    {"rule: a running series' instruments keep their integration time and averages", true},
    {"rule: an instrument that goes and comes back keeps what was set for it", true},
    {"LIBS runs, and instruments out and back under a LIBS run or a series", true},
    {"rule: a LIBS run ends with each instrument's count or tells it, a series' function computes again or tells "
     "what it lacks",
     true},
    {"an instrument plugged back as another detector or with its memory changed", true},
    {"rule: after a plug-in each instrument holds its memory but for what the session set, one back as another "
     "detector is told, and its memory keeps what it holds",
     true},
};

} // namespace

bool wide(WideningId id)
{
    static const bool all = qEnvironmentVariableIsSet("QUINTELLE_RUN_SWEEP_WIDE");
    static const QStringList chosen = qEnvironmentVariable("QUINTELLE_RUN_SWEEP_WIDEN").split(',');
    return all || g_widenings[id].on || chosen.contains(QString::number(id));
}

QStringList widenings()
{
    QStringList list;
    for (int i = 0; i < WideningCount; ++i)
        list << QStringLiteral("%1 %2: %3").arg(i).arg(QLatin1String(g_widenings[i].name),
                                             wide(static_cast<WideningId>(i)) ? QStringLiteral("on") : QStringLiteral("off"));
    return list;
}

namespace {

int pick(std::mt19937 &random, int n)
{
    return static_cast<int>(random() % static_cast<uint32_t>(n));
}

} // namespace

// The steps of a seed: each command drawn by its weight, its arguments and timing from the seed.
// A widening that is off weighs nothing, so the seeds of the first set draw as they did.
std::vector<Step> StepsOf(uint32_t seed, int count)
{
    struct Weighted {
        Command command;
        int weight;
        int widening;  // -1: always given
    };
    static const Weighted kCommands[] = {
        {Command::StartStop, 14, -1},      {Command::StopAndStart, 8, -1},  {Command::TypeIntegrationTime, 10, -1},
        {Command::TypeAverages, 8, -1},    {Command::ToAll, 2, -1},         {Command::PerChannel, 3, -1},
        {Command::Mode, 5, -1},            {Command::SaveDark, 3, -1},      {Command::SaveReference, 3, -1},
        {Command::SaveExperiment, 6, -1},  {Command::AutoSave, 8, -1},      {Command::AbortAutoSave, 2, -1},
        {Command::ExternalTrigger, 3, -1}, {Command::Trigger, 5, -1},       {Command::Unplug, 3, -1},
        {Command::PlugBack, 4, -1},        {Command::TimeSeriesStart, 3, -1}, {Command::TimeSeriesEnd, 4, -1},
        {Command::Wait, 6, -1},
        {Command::SeriesPause, 5, WideSeriesPause},
        {Command::FileExit, 1, WideFileExit},
        {Command::DialogOpen, 3, WideDialogOpen},
        {Command::IrradianceMode, 2, WideIrradianceMode},
        {Command::ColourSeries, 2, WideColourIrrSeries},
        {Command::IrradianceSeries, 2, WideColourIrrSeries},
        {Command::StoreToRam, 2, WideStoreToRam},
        {Command::LoadDark, 2, WideLoadDarkReference},
        {Command::LoadReference, 2, WideLoadDarkReference},
        {Command::SubtractDark, 4, WideSubtractDark},
        {Command::UnplugInDialog, 2, WideUnplugInDialog},
        {Command::BrightLine, 2, WideBrightLine},
        {Command::UnplugAll, 1, WideUnplugAll},
        {Command::HeldTable, 5, WideHeldTables},
        {Command::RamOverChange, 2, WideRamOverChange},
        {Command::ExitInChange, 3, WideExitInChange},
        {Command::LoadWithoutScan, 2, WideLoadWithoutScan},
        {Command::AllInRun, 3, WideAllInRun},
        {Command::AllInRun, 2, WideRunsOverChange},
    };
    const auto weight = [](const Weighted &w) {
        return w.widening < 0 || wide(static_cast<WideningId>(w.widening)) ? w.weight : 0;
    };
    int total = 0;
    for (const Weighted &w : kCommands)
        total += weight(w);
    static const int kPasses[] = {0, 3, 15, 40, 100};
    std::mt19937 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        Step s;
        int r = pick(random, total);
        for (const Weighted &w : kCommands) {
            if (r < weight(w)) {
                s.command = w.command;
                break;
            }
            r -= weight(w);
        }
        const int when = pick(random, 20);
        s.when = when < 10 ? When::AtOnce : when < 14 ? When::BeforeScanMessage : when < 18 ? When::AfterScanMessage
                                                                                              : When::Later;
        s.pass = kPasses[pick(random, 5)];
        s.later = 1 + pick(random, 20);
        s.a = static_cast<int>(random() & 0xffff);
        s.b = static_cast<int>(random() & 0xffff);
        s.c = static_cast<int>(random() & 0xffff);
        s.d = static_cast<int>(random() & 0xffff);
        steps.push_back(s);
    }
    return steps;
}

// The autosave's settings of a step: first delay and interval in seconds, scans to save, "as fast
// as possible", and a click on Start/Stop some milliseconds after the start while it shows Stop
// (0: none; 1: Stop; 2: Stop and Start in one handler).
AutoSaveArgs autoSaveArgs(const Step &s)
{
    static const QStringList firsts{"0", "0.02", "0.1"}, betweens{"0", "0.01", "0.04"};
    const bool fast = s.a % 4 == 0;
    return {firsts[s.a % 3], fast ? QStringLiteral("0") : betweens[s.b % 3], QString::number(1 + s.c % 3), fast,
            s.d % 3, 1 + s.d % 60};
}

// The integration time and averages a step gives channel ch in the per-channel table.
std::pair<QString, QString> perChannel(const Step &s, int ch)
{
    const bool odd = ch % 2 == 1;
    return {kIntegrationTimes[((odd ? s.c : s.a) + (ch + 1) / 2) % 6], kAverages[((odd ? s.d : s.b) + (ch + 1) / 2) % 4]};
}

// The channels a step triggers externally, as a bit mask.
int triggered(const Step &s)
{
    return s.a % 8;
}

// The form a step holds open (DialogOpen, UnplugInDialog): the per-channel table, the external
// trigger's or the autosave's settings.
namespace {
const char *const kHeldForms[] = {"btnDCP", "ExternalTriggerSetting1Click", "SaveParameters1Click"};
const char *const kHeldFormNames[] = {"the per-channel table", "External Trigger Setting", "Save Parameters"};

// The kinds of run an AllInRun step unplugs every instrument in.
const char *const kRunKinds[] = {"a measurement",        "an autosave",          "a history series",
                                 "a colour series",      "an irradiance series", "an external trigger's run",
                                 "a store-to-RAM recording", "a LIBS run"};
constexpr int kColourKind = 3;
constexpr int kIrradianceKind = 4;
constexpr int kRecordingKind = 6;
constexpr int kLibsKind = 7;
// With its widening a LIBS run is drawn twice as often as each other kind.
int runKind(const Step &s)
{
    return wide(WideRunsOverChange) ? std::min(s.a % 9, kLibsKind) : s.a % 7;
}
bool seriesKind(int kind)
{
    return kind >= 2 && kind <= kIrradianceKind;
}

// How a run's instruments go and come back: every one at once, or (under a LIBS run or a series,
// with their widening) one, plugged back soon or late (once the others finished a LIBS run; some
// scans of the others later under a series).
enum class Outage { Every, OneSoon, OneLate };
Outage outageOf(const Step &s)
{
    const int kind = runKind(s);
    if (!wide(WideRunsOverChange) || (kind != kLibsKind && !seriesKind(kind)))
        return Outage::Every;
    return static_cast<Outage>(s.d % 3);
}
int outageInstrument(const Step &s, int instruments)
{
    return s.b % instruments;
}
// Under a series with the widening: its dark (and reference) saved from the run window once the
// instrument is back.
bool savesInRunWindow(const Step &s)
{
    return wide(WideRunsOverChange) && seriesKind(runKind(s)) && s.d / 3 % 2 == 1;
}
// A LIBS run: its measurements, and whether File, Exit ends it (in the session's last tenth).
int libsMeasurements(const Step &s)
{
    return 2 + s.c % 2;
}
bool libsEndedByExit(const Step &s)
{
    return s.c % 3 == 0;
}
// The instruments go this many ms into a LIBS run: before its first shots or some shots in.
int libsOutageAfter(const Step &s)
{
    return s.later + 25 * (s.d / 3 % 3);
}
constexpr int kLateSeriesReturn = 150;  // ms after the step's time
} // namespace

// Of the instruments plugged back in a step, most come back as they went; a fifth as another
// detector, a fifth with their memory changed.
ComeBack comeBackOf(const Step &s, const QString &serial)
{
    uint32_t h = static_cast<uint32_t>(s.a) * 0x9e3779b1u ^ static_cast<uint32_t>(s.b) * 0x85ebca6bu ^
                 static_cast<uint32_t>(s.c) * 0xc2b2ae35u ^ static_cast<uint32_t>(s.d) * 0x27d4eb2fu ^
                 static_cast<uint32_t>(serial.isEmpty() ? 0 : serial.back().unicode()) * 0x165667b1u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    ComeBack back;
    if (!wide(WideComesBackChanged))
        return back;
    const uint32_t kind = h % 10;
    back.kind = kind < 6 ? Return::Same : kind < 8 ? Return::AnotherDetector : Return::MemoryChanged;
    back.detector = static_cast<int>(h / 10 % 3);
    back.changes = 1 + static_cast<int>(h / 30 % 15);
    back.k = static_cast<int>(h / 450 % 5);
    return back;
}

namespace {
// The detectors an instrument can come back as: the three benches' and a 1024-pixel ILX554, each
// with its lit band (450 .. 650 nm) and unlit bands wide enough to tell a scan's rise.
std::vector<virt::InstrumentDeclaration> detectors()
{
    std::vector<virt::InstrumentDeclaration> list = Benches();
    virt::InstrumentDeclaration small;
    small.pixels = 1024;
    small.coefficients = {195.0, 0.9, -4.0e-5, 0.0, 0.0};
    list.push_back(small);
    return list;
}
} // namespace

virt::InstrumentDeclaration anotherDetector(const virt::InstrumentDeclaration &went, int choice)
{
    std::vector<virt::InstrumentDeclaration> others;
    for (const virt::InstrumentDeclaration &d : detectors())
        if (d.detectorType != went.detectorType || d.pixels != went.pixels)
            others.push_back(d);
    virt::InstrumentDeclaration back = others[static_cast<std::size_t>(choice) % others.size()];
    back.serial = went.serial;
    back.name = went.name;
    return back;
}

// What a user or another program stores into an instrument elsewhere. Its non-linearity fit is
// one that moves no count by a twentieth, so that a scan's counts still tell its integration time.
void changeMemory(platform::DeviceConfig &memory, const QString &serial, const ComeBack &back)
{
    const virt::InstrumentDeclaration *bench = benchOf(serial);
    if (back.changes & NewName)
        platform::SetFixedText(memory.FriendlyName,
                               QStringLiteral("%1 stored %2").arg(bench ? bench->name : serial).arg(back.k));
    if (back.changes & NewCalibration) {
        memory.IrrCalIntTime = static_cast<float>(20 + back.k);
        memory.CalFiberDiameter = 400 + 100 * static_cast<uint32_t>(back.k);
        for (std::size_t p = 0; p < std::size(memory.IrrCalFactors); ++p)
            memory.IrrCalFactors[p] = 0.5f + 0.25f * static_cast<float>(back.k);
    }
    if (back.changes & NewNonLinearity) {
        memory.NonLinEnable = back.k % 2 == 0 ? 1 : 0;
        memory.NonLinFit[0] = 1.0;
        memory.NonLinFit[1] = 1.0e-12 * (back.k + 1);
        for (std::size_t i = 2; i < std::size(memory.NonLinFit); ++i)
            memory.NonLinFit[i] = 0.0;
    }
    if (back.changes & NewWavelengths)
        memory.WavelengthFit[0] += 0.5f * static_cast<float>(back.k + 1);
}

namespace {
// What the instruments plugged back in the step come back as, where not as they went.
QString comeBackText(const Step &s, int instruments)
{
    static const Command kPlugging[] = {Command::PlugBack,      Command::UnplugAll,     Command::HeldTable,
                                        Command::RamOverChange, Command::ExitInChange,  Command::LoadWithoutScan,
                                        Command::AllInRun};
    if (!wide(WideComesBackChanged) ||
        std::find(std::begin(kPlugging), std::end(kPlugging), s.command) == std::end(kPlugging))
        return {};
    static const char *const kChanges[] = {"a name", "an intensity calibration", "a non-linearity fit", "a wavelength polynomial"};
    QStringList backs;
    for (int i = 0; i < instruments; ++i) {
        const QString serial = serialNumber(i);
        const ComeBack back = comeBackOf(s, serial);
        if (back.kind == Return::AnotherDetector) {
            backs << QStringLiteral("%1 as the %2th other detector").arg(serial).arg(back.detector + 1);
        } else if (back.kind == Return::MemoryChanged) {
            QStringList what;
            for (int bit = 0; bit < 4; ++bit)
                if (back.changes >> bit & 1)
                    what << QLatin1String(kChanges[bit]);
            backs << QStringLiteral("%1 with %2 (%3) stored into it").arg(serial, what.join(QStringLiteral(", "))).arg(back.k);
        }
    }
    return backs.isEmpty() ? QString() : QStringLiteral("; an instrument plugged back comes: ") + backs.join(QStringLiteral("; "));
}
} // namespace

HeldForm heldForm(const Step &s)
{
    return static_cast<HeldForm>(s.b % heldFormCount());
}

// The device change of a step's held form or recording: an instrument unplugged, one plugged
// back (or, none being out, unplugged), or none.
DeviceChange deviceChange(const Step &s)
{
    return static_cast<DeviceChange>(s.c % 3);
}

QString deviceChangeOf(const Step &s, int instruments, bool always)
{
    const DeviceChange change = deviceChange(s);
    switch (change == DeviceChange::None && always ? DeviceChange::Unplug : change) {
    case DeviceChange::Unplug: return QStringLiteral("%1 unplugged").arg(serialNumber(s.a % instruments));
    case DeviceChange::PlugBack: return QStringLiteral("an unplugged instrument plugged back (else %1 unplugged)")
                                     .arg(serialNumber(s.a % instruments));
    case DeviceChange::None: return QStringLiteral("no device change");
    }
    return {};
}

QString describe(const Step &s, int instruments)
{
    QString channels;
    for (int ch = 0; ch < instruments; ++ch)
        channels += QStringLiteral(" %1 ms x %2,").arg(perChannel(s, ch).first, perChannel(s, ch).second);
    channels.chop(1);
    QStringList triggers;
    for (int ch = 0; ch < instruments; ++ch)
        if (triggered(s) >> ch & 1)
            triggers << QString::number(ch);

    QString what;
    switch (s.command) {
    case Command::StartStop: what = "Start/Stop clicked"; break;
    case Command::StopAndStart: what = "Stop and Start in one handler"; break;
    case Command::TypeIntegrationTime: what = "integration time \"" + kIntegrationTimes[s.a % kIntegrationTimes.size()] + "\" typed, Enter"; break;
    case Command::TypeAverages: what = "averages \"" + kAverages[s.a % kAverages.size()] + "\" typed, Enter"; break;
    case Command::ToAll: what = "\"to All\" clicked (unchecked, the channels get" + channels + ")"; break;
    case Command::PerChannel: what = "\"...\": the channels get" + channels; break;
    case Command::Mode: what = kModes[s.a % kModes.size()]; break;
    case Command::SaveDark: what = "Save Dark"; break;
    case Command::SaveReference: what = "Save Reference"; break;
    case Command::SaveExperiment: what = "Save Experiment"; break;
    case Command::AutoSave: {
        const AutoSaveArgs a = autoSaveArgs(s);
        what = QStringLiteral("autosave of %1 per channel, first after %2 s, then every %3 s%4")
                   .arg(a.count, a.first, a.between, a.fast ? QStringLiteral(", as fast as possible") : QString());
        if (a.click)
            what += QStringLiteral("; %1 %2 ms after its start")
                        .arg(a.click == 1 ? QStringLiteral("Stop") : QStringLiteral("Stop and Start in one handler"))
                        .arg(a.clickAfter);
        break;
    }
    case Command::AbortAutoSave: what = "the autosave's Abort"; break;
    case Command::ExternalTrigger:
        what = QStringLiteral("External Trigger Setting, OK: %1 by the trigger, %2 scans each%3")
                   .arg(triggers.isEmpty() ? QStringLiteral("no channel") : QStringLiteral("channels ") + triggers.join(", "))
                   .arg(1 + s.b % 3)
                   .arg(s.c % 2 ? QStringLiteral(", each spectrum saved") : QString());
        break;
    case Command::Trigger: what = QStringLiteral("a trigger pulse on %1").arg(serialNumber(s.a % instruments)); break;
    case Command::Unplug: what = QStringLiteral("%1 unplugged").arg(serialNumber(s.a % instruments)); break;
    case Command::PlugBack: what = "an unplugged instrument plugged back"; break;
    case Command::TimeSeriesStart: what = "History, Start Measuring"; break;
    case Command::TimeSeriesEnd: what = "the time series' Exit"; break;
    case Command::Wait: what = "nothing"; break;
    case Command::SeriesPause: what = "the series window's Pause or Start"; break;
    case Command::FileExit: what = "File, Exit"; break;
    case Command::DialogOpen:
        what = QStringLiteral("%1 open for the step, then Cancel").arg(QLatin1String(kHeldFormNames[s.b % 3]));
        break;
    case Command::IrradianceMode: what = "IrradianceMode1"; break;
    case Command::ColourSeries: what = "the colour chart's time series started"; break;
    case Command::IrradianceSeries: what = "the irradiance time series started"; break;
    case Command::StoreToRam: what = QStringLiteral("Store to RAM: %1 scans recorded, the window closed").arg(1 + s.b % 5); break;
    case Command::LoadDark: what = "File, Load, Dark"; break;
    case Command::LoadReference: what = "File, Load, Reference"; break;
    case Command::SubtractDark: what = "Subtract Saved Dark clicked"; break;
    case Command::UnplugInDialog:
        what = QStringLiteral("%1 open, %2 unplugged meanwhile, OK")
                   .arg(QLatin1String(kHeldFormNames[s.b % 3]), serialNumber(s.a % instruments));
        break;
    case Command::BrightLine: what = "the saturating line switched on or off"; break;
    case Command::UnplugAll: what = QStringLiteral("every instrument unplugged, all plugged back after %1 ms").arg(std::max(1, s.pass)); break;
    case Command::HeldTable:
        what = QStringLiteral("%1 open, each instrument's row typed, %2 meanwhile, OK")
                   .arg(heldFormName(heldForm(s)), deviceChangeOf(s, instruments));
        break;
    case Command::RamOverChange:
        what = QStringLiteral("Store to RAM: %1 scans of item %2 recorded, %3 meanwhile, then Start for item %4, %5")
                   .arg(1 + s.b % 5).arg(s.d % instruments + 1).arg(deviceChangeOf(s, instruments))
                   .arg(s.c % instruments + 1).arg(s.a % 2 ? QStringLiteral("Stop") : QStringLiteral("the window closed"));
        break;
    case Command::ExitInChange:
        what = QStringLiteral("%1, File, Exit %2 ms after").arg(deviceChangeOf(s, instruments, true)).arg(s.later);
        break;
    case Command::AllInRun: {
        const QString one = serialNumber(outageInstrument(s, instruments));
        const int in = runKind(s) == kLibsKind ? libsOutageAfter(s) : s.later;
        switch (outageOf(s)) {
        case Outage::Every:
            what = QStringLiteral("%1 started (or going on), every instrument unplugged %2 ms in, all plugged back %3 ms after")
                       .arg(QLatin1String(kRunKinds[runKind(s)])).arg(in).arg(std::max(1, s.pass));
            break;
        case Outage::OneSoon:
            what = QStringLiteral("%1 started (or going on), %2 unplugged %3 ms in, plugged back %4 ms after")
                       .arg(QLatin1String(kRunKinds[runKind(s)]), one).arg(in).arg(std::max(1, s.pass));
            break;
        case Outage::OneLate:
            what = QStringLiteral("%1 started (or going on), %2 unplugged %3 ms in, plugged back %4")
                       .arg(QLatin1String(kRunKinds[runKind(s)]), one).arg(in)
                       .arg(runKind(s) == kLibsKind ? QStringLiteral("once the others finished")
                                                    : QStringLiteral("%1 ms after").arg(kLateSeriesReturn + s.pass));
            break;
        }
        if (runKind(s) == kLibsKind)
            what += QStringLiteral(" (LIBS Settings: %1 measurements, 20 ms apart, each saved; Enable, Start, the trigger "
                                   "pulsed every 20 ms on an instrument waiting for it; %2)")
                        .arg(libsMeasurements(s))
                        .arg(libsEndedByExit(s) ? QStringLiteral("File, Exit in the session's last tenth, else Close at its end")
                                                : QStringLiteral("Close at its end"));
        if (wide(WideRunsOverChange) && (runKind(s) == kColourKind || runKind(s) == kIrradianceKind))
            what += runKind(s) == kColourKind ? QStringLiteral(" (measuring, a dark and a reference saved first)")
                                              : QStringLiteral(" (measuring, a dark saved first)");
        if (savesInRunWindow(s))
            what += runKind(s) == kColourKind ? QStringLiteral(", the run window's Save Dark and Save Reference once it is back")
                                              : QStringLiteral(", the run window's Save Dark once it is back");
        if (runKind(s) == kRecordingKind)
            what += QStringLiteral(" (Store to RAM: %1 scans of item %2, then Start for item %3, %4)")
                        .arg(1 + s.b % 5).arg(s.d % instruments + 1).arg(s.c % instruments + 1)
                        .arg(s.a % 2 ? QStringLiteral("Stop") : QStringLiteral("the window closed"));
        break;
    }
    case Command::LoadWithoutScan:
        what = QStringLiteral("stopped, %1, then%2 File, Load, %3, %4, Save Experiment")
                   .arg(deviceChangeOf(s, instruments, true), s.b % 2 ? QStringLiteral(" Subtract Saved Dark,") : QString(),
                        s.c % 2 ? QStringLiteral("Reference") : QStringLiteral("Dark"), kModes[s.d % kModes.size()]);
        break;
    }
    static const char *kWhen[] = {"", " (before a scan message)", " (after a scan message)", ""};
    QString text = what + QLatin1String(kWhen[static_cast<int>(s.when)]);
    if (s.when == When::Later)
        text += QStringLiteral(" (%1 ms in)").arg(s.later);
    return text + QStringLiteral(", %1 ms").arg(s.pass) + comeBackText(s, instruments);
}

// ---- The session -----------------------------------------------------------------------------

bool seriesWindowUp()
{
    return history::HisdrawForm && history::HisdrawForm->isVisible();
}

namespace {

// Answers as a user who gives the step's values to the forms it opens, clicks OK or Yes, and
// writes a comment when asked; tells the rules every text shown. A form the step holds open
// stays open (its time passing) before its answer, an instrument unplugged meanwhile where the
// step says so.
class Responder : public platform::DialogResponder {
public:
    explicit Responder(Rules &rules) : m_rules(rules), m_previous(platform::SetDialogResponder(this)) {}
    ~Responder() override { platform::SetDialogResponder(m_previous); }

    void setStep(const Step &s)
    {
        m_step = &s;
        m_forms = 0;
        m_hold = {};
        m_typedAtOpening = nullptr;
        refusedTyped = false;
    }
    // The next form is held open for ms, with meanwhile given halfway and answering just before
    // its answer; cancelled unless ok. With opened, the form is typed into as it opens (OK then
    // takes what was typed, and a refusal of it cancels).
    void holdNextForm(int ms, std::function<void(int)> pass, std::function<void()> meanwhile,
                      std::function<void()> answering, bool ok, std::function<void(QDialog *)> opened = {})
    {
        m_hold = {ms, std::move(pass), std::move(meanwhile), std::move(answering), ok, std::move(opened)};
    }
    // The next form is acted in as it is shown (its answer: Cancel, its Close).
    void duringNextForm(std::function<void(QDialog *)> during) { m_during = std::move(during); }
    // The LIBS settings the next time they are filled: short runs of so many measurements (0: none
    // given).
    void setLibsMeasurements(int measurements) { m_libsMeasurements = measurements; }
    QStringList shown;
    bool refusedTyped = false;  // the form typed into as it opened refused its OK

    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        const QString text = r.text.isEmpty() ? r.caption : r.text;
        shown << text;
        m_rules.messageShown(text);
        switch (r.kind) {
        case platform::DialogKind::Question:
            return {r.buttons & platform::mbYes ? platform::mrYes : platform::mrOk, {}, {}};
        case platform::DialogKind::Input:
            // LIBS asks for one count of averages for every channel: the first channel's.
            if (r.caption == QLatin1String("Average input"))
                return {platform::mrOk, r.value, {}};
            return {platform::mrOk, QStringLiteral("sweep"), {}};
        case platform::DialogKind::Modal:
            if (m_during) {
                std::exchange(m_during, {})(r.form);
                return {platform::mrCancel, {}, {}};
            }
            if (r.form && r.form == m_typedAtOpening) {
                refusedTyped = true;
                return {platform::mrCancel, {}, {}};
            }
            if (m_hold.pass) {
                const Hold hold = std::exchange(m_hold, {});
                if (hold.opened)
                    hold.opened(r.form);
                hold.pass(hold.ms / 2);
                if (hold.meanwhile)
                    hold.meanwhile();
                hold.pass(hold.ms - hold.ms / 2);
                if (!hold.ok)
                    return {platform::mrCancel, {}, {}};
                if (hold.answering)
                    hold.answering();
                if (hold.opened) {
                    m_typedAtOpening = r.form;
                    return {platform::mrOk, {}, {}};
                }
            }
            // A form that keeps refusing what the step gives it is cancelled.
            return {++m_forms <= 20 && fill(r.form) ? platform::mrOk : platform::mrCancel, {}, {}};
        case platform::DialogKind::Message:
            return {platform::mrOk, {}, {}};
        default:
            return {platform::mrCancel, {}, {}};
        }
    }
    void announce(const platform::DialogRequest &r) override
    {
        shown << r.text;
        m_rules.messageShown(r.text);
    }

private:
    bool fill(QDialog *form)
    {
        if (!m_step)
            return false;
        const Step &s = *m_step;
        if (auto *save = qobject_cast<modes::TfrmSetSaveParam *>(form)) {
            const AutoSaveArgs a = autoSaveArgs(s);
            save->PageControl1->setCurrentIndex(0);
            save->chkAFAPCheckbox->setChecked(a.fast);
            save->firstscan->setText(a.first);
            save->betweenscan->setText(a.between);
            save->Number->setText(a.count);
            return true;
        }
        if (auto *trigger = qobject_cast<core::TfrmExtTrig *>(form)) {
            platform::Grid &grid = *trigger->asgSetExtTrig;
            for (int row = 1; row < grid.rowCount(); ++row) {
                grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, row, triggered(s) >> (row - 1) & 1);
                grid.setCell(core::TfrmExtTrig::ColScans, row, QString::number(1 + s.b % 3));
                grid.setCheckBoxState(core::TfrmExtTrig::ColSave, row, s.c % 2);
            }
            return true;
        }
        // Function Entry opened to clear what was typed: F3 on none.
        if (auto *entry = qobject_cast<history::THisFuncForm *>(form)) {
            for (int f = 2; f < core::Global::HistoryFunctionCount; ++f) {
                if (!entry->TabControl1->selectTab(f))
                    return false;
                entry->RadioGroupFType->setItemIndex(0);
                platform::RunHandler([entry] { entry->RadioGroupFTypeClick(); });
            }
            return true;
        }
        // LIBS: a short run, its integration delay stepped from 1 us to 5 us, every measurement
        // saved.
        if (auto *libs = qobject_cast<modes::TfrmKR4107LIBS *>(form); libs && m_libsMeasurements > 0) {
            libs->edtNrms->setText(QString::number(m_libsMeasurements));
            libs->edtTimeBetween->setText(QStringLiteral("20"));
            libs->chkAutoSave->setChecked(true);
            libs->chkVariableIntDelay->setChecked(true);
            platform::RunHandler([libs] { libs->chkVariableIntDelayClick(); });
            libs->edtIntDelayFirst->setText(QStringLiteral("1.0"));
            libs->edtIntDelayLast->setText(QStringLiteral("5.0"));
            return true;
        }
        if (auto *table = qobject_cast<core::TfrmSetDCP *>(form)) {
            platform::Grid &grid = *table->asgSetDCP;
            for (int row = 1; row < grid.rowCount(); ++row) {
                grid.setCell(1, row, perChannel(s, row - 1).first);
                grid.setCell(2, row, perChannel(s, row - 1).second);
            }
            return true;
        }
        // The irradiance settings: the time series' page, F1 (x of the first channel) saving
        // "IrrTime.dat" every scan.
        if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(form)) {
            irr->UnlockTabs();
            irr->PageControl1->selectTab(2);
            irr->rgEnable->setItemIndex(0);
            platform::RunHandler([irr] { irr->rgEnableClick(); });
            core::Global &g = global;
            g.IrrTimeSave = true;
            g.IrrTimeSaveEvery = 0;
            g.IrrTimeOutputFile = g.DataDir + QStringLiteral("IrrTime.dat");
            g.IrrTimeCreateBackup = false;
            g.IrrTimeNoDisplay = false;
            return true;
        }
        return false;
    }

    struct Hold {
        int ms = 0;
        std::function<void(int)> pass;
        std::function<void()> meanwhile;
        std::function<void()> answering;
        bool ok = false;
        std::function<void(QDialog *)> opened;
    };
    Rules &m_rules;
    platform::DialogResponder *m_previous;
    const Step *m_step = nullptr;
    QDialog *m_typedAtOpening = nullptr;
    int m_forms = 0;  // forms answered in this step
    Hold m_hold;
    std::function<void(QDialog *)> m_during;
    int m_libsMeasurements = 0;
};

// Gives a command as the next scan message reaches the main window: as if given just before it
// came (the message then waits behind the command, and a wait of the command's handles it), or
// right after it was handled (before anything its handler queued).
class ScanMessageWatch : public QObject {
public:
    void giveAt(When when, std::function<void()> command)
    {
        m_when = when;
        m_command = std::move(command);
    }
    bool waiting() const { return static_cast<bool>(m_command); }
    // The command not yet given, if any: given now.
    void giveNow()
    {
        if (auto command = std::exchange(m_command, {}))
            command();
    }
    std::function<void(platform::LPARAM handle)> onScanMessage;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const platform::WindowMessageEvent *m = platform::AsWindowMessage(event);
        if (m && m->message == platform::WM_SCANREADY && onScanMessage)
            onScanMessage(m->lParam);
        if (m_command && m && m->message == platform::WM_SCANREADY && m->wParam == 0) {
            if (m_when == When::BeforeScanMessage) {
                platform::PostMessage(watched, m->message, m->wParam, m->lParam);
                giveNow();
                return true;
            }
            QMetaObject::invokeMethod(this, [this] { giveNow(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    When m_when = When::AtOnce;
    std::function<void()> m_command;
};

// Counts a command while it runs.
class CommandScope {
public:
    explicit CommandScope(int &running) : m_running(++running) {}
    ~CommandScope() { --m_running; }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    int &m_running;
};

class Session {
public:
    Session(int instruments, Result &result) : m_instruments(instruments), m_rules(result), m_result(result) {}
    void play(const std::vector<Step> &steps);

private:
    void setUp();
    bool give(const Step &s);
    bool giveRunCommand(const std::function<void()> &command);
    void pass(int ms);
    void settle();
    void typeInto(QLineEdit *edit, const QString &text);
    bool clickMenu(const QString &item, const char *handler, bool runCommand = false);
    bool unplug(const QString &serial);
    bool holdForm(const Step &s, bool unplugMeanwhile);
    bool changeDevices(const Step &s, bool always = false);
    bool holdTable(const Step &s);
    bool recordAcrossChange(const Step &s, bool allInstruments = false);
    bool unplugAll(const Step &s, int backAfter);
    bool unplugFor(const Step &s, const QString &serial, int backAfter);
    bool plugBack(const Step &s, const QString &serial);
    void setLight(const QString &serial);
    void storeCalibration(const QString &serial);
    bool takeOut(const Step &s);
    bool allInRun(const Step &s);
    void passUntilScanned();
    void readyForSeries(bool reference);
    bool libsRun(const Step &s);
    void libsInProgress(const Step &s, modes::TfrmLIBSProgress *progress);
    void clearTypedFunctions();
    void startRecording(modes::TStoreToRamF *ram, int item, int scans);
    void endRecording(modes::TStoreToRamF *ram, bool stop);
    bool exitInChange(const Step &s);
    bool loadWithoutScan(const Step &s);
    void setLights();
    void checkExit();

    int m_instruments;
    Rules m_rules;
    Result &m_result;
    Responder *m_dialogs = nullptr;
    ScanMessageWatch m_watch;
    QStringList m_unplugged;
    bool m_brightLine = false;
    bool m_exited = false;
    bool m_functionsTyped = false;  // Function Entry was typed into: F3 on are to be cleared
    std::size_t m_step = 0, m_steps = 0;  // the step under way, of so many
    bool m_hung = false;
};

bool Session::giveRunCommand(const std::function<void()> &command)
{
    m_rules.runCommand();
    const CommandScope scope(m_rules.commands);
    platform::RunHandler(command);
    return true;
}

// Lets ms of driven time pass with every message handled, 1 ms at a time.
void Session::pass(int ms)
{
    const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
    uint32_t told = platform::GetTickCount() - 1;
    for (int turns = 0; static_cast<int32_t>(platform::GetTickCount() - deadline) < 0; ++turns) {
        if (turns > 200000) {
            m_hung = true;
            return;
        }
        platform::Delay(0);
        if (std::exchange(told, platform::GetTickCount()) != told)
            m_rules.tick();
    }
}

// Everything queued so far is handled, without time moving, and the screen's frames asked for
// meanwhile are drawn: the status bars show what they will show until the next scan.
void Session::settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    testsupport::SettleFrames();
    m_rules.tick();
}

// Typed as a user types: the edit's text selected, the new one typed over it, Enter.
void Session::typeInto(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The user works in the main window unless the time series' window is up: that window is in
// front while its series runs (the main window's Start would mix the two runs).
bool mainWindowInFront()
{
    return MainUi().visible(ui::Form1) && !(history::HisdrawForm && history::HisdrawForm->isVisible()) &&
           !(modes::StoreToRamF && modes::StoreToRamF->isVisible());
}

bool Session::clickMenu(const QString &item, const char *handler, bool runCommand)
{
    if (!mainWindowInFront() || !MainUi().enabled(item) || !MainUi().visible(item))
        return false;
    const auto command = [h = QString::fromLatin1(handler)] { Form1->runHandler(h); };
    if (runCommand)
        return giveRunCommand(command);
    platform::RunHandler(command);
    return true;
}

bool Session::unplug(const QString &serial)
{
    if (m_unplugged.contains(serial))
        return false;
    m_unplugged << serial;
    m_rules.unplugging(serial);
    const bool done = virt::Unplug(serial);
    m_rules.unplugged(serial);
    return done;
}

// The light of each instrument, with the saturating line where it is on.
void Session::setLights()
{
    for (int i = 0; i < m_instruments; ++i)
        setLight(serialNumber(i));
}

void Session::setLight(const QString &serial)
{
    const double light = lightOf(serial);
    virt::SetLight(serial, [light, line = m_brightLine](double nm) {
        return line && inBrightLine(nm) ? kBrightLine : lit(nm) ? light : 0.0;
    });
}

// Opens the step's form and holds it open for the step's time (at least 20 ms), scans arriving;
// an instrument unplugged halfway, then OK, or Cancel.
bool Session::holdForm(const Step &s, bool unplugMeanwhile)
{
    const int form = s.b % 3;
    const int ms = std::max(20, s.pass);
    const QString serial = serialNumber(s.a % m_instruments);
    if (unplugMeanwhile && (m_unplugged.contains(serial) || m_unplugged.size() + 1 >= m_instruments))
        return false;
    std::function<void()> meanwhile;
    if (unplugMeanwhile)
        meanwhile = [this, serial] { unplug(serial); };
    // What the trigger's or the autosave's form sets takes effect with its OK: a run may begin
    // then. The per-channel table's values wait for the next arming of the run that goes on.
    std::function<void()> answering;
    if (form != 0)
        answering = [this] { m_rules.runCommand(); };
    m_dialogs->holdNextForm(ms, [this](int t) { pass(t); }, meanwhile, answering, unplugMeanwhile);
    bool given = false;
    if (form == 0) {
        auto *button = qobject_cast<QAbstractButton *>(Form1->control(ui::btnDCP));
        if (mainWindowInFront() && button && MainUi().visible(ui::btnDCP) && button->isEnabled()) {
            button->click();
            given = true;
        }
    } else if (form == 1) {
        given = clickMenu(ui::ExternalTriggerSetting1, kHeldForms[1]);
    } else {
        given = MainUi().caption(ui::StartStopbutton) != QLatin1String("Stop") &&
                clickMenu(ui::SaveParameters1, kHeldForms[2]);
    }
    m_dialogs->holdNextForm(0, {}, {}, {}, false);
    return given;
}

// The step's device change: an instrument unplugged (never the last), one plugged back (none
// being out: one unplugged), or none (always: an instrument unplugged).
bool Session::changeDevices(const Step &s, bool always)
{
    const DeviceChange change = deviceChange(s);
    if (change == DeviceChange::None && !always)
        return false;
    if (change == DeviceChange::PlugBack && !m_unplugged.isEmpty())
        return plugBack(s, m_unplugged.takeFirst());
    const QString serial = serialNumber(s.a % m_instruments);
    if (m_unplugged.contains(serial) || m_unplugged.size() + 1 >= m_instruments)
        return false;
    return unplug(serial);
}

// A form with a row per instrument: each row typed for its instrument as the form opens, the form
// held open for the step's time (at least 20 ms) with the step's device change halfway, then OK.
// The Oxygen settings stay open beside the main window: one instrument's line typed, Save Channel
// and Close Form.
bool Session::holdTable(const Step &s)
{
    const HeldForm form = heldForm(s);
    const int ms = std::max(20, s.pass);
    const QString item = QString::fromLatin1(heldFormItem(form));
    bool changed = false;
    const auto typeInto = [this, form, &s](QWidget *shown) {
        m_rules.formOpening(form);
        for (const Typed &typed : typeForInstruments(form, shown, s))
            m_rules.typed(typed);
    };
    if (form == HeldForm::Oxygen) {
        if (!clickMenu(item, heldFormHandler(form)))
            return false;
        history::TOxForm *oxygen = history::OxForm;
        if (!oxygen || !oxygen->isVisible())
            return true;
        typeInto(oxygen);
        pass(ms / 2);
        changed = changeDevices(s);
        pass(ms - ms / 2);
        platform::RunHandler([oxygen] { oxygen->Button5Click(); });
        platform::RunHandler([oxygen] { oxygen->Button6Click(); });
        m_rules.formAnswered(true, changed);
        return true;
    }
    bool opened = false;
    m_dialogs->holdNextForm(
        ms, [this](int t) { pass(t); }, [this, &s, &changed] { changed = changeDevices(s); }, {}, true,
        [&opened, typeInto](QDialog *shown) {
            opened = true;
            typeInto(shown);
        });
    bool given = false;
    if (form == HeldForm::PerChannel) {
        auto *button = qobject_cast<QAbstractButton *>(Form1->control(ui::btnDCP));
        if (mainWindowInFront() && button && MainUi().visible(ui::btnDCP) && button->isEnabled()) {
            button->click();
            given = true;
        }
    } else {
        // Integrals: a checked item is unchecked by its click, the next one opens the form.
        if (form == HeldForm::Integrals && MainUi().checked(ui::Integrals1))
            clickMenu(item, heldFormHandler(form));
        given = clickMenu(item, heldFormHandler(form));
    }
    m_dialogs->holdNextForm(0, {}, {}, {}, false);
    if (opened)
        m_rules.formAnswered(!m_dialogs->refusedTyped, changed);
    m_functionsTyped = m_functionsTyped || (opened && form == HeldForm::FunctionEntry);
    return given;
}

// A Start in the store-to-RAM window for the item of the channel list (a user picks it by its
// name), the rules told which instrument the name is.
void Session::startRecording(modes::TStoreToRamF *ram, int item, int scans)
{
    const int count = ram->ChanSelectBox->count();
    if (count > 0 && item >= 0) {
        ram->ChanSelectBox->setCurrentIndex(item % count);
        platform::RunHandler([ram] { ram->ChanSelectBoxChange(); });
    }
    if (!ram->StartButton1->isEnabled())
        return;
    // The sweep's instruments are named "Sweep A" .. "Sweep C" (and a digit when renamed).
    const QString name = ram->ChanSelectBox->currentText();
    const QString serial = name.startsWith(QLatin1String("Sweep ")) && name.size() > 6 ? QStringLiteral("RS") + name[6] : QString();
    m_rules.ramStarting(serial, scans, ram->EdtIntTime->text().trimmed().toDouble());
    giveRunCommand([ram] { ram->StartButton1Click(); });
    m_rules.ramStartGiven(count == 0);
}

// The user ends the recording (Stop where it shows one) and closes the window.
void Session::endRecording(modes::TStoreToRamF *ram, bool stop)
{
    m_rules.userEndsRecording = true;
    if (stop && ram->StopButton1->isEnabled())
        giveRunCommand([ram] { ram->StopButton1Click(); });
    giveRunCommand([ram] { ram->close(); });
    m_rules.tick();  // the recording's end seen as the user's
    m_rules.userEndsRecording = false;
}

// Store to RAM: a recording of the step's item, the step's device change some milliseconds into
// it, then Start for another item where the window offers it, Stop or not, the window closed.
bool Session::recordAcrossChange(const Step &s, bool allInstruments)
{
    if (!clickMenu(ui::StoreToRamMenu, "StoreToRamMenuClick", true))
        return false;
    modes::TStoreToRamF *ram = modes::StoreToRamF;
    if (!ram || !ram->isVisible())
        return true;
    const int scans = 1 + s.b % 5;
    ram->NrofRamscans->setText(QString::number(scans));
    startRecording(ram, s.d, scans);
    pass(s.later);
    if (allInstruments)
        unplugAll(s, std::max(1, s.pass));
    else
        changeDevices(s);
    pass(std::max(20, s.pass));
    startRecording(ram, s.c, scans);
    pass(std::max(20, s.pass));
    endRecording(ram, s.a % 2);
    return true;
}

// Every instrument unplugged at once, all plugged back together after backAfter ms.
bool Session::unplugAll(const Step &s, int backAfter)
{
    bool any = false;
    for (int i = 0; i < m_instruments; ++i)
        any = unplug(serialNumber(i)) || any;
    platform::ScheduleAfter(static_cast<uint32_t>(backAfter), nullptr, [this, s] {
        for (const QString &serial : std::exchange(m_unplugged, {}))
            plugBack(s, serial);
    });
    return any;
}

// One instrument unplugged (never the last one in), plugged back after backAfter ms.
bool Session::unplugFor(const Step &s, const QString &serial, int backAfter)
{
    if (m_unplugged.contains(serial) || m_unplugged.size() + 1 >= m_instruments || !unplug(serial))
        return false;
    platform::ScheduleAfter(static_cast<uint32_t>(backAfter), nullptr, [this, s, serial] {
        if (m_unplugged.removeOne(serial))
            plugBack(s, serial);
    });
    return true;
}

// An unplugged instrument plugged in again: as it went, or, where the step says so, as another
// detector or with its memory changed while it was away.
bool Session::plugBack(const Step &s, const QString &serial)
{
    m_rules.worldChanged();
    const ComeBack back = comeBackOf(s, serial);
    const virt::InstrumentDeclaration *went = benchOf(serial);
    if (back.kind == Return::AnotherDetector && went) {
        const virt::InstrumentDeclaration as = anotherDetector(*went, back.detector);
        if (virt::Redeclare(as)) {
            storeCalibration(serial);
            m_rules.comingBackAs(serial, as);
            declareBench(as);
            setLight(serial);
        }
    } else if (back.kind == Return::MemoryChanged) {
        if (platform::DeviceConfig *memory = virt::Eeprom(serial)) {
            changeMemory(*memory, serial, back);
            m_rules.memoryChanged(serial);
        }
    }
    return virt::Plug(serial);
}

// The step's instruments out and back, the time passing until they are back: every one at once,
// or one plugged back soon or late.
bool Session::takeOut(const Step &s)
{
    const Outage outage = outageOf(s);
    const int back = outage == Outage::OneLate ? kLateSeriesReturn + s.pass : std::max(1, s.pass);
    const bool any = outage == Outage::Every ? unplugAll(s, back)
                                             : unplugFor(s, serialNumber(outageInstrument(s, m_instruments)), back);
    pass(back);
    return any;
}

// Until every channel measured (the series' channels while one runs) has taken a scan (200 ms
// at most).
void Session::passUntilScanned()
{
    const auto scanned = [] {
        const core::Global &g = global;
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            if ((g.TimeSeriesRunning ? g.TimeSeriesChannels[ch] : g.ChannelActive[ch]) == 1 && g.ScanTimestamp[ch] == 0)
                return false;
        return true;
    };
    for (int waited = 0; waited < 200 && !scanned() && !m_hung; ++waited)
        pass(1);
}

// What a colour or irradiance series needs: a measurement going on, a dark (and a reference)
// saved from scans of every channel.
void Session::readyForSeries(bool reference)
{
    const auto giveStep = [this](Command command) {
        Step step;
        step.command = command;
        const Command current = std::exchange(m_rules.current, command);
        if (give(step))
            m_rules.commandGiven(command);
        m_rules.current = current;
    };
    if (MainUi().caption(ui::StartStopbutton) != QLatin1String("Stop"))
        giveStep(Command::StartStop);
    passUntilScanned();
    giveStep(Command::SaveDark);
    if (reference)
        giveStep(Command::SaveReference);
}

// LIBS: LIBS Settings for a short run, Enable, and Start in its progress window; the step's
// instruments out some milliseconds in and back (every one, one soon, or one once the others
// finished); Close once the run ended, or, in the session's last tenth where the step says so,
// File, Exit while it goes on.
bool Session::libsRun(const Step &s)
{
    if (!mainWindowInFront() || MainUi().checked(ui::KR4107LibsEnable1))
        return false;
    m_dialogs->setLibsMeasurements(libsMeasurements(s));
    const bool set = clickMenu(QStringLiteral("Settings2"), "Settings2Click");
    m_dialogs->setLibsMeasurements(0);
    if (!set)
        return false;
    m_dialogs->duringNextForm([this, &s](QDialog *form) {
        if (auto *progress = qobject_cast<modes::TfrmLIBSProgress *>(form))
            libsInProgress(s, progress);
    });
    const bool given = clickMenu(ui::KR4107LibsEnable1, "KR4107LibsEnable1Click", true);
    m_dialogs->duringNextForm({});
    return given;
}

void Session::libsInProgress(const Step &s, modes::TfrmLIBSProgress *progress)
{
    const int measurements = progress->lblTotMeas->text().toInt();
    m_rules.runCommand();
    m_rules.libsStarting(measurements);
    progress->btnStart->click();
    // The laser's trigger reaches an instrument that waits for it, as a LIBS set-up gives it.
    const auto passTriggering = [this](int ms) {
        for (int t = 0; t < ms && !m_hung; ++t) {
            pass(1);
            if (platform::GetTickCount() % 20 == 0)
                for (const QString &serial : virt::Instruments())
                    if (virt::State(serial) == virt::MeasureState::WaitingForTrigger)
                        virt::FireTrigger(serial);
        }
    };
    passTriggering(libsOutageAfter(s));
    const Outage outage = outageOf(s);
    const QString one = serialNumber(outageInstrument(s, m_instruments));
    bool late = false;
    if (outage == Outage::Every)
        unplugAll(s, std::max(1, s.pass));
    else if (outage == Outage::OneSoon)
        unplugFor(s, one, std::max(1, s.pass));
    else
        late = !m_unplugged.contains(one) && m_unplugged.size() + 1 < m_instruments && unplug(one);
    if (libsEndedByExit(s) && m_step * 10 >= m_steps * 9) {
        passTriggering(std::max(1, s.pass));
        m_rules.libsClosing(false);
        m_rules.exitGiven();
        platform::RunHandler([] { Form1->runHandler(QStringLiteral("Exit1Click")); });
        m_exited = true;
        return;
    }
    // The run's shots come 20 ms apart: it ends well within this once its instruments are back.
    const int shots = std::max(1, progress->lblTotAvg->text().toInt());
    const int bound = std::max(1, s.pass) + 300 + measurements * shots * 50;
    const auto ended = [progress] { return progress->isVisible() && progress->btnStart->isEnabled(); };
    const auto waitForEnd = [&] {
        for (int waited = 0; !ended() && waited < bound && !m_hung; ++waited)
            passTriggering(1);
    };
    waitForEnd();
    if (late && m_unplugged.removeOne(one)) {
        plugBack(s, one);
        waitForEnd();
    }
    passTriggering(std::max(20, s.pass));
    m_rules.libsClosing(ended());
}

// A run of the step's kind started where none goes on (a measurement, an autosave, a series of
// each kind, the external trigger's run, a store-to-RAM recording, a LIBS run), the instruments out
// some milliseconds in (every one, or one under a LIBS run or a series) and back the step's time
// later.
bool Session::allInRun(const Step &s)
{
    const int kind = runKind(s);
    if (kind == kRecordingKind)
        return recordAcrossChange(s, true);
    if (kind == kLibsKind)
        return libsRun(s);
    static const Command kStarts[] = {Command::StartStop,        Command::AutoSave,         Command::TimeSeriesStart,
                                      Command::ColourSeries,     Command::IrradianceSeries, Command::ExternalTrigger};
    Step start = s;
    start.command = kStarts[kind];
    // A Start would stop a measurement going on; the colour and irradiance series are there with
    // their widening.
    const bool measuring = MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop");
    const bool offered = start.command == Command::StartStop ? !measuring
                         : start.command == Command::ColourSeries || start.command == Command::IrradianceSeries
                             ? wide(WideColourIrrSeries)
                             : true;
    if (offered && wide(WideRunsOverChange) && (kind == kColourKind || kind == kIrradianceKind) && mainWindowInFront())
        readyForSeries(kind == kColourKind);
    if (offered && give(start))
        m_rules.commandGiven(start.command);
    pass(s.later);
    const bool any = takeOut(s);
    if (savesInRunWindow(s) && seriesWindowUp()) {
        passUntilScanned();
        m_rules.darksReplaced();
        platform::RunHandler([] { history::HisdrawForm->darkbtnClick(); });
        if (kind == kColourKind)
            platform::RunHandler([] { history::HisdrawForm->refbtnClick(); });
    }
    return any;
}

// The functions typed into Function Entry are taken out again (F3 on: none), as a user does, so
// that the history series keeps its two.
void Session::clearTypedFunctions()
{
    if (!mainWindowInFront())
        return;
    m_functionsTyped = false;
    clickMenu(QString::fromLatin1(heldFormItem(HeldForm::FunctionEntry)), heldFormHandler(HeldForm::FunctionEntry));
}

// File, Exit some milliseconds after an instrument went or came, while the change is handled (a
// run goes on under it): the last step of its session.
bool Session::exitInChange(const Step &s)
{
    if (!MainUi().visible(ui::Form1) || m_step * 10 < m_steps * 9 || !changeDevices(s, true))
        return false;
    platform::ScheduleAfter(static_cast<uint32_t>(s.later), nullptr, [this] {
        m_rules.exitGiven();
        platform::RunHandler([] { Form1->runHandler(QStringLiteral("Exit1Click")); });
    });
    m_exited = true;
    return true;
}

// A device change while stopped leaves every channel without a scan: a dark loaded (with Subtract
// Saved Dark where the step says), a reference loaded, a mode chosen, and the experiment saved.
bool Session::loadWithoutScan(const Step &s)
{
    if (!mainWindowInFront() || MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop") ||
        global.AutoSaveRunning || !changeDevices(s, true))
        return false;
    settle();
    clickMenu(QStringLiteral("Dark2"), "Dark2Click");
    if (s.b % 2 && !MainUi().checked(ui::SubtractSavedDark1))
        clickMenu(ui::SubtractSavedDark1, "SubtractSavedDark1Click");
    if (s.c % 2)
        clickMenu(QStringLiteral("Reference2"), "Reference2Click");
    const QString mode = kModes[s.d % kModes.size()];
    clickMenu(mode, (mode + QStringLiteral("Click")).toLatin1().constData());
    clickMenu(ui::SaveBtn, "SaveBtnClick");
    return true;
}

bool Session::give(const Step &s)
{
    const bool window = mainWindowInFront();
    const bool measuring = MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop");
    switch (s.command) {
    case Command::StartStop:
        if (!window || !MainUi().enabled(ui::StartStopbutton))
            return false;
        return giveRunCommand([] { Form1->runHandler(QStringLiteral("StartStopbuttonClick")); });
    case Command::StopAndStart:
        if (!window || !measuring)
            return false;
        return giveRunCommand([] {
            core::CallHook(core::hooks.StartStopbuttonClick);
            core::CallHook(core::hooks.StartStopbuttonClick);
        });
    case Command::TypeIntegrationTime:
    case Command::TypeAverages: {
        QLineEdit *edit = s.command == Command::TypeAverages ? Form1->editAverage : Form1->EditIntTime;
        if (!window || !edit->isEnabled() || edit->isReadOnly())
            return false;
        const QStringList &values = s.command == Command::TypeAverages ? kAverages : kIntegrationTimes;
        typeInto(edit, values[s.a % values.size()]);
        return true;
    }
    case Command::ToAll: {
        auto *box = qobject_cast<QAbstractButton *>(Form1->control(ui::chkAll));
        if (!window || !box || !MainUi().visible(ui::chkAll) || !box->isEnabled())
            return false;
        box->click();
        return true;
    }
    case Command::PerChannel: {
        auto *button = qobject_cast<QAbstractButton *>(Form1->control(ui::btnDCP));
        if (!window || !button || !MainUi().visible(ui::btnDCP) || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    case Command::Mode: {
        const QString item = kModes[s.a % kModes.size()];
        return clickMenu(item, (item + QStringLiteral("Click")).toLatin1().constData());
    }
    case Command::SaveDark:
        return clickMenu(ui::darkbtn, "darkbtnClick");
    case Command::SaveReference:
        return clickMenu(ui::refbtn, "refbtnClick");
    case Command::SaveExperiment:
        return clickMenu(ui::SaveBtn, "SaveBtnClick");
    case Command::AutoSave: {
        // Disabled while measuring, as the other set-up commands of a run.
        if (!window || measuring || !MainUi().enabled(ui::SaveParameters1))
            return false;
        const AutoSaveArgs a = autoSaveArgs(s);
        if (a.click) {
            platform::ScheduleAfter(static_cast<uint32_t>(a.clickAfter), nullptr, [this, click = a.click] {
                // A later step's LIBS progress window keeps the user from the main window.
                const bool libsShown = modes::frmLIBSProgress && modes::frmLIBSProgress->isVisible();
                if (MainUi().caption(ui::StartStopbutton) != QLatin1String("Stop") || libsShown)
                    return;
                giveRunCommand([click] {
                    core::CallHook(core::hooks.StartStopbuttonClick);
                    if (click == 2)
                        core::CallHook(core::hooks.StartStopbuttonClick);
                });
            });
        }
        return giveRunCommand([] { Form1->runHandler(QStringLiteral("SaveParameters1Click")); });
    }
    case Command::AbortAutoSave:
        if (!mainwindow::AutoSaveForm || !mainwindow::AutoSaveForm->isVisible())
            return false;
        return giveRunCommand([] { mainwindow::AutoSaveForm->btnAbort->click(); });
    case Command::ExternalTrigger:
        return clickMenu(ui::ExternalTriggerSetting1, "ExternalTriggerSetting1Click", true);
    case Command::Trigger:
        return virt::FireTrigger(serialNumber(s.a % m_instruments));
    case Command::Unplug: {
        const QString serial = serialNumber(s.a % m_instruments);
        if (m_unplugged.size() + 1 >= m_instruments)
            return false;
        return unplug(serial);
    }
    case Command::PlugBack:
        if (m_unplugged.isEmpty())
            return false;
        return plugBack(s, m_unplugged.takeFirst());
    case Command::TimeSeriesStart:
        return clickMenu(ui::StartMeasuring1, "StartMeasuring1Click", true);
    case Command::TimeSeriesEnd:
        if (!seriesWindowUp())
            return false;
        return giveRunCommand([] { history::HisdrawForm->ExitbtnClick(); });
    case Command::Wait:
        return false;
    case Command::SeriesPause:
        if (!seriesWindowUp() || !history::HisdrawForm->StartPauseButton->isEnabled())
            return false;
        return giveRunCommand([] { history::HisdrawForm->StartPauseButtonClick(); });
    case Command::FileExit: {
        // It ends the session: given in its last tenth, while a run, an autosave or a series goes on.
        const bool running = measuring || seriesWindowUp() || global.AutoSaveRunning;
        if (!MainUi().visible(ui::Form1) || !running || m_step * 10 < m_steps * 9)
            return false;
        // The program ends: what it still processes as it closes is not judged.
        m_rules.exitGiven();
        platform::RunHandler([] { Form1->runHandler(QStringLiteral("Exit1Click")); });
        m_exited = true;
        return true;
    }
    case Command::DialogOpen:
    case Command::UnplugInDialog:
        return holdForm(s, s.command == Command::UnplugInDialog);
    case Command::IrradianceMode:
        return clickMenu(ui::IrradianceMode1, "IrradianceMode1Click");
    case Command::ColourSeries: {
        if (!mainWindowInFront() || !MainUi().enabled(ui::colorhistbtn) || !MainUi().visible(ui::colorhistbtn))
            return false;
        // L* of the first channel, kept by the colour form where the series reads it.
        testsupport::SetOneLightnessFunction(0, 0, global.DataDir + QStringLiteral("CooTime.dat"), false);
        if (colour::cooform)
            platform::RunHandler([] { colour::cooform->SaveColorTimeSettings(); });
        return clickMenu(ui::colorhistbtn, "colorhistbtnClick", true);
    }
    case Command::IrradianceSeries:
        return clickMenu(ui::AbsoluteIrradianceMeasurement1, "AbsoluteIrradianceMeasurement1Click", true);
    case Command::StoreToRam: {
        if (!clickMenu(ui::StoreToRamMenu, "StoreToRamMenuClick", true))
            return false;
        modes::TStoreToRamF *ram = modes::StoreToRamF;
        if (!ram || !ram->isVisible())
            return true;
        ram->NrofRamscans->setText(QString::number(1 + s.b % 5));
        startRecording(ram, ram->ChanSelectBox->currentIndex(), 1 + s.b % 5);
        pass(std::max(20, s.pass));
        endRecording(ram, true);
        return true;
    }
    case Command::LoadDark:
        return clickMenu(QStringLiteral("Dark2"), "Dark2Click");
    case Command::LoadReference:
        return clickMenu(QStringLiteral("Reference2"), "Reference2Click");
    case Command::SubtractDark:
        return clickMenu(ui::SubtractSavedDark1, "SubtractSavedDark1Click");
    case Command::BrightLine:
        m_brightLine = !m_brightLine;
        setLights();
        return true;
    case Command::HeldTable:
        return holdTable(s);
    case Command::RamOverChange:
        return recordAcrossChange(s);
    case Command::ExitInChange:
        return exitInChange(s);
    case Command::LoadWithoutScan:
        return loadWithoutScan(s);
    case Command::UnplugAll:
        // All go at once and come back together once the step's time has passed.
        return unplugAll(s, std::max(1, s.pass));
    case Command::AllInRun:
        return allInRun(s);
    }
    return false;
}

// Each instrument's memory holds an intensity calibration (10 ms, a 600 um fibre, a factor of 1 at
// every pixel), which the irradiance series take; one back as another detector too.
void Session::storeCalibration(const QString &serial)
{
    if (!wide(WideRunsOverChange))
        return;
    platform::DeviceConfig &memory = *virt::Eeprom(serial);
    memory.IrrCalIntTime = 10;
    memory.CalFiberDiameter = 600;
    for (std::size_t p = 0; p < std::size(memory.IrrCalFactors); ++p)
        memory.IrrCalFactors[p] = 1.0f;
}

void Session::setUp()
{
    resetBenches();
    for (int i = 0; i < m_instruments; ++i) {
        virt::AddInstrument(Benches()[static_cast<std::size_t>(i)]);
        storeCalibration(serialNumber(i));
    }
    setLights();
    history::RegisterHistory();
    modes::RegisterModes();
    if (wide(WideColourIrrSeries) || wide(WideIrradianceMode)) {
        colour::RegisterColour();
        irradiance::RegisterIrradiance();
    }
    mainwindow::CreateForms();
    if (!Form1)
        return;
    // The time series integrates the first channel: F1 over the lit band, F2 over as wide a
    // dark one; their difference tells the integration time and the instrument of each row.
    core::Global &g = global;
    g.HcfFunctions = {};
    for (int f = 0; f < 2; ++f) {
        core::Global::HCFrecord &r = g.HcfFunctions[static_cast<std::size_t>(f)];
        r.FunctionType = 1;
        r.FromWavelength = f == 0 ? 470 : 680;
        r.ToWavelength = f == 0 ? 630 : 840;
        r.MultiplyFactor = 1;
        r.DisplayTime = 10;
    }
    g.HistorySave = wide(RuleOwnInstrument) ? 1 : 0;
    g.HistorySaveEvery = 0;
    g.HistoryOutputFile = g.DataDir + QStringLiteral("History.dat");
    g.HistoryCreateBackup = false;
    history::SaveHistorySettings();
    core::hooks.ChannelScanProcessing = [this](uint8_t ch) { m_rules.onProcessing(ch); };
    // LIBS processes its scans on a road of its own: they are seen as the main path's are.
    if (auto libs = core::hooks.ProcessLibsScan)
        core::hooks.ProcessLibsScan = [this, libs](uint8_t ch) {
            m_rules.onProcessing(ch);
            libs(ch);
        };
    if (auto libs = core::hooks.ProcessLibsMergeGroup)
        core::hooks.ProcessLibsMergeGroup = [this, libs](uint8_t group) {
            for (const int member : core::ActiveMembers(group))
                m_rules.onProcessing(static_cast<uint8_t>(member));
            libs(group);
        };
    // The configurations a device change read, as it shows the devices anew.
    if (auto shown = core::hooks.ShowApplicationDevicesAnew)
        core::hooks.ShowApplicationDevicesAnew = [this, shown] {
            m_rules.devicesRead();
            shown();
        };
    m_watch.onScanMessage = [this](platform::LPARAM handle) { m_rules.scanMessage(handle); };
    Form1->installEventFilter(&m_watch);
    testsupport::SetWriteFault([this](const QString &path, qint64) -> qint64 {
        m_rules.anyFileWritten(path);
        static const QStringList kSpectra{"ROH", "ABS", "TRM", "IRR", "DRK", "REF"};
        if (kSpectra.contains(QFileInfo(path).suffix().toUpper()))
            m_rules.fileWritten(path);
        return -1;
    });
}

void Session::play(const std::vector<Step> &steps)
{
    testsupport::TempWorkDir folder;
    platform::DrivenClock clock;
    testsupport::DrivenNow now;
    Responder dialogs(m_rules);
    m_dialogs = &dialogs;
    testsupport::ResetProgramState();
    setUp();
    if (!Form1) {
        m_result.problems << QStringLiteral("the main window was not made");
        return;
    }
    for (std::size_t i = 0; i < steps.size() && m_result.problems.isEmpty() && !m_exited; ++i) {
        const Step &s = steps[i];
        m_step = i;
        m_steps = steps.size();
        dialogs.setStep(s);
        const auto command = [this, s] {
            const CommandScope scope(m_rules.commands);
            m_rules.current = s.command;
            if (give(s)) {
                ++m_result.given;
                m_rules.commandGiven(s.command);
            }
            m_rules.current = Command::Wait;
        };
        if (s.when == When::AtOnce) {
            command();
        } else if (s.when == When::Later) {
            platform::ScheduleAfter(static_cast<uint32_t>(s.later), nullptr, command);
            pass(s.later);
        } else {
            // With the next scan message, or when none came within the step's time.
            m_watch.giveAt(s.when, command);
            for (int waited = 0; waited <= s.pass && m_watch.waiting(); ++waited)
                pass(1);
            m_watch.giveNow();
        }
        pass(s.pass);
        settle();
        if (m_hung)
            m_result.problems << QStringLiteral("the session hung");
        m_rules.checkStep();
        if (m_functionsTyped && !m_exited)
            clearTypedFunctions();
        if (m_exited)
            checkExit();
        if (!m_result.problems.isEmpty())
            m_result.failedStep = static_cast<int>(i);
    }
    if (Form1)
        Form1->removeEventFilter(&m_watch);
    core::hooks.ChannelScanProcessing = nullptr;
    testsupport::SetWriteFault({});
    mainwindow::FreeForms();
    testsupport::ResetProgramState();
    resetBenches();
    if (m_result.failedStep >= 0)
        for (const QString &text : dialogs.shown.mid(std::max<qsizetype>(0, dialogs.shown.size() - 5)))
            m_result.problems << QStringLiteral("(shown last) ") + text;
}

// File, Exit ends the program: no window stays, no run goes on, no instrument measures.
void Session::checkExit()
{
    pass(100);
    settle();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            m_result.problems << QStringLiteral("after File, Exit the window \"%1\" (%2) stays")
                                     .arg(top->windowTitle(), QString::fromLatin1(top->metaObject()->className()));
    const core::Global &g = global;
    if (g.TimeSeriesRunning || g.AutoSaveRunning)
        m_result.problems << QStringLiteral("after File, Exit a %1 goes on")
                                 .arg(g.TimeSeriesRunning ? QStringLiteral("time series") : QStringLiteral("autosave"));
    for (const QString &serial : virt::Instruments())
        if (virt::State(serial) != virt::MeasureState::Idle)
            m_result.problems << QStringLiteral("after File, Exit %1 measures").arg(serial);
    m_rules.checkExitWrites();
}

} // namespace

Result Play(int instruments, const std::vector<Step> &steps)
{
    Result result;
    Session session(instruments, result);
    session.play(steps);
    return result;
}

} // namespace runsweep
