// A seeded sweep of the user's commands over the real main window with two or three virtual
// instruments of different scan times: Start, Stop, both in one handler, typed integration times
// and averages, modes, saves, autosave runs (some stopped in their delay), external triggers,
// an instrument unplugged and plugged back, a time series. After every step the scans, the
// counters, the saved files and the instruments are held against what a run means. A failing
// seed prints the steps it took.
//
// QUINTELLE_RUN_SWEEP_SEED=<n> runs that seed alone (in either build), QUINTELLE_RUN_SWEEP_STEPS=<n>
// with that many steps.
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "driven_now.h"
#include "files/spectrumfile70.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "device_fixture.h"
#include "history_integral.h"
#include "settle.h"
#include "temp_workdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace runsweep_test {

namespace virt = platform::virt;
using core::global;
using core::MainUi;
using mainwindow::Form1;

// ---- The instruments -------------------------------------------------------------------------

// What every instrument sees: a light of kLight counts per millisecond of integration between
// 450 and 650 nm, none elsewhere. A scan's counts thus tell its integration time.
constexpr double kLight = 100.0;
bool lit(double nm) { return nm >= 450.0 && nm <= 650.0; }

// Three detectors that take at least 2, 3.71 and 0.6 ms for a scan.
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

const virt::InstrumentDeclaration *benchOf(const QString &serial)
{
    static const std::vector<virt::InstrumentDeclaration> benches = Benches();
    for (const auto &b : benches)
        if (b.serial == serial)
            return &b;
    return nullptr;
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
};

// When the command is given within its step.
enum class When {
    AtOnce,
    BeforeScanMessage,  // as the next scan message reaches the window, before it is handled
    AfterScanMessage,   // right after the next scan message was handled (its processing may wait)
    Later,              // some milliseconds into the step
};

const QStringList kIntegrationTimes{"1.5", "3", "5", "8", "12", "20", "x"};
const QStringList kAverages{"1", "2", "3", "4", "0"};
const QStringList kModes{"ScopeMode1", "AbsorbanceMode1", "TransmittanceMode1"};

struct Step {
    Command command = Command::Wait;
    When when = When::AtOnce;
    int later = 0;  // ms into the step (When::Later)
    int pass = 0;   // ms the step lasts after the command
    // Arguments: an index into the lists above, an instrument, a mask of channels, ...
    int a = 0, b = 0, c = 0, d = 0;
};

int pick(std::mt19937 &random, int n)
{
    return static_cast<int>(random() % static_cast<uint32_t>(n));
}

// The steps of a seed: each command drawn by its weight, its arguments and timing from the seed.
std::vector<Step> StepsOf(uint32_t seed, int count)
{
    struct Weighted {
        Command command;
        int weight;
    };
    static const Weighted kCommands[] = {
        {Command::StartStop, 14},      {Command::StopAndStart, 8},  {Command::TypeIntegrationTime, 10},
        {Command::TypeAverages, 8},    {Command::ToAll, 2},         {Command::PerChannel, 3},
        {Command::Mode, 5},            {Command::SaveDark, 3},      {Command::SaveReference, 3},
        {Command::SaveExperiment, 6},  {Command::AutoSave, 8},      {Command::AbortAutoSave, 2},
        {Command::ExternalTrigger, 3}, {Command::Trigger, 5},       {Command::Unplug, 3},
        {Command::PlugBack, 4},        {Command::TimeSeriesStart, 3}, {Command::TimeSeriesEnd, 4},
        {Command::Wait, 6},
    };
    int total = 0;
    for (const Weighted &w : kCommands)
        total += w.weight;
    static const int kPasses[] = {0, 3, 15, 40, 100};
    std::mt19937 random(seed);
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        Step s;
        int r = pick(random, total);
        for (const Weighted &w : kCommands) {
            if (r < w.weight) {
                s.command = w.command;
                break;
            }
            r -= w.weight;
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
struct AutoSaveArgs {
    QString first, between, count;
    bool fast;
    int click, clickAfter;
};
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
    }
    static const char *kWhen[] = {"", " (before a scan message)", " (after a scan message)", ""};
    QString text = what + QLatin1String(kWhen[static_cast<int>(s.when)]);
    if (s.when == When::Later)
        text += QStringLiteral(" (%1 ms in)").arg(s.later);
    return text + QStringLiteral(", %1 ms").arg(s.pass);
}

// ---- The session -----------------------------------------------------------------------------

// Answers as a user who gives the step's values to the forms it opens, clicks OK or Yes, and
// writes a comment when asked; records every text shown.
class Responder : public platform::DialogResponder {
public:
    Responder() : m_previous(platform::SetDialogResponder(this)) {}
    ~Responder() override { platform::SetDialogResponder(m_previous); }

    void setStep(const Step &s)
    {
        m_step = &s;
        m_forms = 0;
    }
    QStringList shown;

    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        shown << (r.text.isEmpty() ? r.caption : r.text);
        switch (r.kind) {
        case platform::DialogKind::Question:
            return {r.buttons & platform::mbYes ? platform::mrYes : platform::mrOk, {}, {}};
        case platform::DialogKind::Input:
            return {platform::mrOk, QStringLiteral("sweep"), {}};
        case platform::DialogKind::Modal:
            // A form that keeps refusing what the step gives it is cancelled.
            return {++m_forms <= 20 && fill(r.form) ? platform::mrOk : platform::mrCancel, {}, {}};
        case platform::DialogKind::Message:
            return {platform::mrOk, {}, {}};
        default:
            return {platform::mrCancel, {}, {}};
        }
    }
    void announce(const platform::DialogRequest &r) override { shown << r.text; }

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
        if (auto *table = qobject_cast<core::TfrmSetDCP *>(form)) {
            platform::Grid &grid = *table->asgSetDCP;
            for (int row = 1; row < grid.rowCount(); ++row) {
                grid.setCell(1, row, perChannel(s, row - 1).first);
                grid.setCell(2, row, perChannel(s, row - 1).second);
            }
            return true;
        }
        return false;
    }

    platform::DialogResponder *m_previous;
    const Step *m_step = nullptr;
    int m_forms = 0;  // forms answered in this step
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
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const platform::WindowMessageEvent *m = platform::AsWindowMessage(event);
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

struct Result {
    int failedStep = -1;  // the step after which a rule was broken (-1: none)
    QStringList problems;
    int given = 0;        // commands the window took
    int processed = 0;    // scans processed
    int files = 0;        // spectrum files checked
};

class Session {
public:
    explicit Session(int instruments) : m_instruments(instruments) {}
    Result play(const std::vector<Step> &steps);

private:
    void setUp();
    bool give(const Step &s);
    bool giveRunCommand(const std::function<void()> &command);
    void newRun();
    void pass(int ms);
    void settle();
    void typeInto(QLineEdit *edit, const QString &text);
    bool clickMenu(const QString &item, const char *handler);

    void onProcessing(uint8_t ch);
    void checkStep();
    void checkFile(const QString &path);
    void checkChannels();
    void checkInForce(int ch, const QString &serial);
    QString serialOf(int ch) const;
    QString channelName(int ch) const;
    void problem(const QString &text) { m_result.problems << text; }

    int m_instruments;
    Result m_result;
    ScanMessageWatch m_watch;
    std::set<QString> m_saved;  // spectrum files written during the step
    std::map<QString, uint64_t> m_runFrom;        // per instrument: its first scan of the current run
    std::map<QString, uint64_t> m_lastProcessed;  // per instrument: its last scan processed, plus one
    std::map<QString, QString> m_shown;         // per instrument: what the window shows of its settings
    std::map<QString, uint64_t> m_shownSince;   // and since which driver call
    std::array<uint32_t, core::MaxChannels> m_seenTimestamp{};
    QStringList m_unplugged;
    int m_commands = 0;  // commands under way
    bool m_startShown = false;  // at the last check the window showed Start (no time series)
    uint32_t m_startShownSince = 0;
    bool m_hung = false;
};

QString Session::serialOf(int ch) const
{
    const int32_t handle = global.DeviceHandles[ch];
    for (const QString &serial : virt::Instruments())
        if (handle != 0 && virt::Handle(serial) == handle)
            return serial;
    return {};
}

QString Session::channelName(int ch) const
{
    return QStringLiteral("channel %1 (%2)").arg(ch).arg(serialOf(ch));
}

uint64_t announced(const QString &serial)
{
    const auto &scans = virt::FinishedScans(serial);
    return scans.empty() ? 0 : scans.back().number + 1;
}

const virt::FinishedScan *scanAt(const QString &serial, uint32_t timestamp)
{
    const auto &scans = virt::FinishedScans(serial);
    for (auto it = scans.rbegin(); it != scans.rend(); ++it)
        if (it->timestamp == timestamp)
            return &*it;
    return nullptr;
}

// Scans announced before a Start or Stop belong to the run before it.
void Session::newRun()
{
    for (const QString &serial : virt::Instruments())
        m_runFrom[serial] = announced(serial);
}

bool Session::giveRunCommand(const std::function<void()> &command)
{
    newRun();
    const CommandScope scope(m_commands);
    platform::RunHandler(command);
    return true;
}

// Lets ms of driven time pass with every message handled, 1 ms at a time.
void Session::pass(int ms)
{
    const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
    for (int turns = 0; static_cast<int32_t>(platform::GetTickCount() - deadline) < 0; ++turns) {
        if (turns > 200000) {
            m_hung = true;
            return;
        }
        platform::Delay(0);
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
    return MainUi().visible(ui::Form1) && !(history::HisdrawForm && history::HisdrawForm->isVisible());
}

bool Session::clickMenu(const QString &item, const char *handler)
{
    if (!mainWindowInFront() || !MainUi().enabled(item) || !MainUi().visible(item))
        return false;
    platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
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
                if (MainUi().caption(ui::StartStopbutton) != QLatin1String("Stop"))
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
        if (!window || !MainUi().enabled(ui::ExternalTriggerSetting1))
            return false;
        return giveRunCommand([] { Form1->runHandler(QStringLiteral("ExternalTriggerSetting1Click")); });
    case Command::Trigger:
        return virt::FireTrigger(serialNumber(s.a % m_instruments));
    case Command::Unplug: {
        const QString serial = serialNumber(s.a % m_instruments);
        if (m_unplugged.contains(serial) || m_unplugged.size() + 1 >= m_instruments)
            return false;
        m_unplugged << serial;
        return virt::Unplug(serial);
    }
    case Command::PlugBack:
        if (m_unplugged.isEmpty())
            return false;
        return virt::Plug(m_unplugged.takeFirst());
    case Command::TimeSeriesStart:
        if (!window || !MainUi().enabled(ui::StartMeasuring1))
            return false;
        return giveRunCommand([] { Form1->runHandler(QStringLiteral("StartMeasuring1Click")); });
    case Command::TimeSeriesEnd:
        if (!history::HisdrawForm || !history::HisdrawForm->isVisible())
            return false;
        return giveRunCommand([] { history::HisdrawForm->ExitbtnClick(); });
    case Command::Wait:
        return false;
    }
    return false;
}

void Session::setUp()
{
    for (int i = 0; i < m_instruments; ++i) {
        const virt::InstrumentDeclaration bench = Benches()[static_cast<std::size_t>(i)];
        virt::AddInstrument(bench);
        virt::SetLight(bench.serial, [](double nm) { return lit(nm) ? kLight : 0.0; });
    }
    history::RegisterHistory();
    modes::RegisterModes();
    mainwindow::CreateForms();
    if (!Form1)
        return;
    // The time series integrates the first channel, saving nothing.
    core::Global &g = global;
    testsupport::SetOneIntegralFunction();
    g.HistorySave = 0;
    history::SaveHistorySettings();
    core::hooks.ChannelScanProcessing = [this](uint8_t ch) { onProcessing(ch); };
    Form1->installEventFilter(&m_watch);
    kit::SetWriteFaultHook([this](const QString &path, qint64) -> qint64 {
        static const QStringList kSpectra{"ROH", "ABS", "TRM", "IRR", "DRK", "REF"};
        if (kSpectra.contains(QFileInfo(path).suffix().toUpper()))
            m_saved.insert(path);
        return -1;
    });
}

Result Session::play(const std::vector<Step> &steps)
{
    testsupport::TempWorkDir folder;
    platform::DrivenClock clock;
    testsupport::DrivenNow now;
    Responder dialogs;
    testsupport::ResetProgramState();
    setUp();
    if (!Form1) {
        problem(QStringLiteral("the main window was not made"));
        return m_result;
    }
    for (std::size_t i = 0; i < steps.size() && m_result.problems.isEmpty(); ++i) {
        const Step &s = steps[i];
        dialogs.setStep(s);
        m_saved.clear();
        const auto command = [this, s] {
            const CommandScope scope(m_commands);
            m_result.given += give(s) ? 1 : 0;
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
            problem(QStringLiteral("the session hung"));
        checkStep();
        if (!m_result.problems.isEmpty())
            m_result.failedStep = static_cast<int>(i);
    }
    Form1->removeEventFilter(&m_watch);
    core::hooks.ChannelScanProcessing = nullptr;
    kit::SetWriteFaultHook({});
    mainwindow::FreeForms();
    testsupport::ResetProgramState();
    if (m_result.failedStep >= 0)
        for (const QString &text : dialogs.shown.mid(std::max<qsizetype>(0, dialogs.shown.size() - 5)))
            m_result.problems << QStringLiteral("(shown last) ") + text;
    return m_result;
}

// ---- The rules -------------------------------------------------------------------------------

// Each scan is processed once at most, in the order its instrument took it, and only in the run
// it was taken in: not after a Start or Stop, nor after its instrument was stopped.
void Session::onProcessing(uint8_t ch)
{
    const uint32_t timestamp = global.ScanTimestamp[ch];
    if (timestamp == 0)
        return;  // no scan yet
    // A command (a mode, a dark or reference loaded) computes the channel's values again on the
    // scan they hold; nothing else processes a scan twice.
    if (timestamp == m_seenTimestamp[ch]) {
        if (m_commands == 0)
            problem(QStringLiteral("%1 processed its last scan again").arg(channelName(ch)));
        return;
    }
    m_seenTimestamp[ch] = timestamp;
    ++m_result.processed;
    const QString serial = serialOf(ch);
    const virt::FinishedScan *scan = serial.isEmpty() ? nullptr : scanAt(serial, timestamp);
    if (!scan) {
        problem(QStringLiteral("%1 processed a scan its instrument never announced (time stamp %2)")
                    .arg(channelName(ch)).arg(timestamp));
        return;
    }
    uint64_t &next = m_lastProcessed[serial];
    if (scan->number < next)
        problem(QStringLiteral("%1 processed scan %2 of %3 after scan %4: again or out of order")
                    .arg(channelName(ch)).arg(scan->number).arg(serial).arg(next - 1));
    next = std::max(next, scan->number + 1);
    if (scan->number < m_runFrom[serial])
        problem(QStringLiteral("%1 processed scan %2 of %3, announced before the last Start or Stop (the run "
                               "begun then starts at scan %4)")
                    .arg(channelName(ch)).arg(scan->number).arg(serial).arg(m_runFrom[serial]));
    else if (scan->stops != virt::Stops(serial))
        problem(QStringLiteral("%1 processed scan %2 of %3, announced before the instrument was stopped")
                    .arg(channelName(ch)).arg(scan->number).arg(serial));
}

void Session::checkStep()
{
    for (const QString &path : m_saved)
        checkFile(path);
    checkChannels();
}

// A saved spectrum names the integration time and averages its scan was measured with: its
// counts over the lit pixels rise by kLight per ms of integration above the unlit ones, each
// count is an average of that many whole readings, the scan came no sooner after the
// instrument's scan before than the averages times the longer of integration and detector time,
// and the driver's log of the scan agrees.
void Session::checkFile(const QString &path)
{
    ++m_result.files;
    const QString name = QFileInfo(path).fileName();
    files::SpectrumFileV70 file;
    try {
        kit::BinaryReader in(path);
        if (in.readSingle() != 70.0f)
            throw std::runtime_error("not version 70");
        const bool measurement = files::SpectrumFileKindOf(path) == files::SpectrumFileKind::Measurement;
        file = files::ReadChannelBlock(in, measurement, 7, path);
    } catch (const std::exception &e) {
        problem(name + QStringLiteral(" cannot be read: ") + QString::fromStdString(e.what()));
        return;
    }
    const QString serial = QString::fromLatin1(file.SerialNumber).remove(QChar(0));
    const virt::InstrumentDeclaration *bench = benchOf(serial);
    if (!bench) {
        problem(name + QStringLiteral(" names no instrument of the sweep: ") + serial);
        return;
    }
    // Saved before its channel took a scan: nothing is measured in it.
    if (file.ScanTimestamp == 0) {
        if (std::any_of(file.Data.begin(), file.Data.end(), [](float v) { return v != 0; }))
            problem(name + QStringLiteral(" holds counts, but no scan's time stamp"));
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
    const QString names = QStringLiteral("%1 names %2 ms x %3").arg(name).arg(t).arg(n);
    const QString measured = QStringLiteral("(scan %1 of %2 was measured with %3 ms x %4)")
                                 .arg(found->number).arg(serial).arg(found->integrationTime).arg(found->averages);

    // The counts' rise over the lit pixels.
    const double scale = virt::HighResAdcOn(serial) ? 4.0 : 1.0;
    double litSum = 0, darkSum = 0;
    int litCount = 0, darkCount = 0, offGrid = 0, pixels = 0;
    for (int p = file.StartPixel; p <= file.StopPixel; ++p) {
        const double value = file.Data[static_cast<std::size_t>((p - file.StartPixel) * file.ValuesPerPixel)];
        const double nm = trueWavelength(*bench, p);
        if (nm >= 470 && nm <= 630) {
            litSum += value;
            ++litCount;
        } else if (nm <= 420 || nm >= 680) {
            darkSum += value;
            ++darkCount;
        }
        const double readings = value * n;
        offGrid += std::abs(readings - std::round(readings)) > 0.05 ? 1 : 0;
        ++pixels;
    }
    if (litCount < 50 || darkCount < 50) {
        problem(name + QStringLiteral(" holds too few pixels to tell its integration time"));
        return;
    }
    const double shows = (litSum / litCount - darkSum / darkCount) / (kLight * scale);
    if (std::abs(shows - t) > 0.03 * t + 0.03)
        problem(names + QStringLiteral(", its counts show %1 ms ").arg(shows, 0, 'f', 2) + measured);
    if (n == 0 || offGrid > pixels / 20)
        problem(names + QStringLiteral(", but %1 of its %2 counts are no average of %3 readings ").arg(offGrid).arg(pixels).arg(n) +
                measured);
    if (found != scans.begin()) {
        const auto before = std::prev(found);
        const double apart = (found->timestamp - before->timestamp) / 100.0;
        const double least = n * std::max<double>(t, platform::DetectorScanTime(bench->detectorType));
        if (apart + 0.01 < least)
            problem(names + QStringLiteral(", but came %1 ms after the scan before ").arg(apart) + measured);
    }
    if (found->integrationTime != t || found->averages != n)
        problem(names + QStringLiteral(" ") + measured);
}

// What the window shows of each channel is what its instrument does: a run that shows Stop has
// every active channel measuring (or waiting for its trigger) and its counter at the scans the
// instrument announced in the run; once prepared after the window last changed them, the
// instrument measures with the integration time and averages the window shows; a window that
// shows Start has nothing measuring.
void Session::checkChannels()
{
    const bool series = global.TimeSeriesRunning;
    const bool stop = MainUi().caption(ui::StartStopbutton) == QLatin1String("Stop");
    if (stop || series)
        m_startShown = false;
    else if (!std::exchange(m_startShown, true))
        m_startShownSince = platform::GetTickCount();
    QStringList onChannels;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = serialOf(ch);
        if (serial.isEmpty() || global.ChannelActive[ch] != 1)
            continue;
        onChannels << serial;
        if (series)
            continue;
        checkInForce(ch, serial);
        const virt::MeasureState state = virt::State(serial);
        const platform::MeasConfig *prepared = virt::PreparedConfig(serial);
        const bool triggered = prepared && prepared->TriggerMode == platform::TriggerHardware &&
                               prepared->TriggerSource == platform::SourceExternal;
        if (!stop) {
            // The scan under way as the run ended may still end; nothing is armed after it.
            const double scanTime = prepared ? std::max<double>(prepared->IntegrationTime,
                                                                platform::DetectorScanTime(benchOf(serial)->detectorType)) *
                                                   std::max<uint32_t>(prepared->NrOfAverages, 1)
                                             : 0.0;
            const bool lastScan = state == virt::MeasureState::Scanning &&
                                  platform::GetTickCount() - m_startShownSince <= scanTime + 1;
            if (state != virt::MeasureState::Idle && !lastScan)
                problem(QStringLiteral("the window has shown Start for %1 ms, but %2 measures")
                            .arg(platform::GetTickCount() - m_startShownSince).arg(channelName(ch)));
            continue;
        }
        if (state == virt::MeasureState::Idle || (state == virt::MeasureState::WaitingForTrigger && !triggered))
            problem(QStringLiteral("the window shows Stop, but %1 does not measure").arg(channelName(ch)));

        // The counter: the scans announced since the run began and the instrument last stopped.
        const auto &scans = virt::FinishedScans(serial);
        const uint64_t stops = virt::Stops(serial);
        const auto inRun = std::count_if(scans.begin(), scans.end(), [&](const virt::FinishedScan &scan) {
            return scan.number >= m_runFrom[serial] && scan.stops == stops;
        });
        const QString counter = MainUi().panelText(core::StatusBarName(ch), core::ScanCountPanel);
        if (counter != QString::number(inRun))
            problem(QStringLiteral("%1 counts %2 scans, its instrument announced %3 in this run")
                        .arg(channelName(ch), counter).arg(inRun));
    }
    // An instrument on no active channel measures nothing.
    for (const QString &serial : virt::Instruments())
        if (!onChannels.contains(serial) && !series && virt::State(serial) != virt::MeasureState::Idle)
            problem(QStringLiteral("%1 measures on no active channel").arg(serial));
}

// The channel's integration time and averages as its status bar shows them, and the edits' when
// they apply to every channel; its last scan, once prepared after the window last changed them,
// was measured with them.
void Session::checkInForce(int ch, const QString &serial)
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

// ---- The sweep -------------------------------------------------------------------------------

constexpr int kSteps = 40;

struct Seed {
    uint32_t seed;
    int steps;
    bool byHand;
};

std::vector<Seed> Seeds()
{
    const QByteArray seed = qgetenv("QUINTELLE_RUN_SWEEP_SEED");
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("QUINTELLE_RUN_SWEEP_STEPS", &ok);
    if (!seed.isEmpty())
        return {{seed.toUInt(), ok ? steps : kSteps, true}};
    std::vector<Seed> seeds;
    for (uint32_t s = 1; s <= 18; ++s)
        seeds.push_back({s, ok ? steps : kSteps, false});
    return seeds;
}

// The two test runs share the seeds out: the sanitizer build, where a session takes some four
// times as long, runs every third, the plain build the others (QUINTELLE_FULL_SWEEP=1: all).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void PrintTo(const Seed &seed, std::ostream *out)
{
    *out << "seed " << seed.seed << ", " << seed.steps << " steps";
}

class RunSweep : public ::testing::TestWithParam<Seed> {};

TEST_P(RunSweep, TheWindowShowsTheRunItMeasures)
{
    const Seed seed = GetParam();
    if (!seed.byHand && !qEnvironmentVariableIsSet("QUINTELLE_FULL_SWEEP") && (seed.seed % 3 == 0) != kSanitized)
        GTEST_SKIP() << "run by the other build";
    const std::vector<Step> steps = StepsOf(seed.seed, seed.steps);
    // Two instruments or three.
    const int instruments = 2 + static_cast<int>(seed.seed % 2);
    Session session(instruments);
    const Result result = session.play(steps);
    RecordProperty("given", result.given);
    RecordProperty("files", result.files);
    EXPECT_GT(result.processed, 0) << "seed " << seed.seed << " measured nothing";
    if (result.failedStep < 0)
        return;
    QStringList taken;
    for (int i = 0; i <= result.failedStep; ++i)
        taken << QStringLiteral("%1. %2").arg(i + 1).arg(describe(steps[static_cast<std::size_t>(i)], instruments));
    ADD_FAILURE() << "seed " << seed.seed << ", after step " << result.failedStep + 1 << ":\n"
                  << result.problems.join('\n').toStdString() << "\nsteps:\n"
                  << taken.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RunSweep, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<Seed> &info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

} // namespace runsweep_test
