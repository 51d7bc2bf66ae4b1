/*
 * Runs the strobe-flash and PWM output commands against three virtual instruments, of which
 * channel 2 is made inactive. Each test starts a core command and answers its dialog through the
 * fixture's scripted dialogs: a caption, a callback run while the form is shown, and an optional
 * modal result. It then checks the globals the command changed and the driver calls it logged. The
 * sweep test replaces the clock with g_now through kit::SetNowSource. TearDown destroys the forms
 * and restores the clock before the base fixture tears down.
 */
#include "commands_fixture.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "core/device/outputs.h"
#include "platform/grid.h"
#include "state/kit/formatsettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

namespace outputs_test {

using core::global;
using commandstest::CommandsTest;
namespace virt = platform::virt;

// The clock value handed out by now(); it is read only after the sweep test passes now to
// kit::SetNowSource.
QDateTime g_now;
QDateTime now() { return g_now; }

// Channels 0 and 1 active, channel 2 inactive.
class Outputs : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        startUp({instrument("OA"), instrument("OB"), instrument("OC")});
        // Set after startUp so the start-up cannot set it again; the dialog tests rely on channel
        // 2's row being skipped when values are applied.
        global.ChannelActive[2] = 0;
        // Drops the calls logged during start-up, so call assertions see only the command under
        // test.
        virt::ClearCallLog();
    }
    void TearDown() override
    {
        flashes.reset();
        pwm.reset();
        // Restores the clock source so later tests do not read the frozen g_now.
        kit::SetNowSource(nullptr);
        CommandsTest::TearDown();
    }
    // Gives one string per grid row with its cells joined by '|', the title row first; a title row
    // and three channel rows give four strings.
    static QStringList gridRows(const platform::Grid &grid)
    {
        QStringList rows;
        for (int row = 0; row < grid.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid.colCount(); ++col)
                cells << grid.cell(col, row);
            rows << cells.join('|');
        }
        return rows;
    }
    static QString pwmCall(const QString &serial, uint32_t hertz, int duty)
    {
        // The expected log entry for output 0 of the device with that serial: frequency first,
        // then duty.
        return QStringLiteral("QVX_SetPwmOut(%1,0,%2,%3)").arg(virt::Handle(serial)).arg(hertz).arg(duty);
    }

    // The dialog callbacks read and write these forms' grids while a command runs, so the commands
    // must show these same instances.
    std::unique_ptr<core::TfrmSetFlashes> flashes = std::make_unique<core::TfrmSetFlashes>();
    std::unique_ptr<core::TfrmSetPWM> pwm = std::make_unique<core::TfrmSetPWM>();
    // The PWM command switches this timer: OK without the sweep box turns it off, Cancel leaves it
    // as it was, and a checked sweep box leaves it on.
    platform::TickTimer pwmTimer;
};

TEST_F(Outputs, FlashesAreCheckedAsTypedAgainstTheStrobeLimit)
{
    struct Case {
        const char *typed;
        float integrationTime;
        uint16_t after;
        bool warns;
    };
    // The rate is flashes × 1000 / integration time in ms: 3 × 1000 / 30 = 100 passes, 3 × 1000 /
    // 29 ≈ 103.4 is over 100 and clears the strobe. A case whose after value is 7 is a refused
    // entry that leaves the preset value alone.
    const Case cases[] = {
        {"3", 30.0f, 3, false},        // 100 flashes per second
        {"3", 29.0f, 0, true},         // 103 per second
        {"0", 1.0f, 0, false},
        {"32767", 600000.0f, 32767, false},
        {"abc", 30.0f, 7, false},
        {"-1", 30.0f, 7, false},
        {"65535", 30.0f, 7, false},    // not a negative flash count either
        {"40000", 600000.0f, 7, false},
    };
    for (const Case &c : cases) {
        // Reset for each case so that a refused entry can be told from an accepted one by the kept
        // 7.
        global.MeasConfigs[1].StrobeControl = 7;
        global.MeasConfigs[1].IntegrationTime = c.integrationTime;
        dialogs.clear();
        // The warning is queued only where one is expected, so an unexpected warning shows up in
        // the shown list and fails the comparison.
        if (c.warns)
            dialogs.answer("exceed 100Hz");
        core::SetStrobeFlashes(1, c.typed);
        EXPECT_EQ(global.MeasConfigs[1].StrobeControl, c.after) << c.typed << " at " << c.integrationTime;
        EXPECT_EQ(dialogs.shown(), c.warns ? QStringList{"This will exceed 100Hz on the Strobe \rfor spectrometer channel "
                                                         "Bench OB\rStrobe will be disabled for this channel!"}
                                           : QStringList{})
            << c.typed;
        if (c.warns) {
            // The strobe warning must come as a Warning box, not a plain message.
            EXPECT_EQ(dialogs.requests().at(0).type, platform::MsgDlgType::Warning);
        }
    }
}

TEST_F(Outputs, FlashesDialogShowsEveryChannelAndSetsTheActiveOnesOnOk)
{
    // Gives the channels different counts (1, 2, 3) so the grid rows show which channel each came
    // from.
    for (int ch = 0; ch < 3; ++ch) {
        global.MeasConfigs[ch].StrobeControl = static_cast<uint16_t>(ch + 1);
        global.MeasConfigs[ch].IntegrationTime = 100.0f;
    }
    QStringList rows;
    int gridHeight = 0, okTop = 0, formHeight = 0;
    // Runs while the dialog is shown: it records the layout, then types 5 into every channel row,
    // the inactive one included.
    auto edit = [&](const platform::DialogRequest &) {
        platform::Grid &grid = *flashes->asgSetFlashes;
        rows = gridRows(grid);
        gridHeight = grid.height();
        okTop = flashes->btnOK->y();
        formHeight = flashes->height();
        for (int row = 1; row <= 3; ++row)
            grid.setCell(1, row, "5");
    };
    // The first run is cancelled, so none of the typed 5s may reach the configs.
    dialogs.then("Set NrOfFlashes", edit, platform::mrCancel);
    core::Strobeenable1Click();
    EXPECT_EQ(rows, (QStringList{"Spectrometer|NrOfFlashes", "Bench OA|1", "Bench OB|2", "Bench OC|3"}));
    // The expected sizes tie together: the OK button's top is 20 below 93, and the form is 70
    // taller than that top.
    EXPECT_EQ(gridHeight, 5 * 22 - 17);
    EXPECT_EQ(okTop, 93 + 20);
    EXPECT_EQ(formHeight, 113 + 70);
    EXPECT_EQ(global.MeasConfigs[0].StrobeControl, 1) << "Cancel";

    // Without a result the step takes the default answer, so the same typing is now applied.
    dialogs.then("Set NrOfFlashes", edit);
    core::Strobeenable1Click();
    EXPECT_EQ(global.MeasConfigs[0].StrobeControl, 5);
    EXPECT_EQ(global.MeasConfigs[1].StrobeControl, 5);
    // Row 3 was given 5 as well, but an inactive channel is not written and keeps its 3.
    EXPECT_EQ(global.MeasConfigs[2].StrobeControl, 3) << "inactive";
}

TEST_F(Outputs, PwmValuesOutsideTheirRangesAreIgnored)
{
    struct Case {
        const char *duty, *frequency;
        uint8_t dutyAfter;
        uint32_t frequencyAfter;
    };
    // Every case starts from duty 40 and frequency 1000, and each field is judged on its own. A
    // duty above 100 keeps 40; a frequency outside 500 to 300000 keeps 1000, both bounds included.
    // Text that is not a number keeps the old value.
    const Case cases[] = {
        {"60", "2000", 60, 2000},   {"150", "2000", 40, 2000}, {"256", "2000", 0, 2000}, // low byte of 256
        {"50", "499", 50, 1000},    {"50", "300001", 50, 1000}, {"100", "300000", 100, 300000},
        {"0", "500", 0, 500},       {"x", "2000", 40, 1000},   {"60", "y", 60, 1000},
    };
    for (const Case &c : cases) {
        global.PwmDuty[0] = 40;
        global.PwmFrequency[0] = 1000;
        core::SetPwmValues(0, c.duty, c.frequency);
        EXPECT_EQ(global.PwmDuty[0], c.dutyAfter) << c.duty << " " << c.frequency;
        EXPECT_EQ(global.PwmFrequency[0], c.frequencyAfter) << c.duty << " " << c.frequency;
    }
}

TEST_F(Outputs, PwmDialogSetsOutputZeroOfEveryActiveChannelOnce)
{
    for (int ch = 0; ch < 3; ++ch) {
        global.PwmDuty[ch] = static_cast<uint8_t>(10 * (ch + 1));
        global.PwmFrequency[ch] = 1000u * (ch + 1);
    }
    pwmTimer.setEnabled(true);
    QStringList rows;
    // Gives channel 0 duty 15 at 5000 Hz and channel 1 duty 75 at the upper frequency bound; row 3
    // holds text that would be refused if it were read.
    auto edit = [&](const platform::DialogRequest &) {
        platform::Grid &grid = *pwm->asgSetPWM;
        rows = gridRows(grid);
        // The sweep group box stays hidden, so this dialog only sets fixed values.
        EXPECT_FALSE(pwm->GroupBox1->isVisible());
        grid.setCell(1, 1, "15");
        grid.setCell(2, 1, "5000");
        grid.setCell(1, 2, "75");
        grid.setCell(2, 2, "300000");
        grid.setCell(1, 3, "x");  // an inactive channel's row is not read
    };
    dialogs.then("Set Pulse Width Modulation", edit, platform::mrCancel);
    core::N1kHzenableDO21Click(pwmTimer);
    EXPECT_EQ(rows, (QStringList{"Spectrometer|Duty Cycle (0 - 100) [%]|Freq (500 - 300000) [Hz]", "Bench OA|10|1000",
                                 "Bench OB|20|2000", "Bench OC|30|3000"}));
    // Cancel sends nothing to the devices and leaves the timer running.
    EXPECT_EQ(calls("QVX_SetPwmOut"), QStringList{}) << "Cancel";
    EXPECT_TRUE(pwmTimer.isEnabled());

    dialogs.then("Set Pulse Width Modulation", edit);
    core::N1kHzenableDO21Click(pwmTimer);
    // Each active channel gets exactly one call, in channel order.
    EXPECT_EQ(calls("QVX_SetPwmOut"), (QStringList{pwmCall("OA", 5000, 15), pwmCall("OB", 300000, 75)}));
    // The virtual device holds the frequency and duty of the last call.
    EXPECT_EQ(virt::PwmOutput("OB", 0), (virt::PwmSetting{300000, 75}));
    EXPECT_EQ(global.PwmDuty[2], 30) << "inactive";
    // OK with the sweep box unchecked stops the timer.
    EXPECT_FALSE(pwmTimer.isEnabled());
}

TEST_F(Outputs, SweepSwingsTheDutyAroundFiftyPercentOverItsPeriod)
{
    struct Duty {
        double seconds;
        int period;
        int duty;
    };
    // 50 + 38 sin(2 pi t / T), rounded.
    const Duty duties[] = {{0, 30, 50}, {7.5, 30, 88}, {15, 30, 50}, {22.5, 30, 12}, {3.75, 30, 77}, {15, 60, 88}};
    // At 7.5 s of 30 s the phase is π/2, so 50 + 38 = 88; at 3.75 s, 50 + 38 × 0.7071 ≈ 76.9
    // rounds to 77; 15 s of 60 s is again a quarter, giving 88.
    for (const Duty &d : duties)
        EXPECT_EQ(core::PwmSweepDuty(d.seconds, d.period), d.duty) << d.seconds << " s of " << d.period;

    struct Period {
        const char *text;
        int period;
    };
    // An empty, zero, negative or non-numeric period, or 70000, falls back to the 30 given as the
    // second argument.
    const Period periods[] = {{"45", 45}, {"", 30}, {"0", 30}, {"-5", 30}, {"abc", 30}, {"70000", 30}};
    for (const Period &p : periods)
        EXPECT_EQ(core::SweepPeriod(p.text, 30), p.period) << p.text;

    // The sweep, were its box shown: 300 kHz, 10 % at the start, then the sine.
    g_now = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 50));
    // The clock starts ten seconds before midnight, so the next step crosses midnight.
    kit::SetNowSource(now);
    // Checking chkenable selects the sweep; it starts each active channel at 300 kHz and 10 % and
    // keeps the timer on.
    dialogs.then("Set Pulse Width Modulation", [this](const platform::DialogRequest &) { pwm->chkenable->setChecked(true); });
    core::N1kHzenableDO21Click(pwmTimer);
    EXPECT_TRUE(pwmTimer.isEnabled());
    EXPECT_EQ(calls("QVX_SetPwmOut"), (QStringList{pwmCall("OA", 300000, 10), pwmCall("OB", 300000, 10)}));

    virt::ClearCallLog();
    // 22.5 s of a 30 s period is a phase of 3π/2: 50 − 38 = 12. The elapsed 22.5 s shows the time
    // is measured across the change of day.
    g_now = g_now.addMSecs(22500);  // past midnight
    core::PWMTimerTimer();
    EXPECT_EQ(calls("QVX_SetPwmOut"), (QStringList{pwmCall("OA", 300000, 12), pwmCall("OB", 300000, 12)}));
    EXPECT_NEAR(global.PwmElapsedSeconds, 22.5, 1e-6);
    EXPECT_EQ(global.PwmDuty[0], 12);
    EXPECT_EQ(global.PwmFrequency[1], 300000u);

    virt::ClearCallLog();
    // The period is read from SpinEdit1 on each tick: 22.5 s of 90 s is a phase of π/2, so 50 + 38
    // = 88.
    pwm->SpinEdit1->setValue(90);
    core::PWMTimerTimer();
    EXPECT_EQ(calls("QVX_SetPwmOut").first(), pwmCall("OA", 300000, 88)) << "a quarter of 90 s";
}

} // namespace outputs_test
