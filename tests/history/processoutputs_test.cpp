/*
 * Tests how per-slot process rules set the instruments' digital and analog outputs, and the two
 * dialogs that edit those rules. A slot's values live in global arrays where index k holds its
 * lower bound and k + 8 its upper. They are also kept in digital.ini and analog.ini. The fixture
 * adds three virtual instruments, starts up, deactivates channel 2 so that PC must be left alone,
 * and turns process control on. drive and driveAll preset every pin and both analog outputs, so a
 * test can tell which ones a call wrote. OutputDialogs then saves known values to both files for
 * the dialogs to read.
 */
#include "core/settings/appsettings.h"
#include "history/TProcsetform.h"
#include "history/historyapplication.h"
#include "history/processoutputs.h"
#include "mainwindow/window/launchers.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "scanroad_fixture.h"
#include "state/uinames.h"

#include <QFile>
#include <QPushButton>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace processoutputs_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Driver id of digital output k as the instrument's documentation gives it.
constexpr std::array<uint8_t, 8> kPins{1, 2, 4, 5, 6, 7, 8, 9};
// NaN is used as a measured value for which no comparison with the bounds holds.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three virtual instruments, the third switched off; process control on.
class ProcessOutputs : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        for (const char *serial : {"PA", "PB", "PC"})
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        startUp();
        global.ChannelActive[2] = 0;
        MainUi().setChecked(ui::PC_Enable1, true);
        global.DAQType = 2;
    }

    // Every digital output and both analog outputs of the instrument to a known level.
    static void drive(const QString &serial, uint8_t level, float volts)
    {
        // Instrument order follows the serials PA, PB, PC.
        const int handle = global.DeviceHandles[serial == "PA" ? 0 : serial == "PB" ? 1 : 2];
        for (uint8_t pin : kPins)
            platform::QVX_SetDigOut(handle, pin, level);
        platform::QVX_SetAnalogOut(handle, 0, volts);
        platform::QVX_SetAnalogOut(handle, 1, volts);
    }
    static void driveAll(uint8_t level, float volts)
    {
        for (const char *serial : {"PA", "PB", "PC"})
            drive(serial, level, volts);
    }
};

TEST_F(ProcessOutputs, TheRuleSetsEachSlotsPinAndTheAnalogOutputFollowingIt)
{
    struct Case {
        const char *what;
        float lo, hi;
        bool invert;
        float rangeLo, rangeHi;
        double value;
        uint8_t level;
        double volts;
    };
    // The cases trace the rule. The pin is 1 when lo <= value <= hi, flipped by invert, and NaN
    // counts as outside. The voltage is 5 x (value - rangeLo) / (rangeHi - rangeLo), clamped to 0
    // .. 5 and 0 for equal bounds. Inside gives 5 x 5 / 10 = 2.5, and the inverse range gives 5 x
    // (12 - 20) / (10 - 20) = 4.
    const Case cases[] = {
        {"value on the minimum", 10, 20, false, 10, 20, 10, 1, 0},
        {"value on the maximum", 10, 20, false, 10, 20, 20, 1, 5},
        {"inverted on the maximum", 10, 20, true, 10, 20, 20, 0, 5},
        {"below the window", 10, 20, false, 10, 20, 5, 0, 0},
        {"above the window and the range", 10, 20, false, 10, 20, 30, 0, 5},
        {"inside", 10, 20, false, 10, 20, 15, 1, 2.5},
        {"not a number", 10, 20, false, 10, 20, kNaN, 0, 0},
        {"not a number inverted", 10, 20, true, 10, 20, kNaN, 1, 0},
        {"equal bounds, the value on them", 0, 0, false, 0, 0, 0, 1, 0},
        {"equal bounds, the value beside them", 0, 0, false, 0, 0, 1e-9, 0, 0},
        {"inverse range", 10, 20, false, 20, 10, 12, 1, 4},
    };
    for (const Case &c : cases) {
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(std::string(c.what) + ", slot " + std::to_string(k));
            // Preset to the opposite of the expected level and to -1 V, so only a real write can
            // make the expectations pass.
            driveAll(c.level == 1 ? 0 : 1, -1);
            global.DigitalOutThresholds[k] = c.lo;
            global.DigitalOutThresholds[k + 8] = c.hi;
            global.DigitalOutInvert[k] = c.invert;
            global.AnalogOutRanges[k] = c.rangeLo;
            global.AnalogOutRanges[k + 8] = c.rangeHi;
            // Analog output 0 follows slot k and output 1 follows slot k + 1 modulo 8, so only
            // output 0 should change.
            global.AnalogOutSettings = {float(k), float((k + 1) % 8), 0};
            std::array<double, 8> volts{};
            volts.fill(-1);
            // Besides the outputs, the voltage is returned in volts[k].
            history::UpdateProcessOutputs(k, c.value, volts);
            EXPECT_DOUBLE_EQ(volts[k], c.volts);
            for (const char *serial : {"PA", "PB"}) {
                EXPECT_EQ(virt::DigitalOutput(serial, kPins[k]), c.level) << serial;
                EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 0), float(c.volts)) << serial;
                EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 1), -1) << serial << ": follows another slot";
            }
            // The other pins and the switched-off instrument are left alone.
            for (uint8_t pin : kPins) {
                if (pin != kPins[k]) {
                    EXPECT_EQ(virt::DigitalOutput("PA", pin), c.level == 1 ? 0 : 1);
                }
            }
            EXPECT_EQ(virt::DigitalOutput("PC", kPins[k]), c.level == 1 ? 0 : 1);
            EXPECT_FLOAT_EQ(virt::AnalogOutput("PC", 0), -1);
        }
    }
}

TEST_F(ProcessOutputs, BothAnalogOutputsOnOneSlotCarryTheSameVoltage)
{
    global.AnalogOutRanges[3] = 0;
    global.AnalogOutRanges[11] = 100;
    global.AnalogOutSettings = {3, 3, 0};
    std::array<double, 8> volts{};
    history::UpdateProcessOutputs(3, 40, volts);
    // 40 within the range 0 .. 100 gives 5 x 0.4 = 2 V, which is sent on both outputs.
    EXPECT_DOUBLE_EQ(volts[3], 2);
    EXPECT_FLOAT_EQ(virt::AnalogOutput("PA", 0), 2);
    EXPECT_FLOAT_EQ(virt::AnalogOutput("PA", 1), 2);
}

TEST_F(ProcessOutputs, NothingIsSentWhileProcessControlIsOff)
{
    MainUi().setChecked(ui::PC_Enable1, false);
    driveAll(1, 3);
    global.DigitalOutThresholds = {};
    global.AnalogOutSettings = {0, 1, 0};
    std::array<double, 8> volts{};
    virt::ClearCallLog();
    for (int k = 0; k < 8; ++k)
        history::UpdateProcessOutputs(k, 100, volts);
    // With process control off, no output call reaches any instrument and volts stays zero.
    EXPECT_TRUE(calls({"QVX_SetDigOut", "QVX_SetAnalogOut"}).isEmpty());
    EXPECT_EQ(volts, (std::array<double, 8>{}));
    EXPECT_EQ(virt::DigitalOutput("PA", 1), 1);
}

TEST_F(ProcessOutputs, EnableResetsEveryOutputWhateverItsInvertFlagAndLoadsBothFiles)
{
    // Settings kept by an earlier session.
    global.DigitalOutThresholds[0] = 7;
    global.DigitalOutInvert.fill(true);
    global.AnalogOutRanges[0] = 3;
    core::SaveDigitalIni();
    core::SaveAnalogIni();
    // Memory is cleared, so the checks after the loop can pass only if enabling reloads both
    // files.
    global.DigitalOutThresholds = {};
    global.DigitalOutInvert = {};
    global.AnalogOutRanges = {};

    history::HistoryChannelsEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.history = &entry;
    // Starts unchecked, so the first click turns control on and the second turns it off.
    MainUi().setChecked(ui::PC_Enable1, false);
    global.DAQType = 0;
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        driveAll(1, 4);
        // In both directions every pin of the active instruments goes to 0 and both analog outputs
        // go to 0 V, even with every invert flag set.
        mainwindow::PC_Enable1Click(entries);
        EXPECT_EQ(MainUi().checked(ui::PC_Enable1), on);
        for (const char *serial : {"PA", "PB"}) {
            for (uint8_t pin : kPins)
                EXPECT_EQ(virt::DigitalOutput(serial, pin), 0) << serial << " pin " << int(pin);
            EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 0), 0);
            EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 1), 0);
        }
        EXPECT_EQ(virt::DigitalOutput("PC", 1), 1) << "switched off";
    }
    // Enabling also sets DAQType back to 2, after it was set to 0 above.
    EXPECT_EQ(global.DAQType, 2);
    EXPECT_EQ(global.DigitalOutThresholds[0], 7);
    EXPECT_TRUE(global.DigitalOutInvert[5]);
    EXPECT_EQ(global.AnalogOutRanges[0], 3);
}

// --- the two settings dialogs ---------------------------------------------------------------------

class OutputDialogs : public ProcessOutputs {
protected:
    void SetUp() override
    {
        ProcessOutputs::SetUp();
        digital = std::make_unique<history::TProcsetform>();
        analog = std::make_unique<history::TProcsetform2>();
        entries.history = &entry;
        for (int k = 0; k < 8; ++k) {
            // Slot k gets thresholds k .. 10 + k and ranges k .. 20 + k, so each cell shows which
            // slot it came from.
            global.DigitalOutThresholds[k] = float(k);
            global.DigitalOutThresholds[k + 8] = float(10 + k);
            global.AnalogOutRanges[k] = float(k);
            global.AnalogOutRanges[k + 8] = float(20 + k);
        }
        global.DigitalOutInvert[1] = true;
        global.AnalogOutSettings = {2, 5, 0};
        core::SaveDigitalIni();
        core::SaveAnalogIni();
    }
    void TearDown() override
    {
        // The dialogs are destroyed before the base teardown.
        analog.reset();
        digital.reset();
        ProcessOutputs::TearDown();
    }
    QString file(const char *name) const { return dir.file(QString::fromLatin1(name)); }

    std::unique_ptr<history::TProcsetform> digital;
    std::unique_ptr<history::TProcsetform2> analog;
    history::HistoryChannelsEntry entry;
    mainwindow::ApplicationEntries entries;
};

TEST_F(OutputDialogs, DigitalOkTakesEveryRowAndWritesTheFile)
{
    // Memory is cleared, so the 3.0000 shown proves the dialog read digital.ini. Grid column 0 is
    // the minimum, column 1 the maximum and column 2 the invert box, with one row per slot.
    global.DigitalOutThresholds = {};
    mainwindow::DigitalOutputSettings1Click(entries);
    ASSERT_TRUE(digital->isVisible());
    platform::Grid &grid = *digital->AdvStringGrid1;
    // Cells show five significant digits.
    EXPECT_EQ(grid.cell(0, 3), "3.0000") << "read from digital.ini";
    EXPECT_EQ(grid.cell(1, 3), "13.000");
    bool inverted = false;
    ASSERT_TRUE(grid.getCheckBoxState(2, 1, inverted));
    EXPECT_TRUE(inverted);

    grid.setCell(0, 4, QStringLiteral("1,5"));
    grid.setCell(1, 4, QStringLiteral("2.5"));
    grid.setCheckBoxState(2, 4, true);
    grid.setCheckBoxState(2, 1, false);
    digital->Button1->click();
    EXPECT_FALSE(digital->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Cleared and reloaded, so these values can only come from the file OK wrote.
    global.DigitalOutThresholds = {};
    global.DigitalOutInvert = {};
    core::LoadDigitalIni();
    EXPECT_EQ(global.DigitalOutThresholds[4], 1.5f);
    EXPECT_EQ(global.DigitalOutThresholds[12], 2.5f);
    EXPECT_EQ(global.DigitalOutThresholds[7], 7.0f);
    EXPECT_TRUE(global.DigitalOutInvert[4]);
    EXPECT_FALSE(global.DigitalOutInvert[1]);
}

TEST_F(OutputDialogs, ARefusedDigitalOkKeepsTheValuesInForceAndWritesNothing)
{
    struct Case {
        const char *what;
        int row;
        const char *min, *max;
    };
    // Every case is checked against a row that carries valid changes before and after it.
    const Case cases[] = {
        {"empty cell", 5, "", "3"},
        {"not a number", 2, "abc", "3"},
        {"minimum above maximum", 6, "5", "3"},
        {"number beyond a float", 0, "1e60", "2e60"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mainwindow::DigitalOutputSettings1Click(entries);
        const auto before = global.DigitalOutThresholds;
        const auto invertBefore = global.DigitalOutInvert;
        // A valid change before the wrong row and after it.
        digital->AdvStringGrid1->setCell(0, 0, QStringLiteral("-4"));
        digital->AdvStringGrid1->setCell(1, 7, QStringLiteral("99"));
        digital->AdvStringGrid1->setCheckBoxState(2, 3, true);
        digital->AdvStringGrid1->setCell(0, c.row, QString::fromLatin1(c.min));
        digital->AdvStringGrid1->setCell(1, c.row, QString::fromLatin1(c.max));
        // Removed first, so its absence afterwards proves that nothing was written.
        QFile::remove(file("digital.ini"));
        dialogs.clear();
        dialogs.answer(QStringLiteral("Incorrect Input!"));
        digital->Button1->click();
        EXPECT_EQ(dialogs.shown(), QStringList{"Incorrect Input!"});
        // The refusal is shown as an error message, and the dialog stays open.
        EXPECT_EQ(dialogs.requests().front().type, platform::MsgDlgType::Error);
        EXPECT_TRUE(digital->isVisible());
        EXPECT_EQ(global.DigitalOutThresholds, before);
        EXPECT_EQ(global.DigitalOutInvert, invertBefore);
        EXPECT_FALSE(QFile::exists(file("digital.ini")));

        // Cancel changes nothing either; the next showing reads the file again.
        digital->Button2->click();
        EXPECT_FALSE(digital->isVisible());
        EXPECT_EQ(global.DigitalOutThresholds, before);
        // Restores digital.ini, because the next case's showing reads it again.
        core::SaveDigitalIni();
    }
}

TEST_F(OutputDialogs, AnalogOkTakesTheRangesAndTheFollowedSlots)
{
    global.AnalogOutRanges[0] = 1;  // in memory only: the dialog shows what is in force
    mainwindow::AnalogOutputSettings1Click(entries);
    ASSERT_TRUE(analog->isVisible());
    // radiorange is not shown. radiochan0 and radiochan1 show the slots that analog outputs 0 and
    // 1 follow.
    EXPECT_FALSE(analog->radiorange->isVisible());
    EXPECT_EQ(analog->StringGrid1->cell(0, 0), "1.0000");
    EXPECT_EQ(analog->StringGrid1->cell(1, 2), "22.000");
    EXPECT_EQ(analog->radiochan0->itemIndex(), 2);
    EXPECT_EQ(analog->radiochan1->itemIndex(), 5);

    analog->StringGrid1->setCell(0, 6, QStringLiteral("0"));
    // Unlike the digital dialog, the analog one accepts equal bounds and a minimum above the
    // maximum.
    analog->StringGrid1->setCell(1, 6, QStringLiteral("0"));  // both 0: the output stays at 0 V
    analog->StringGrid1->setCell(0, 7, QStringLiteral("30,5"));
    analog->StringGrid1->setCell(1, 7, QStringLiteral("10"));  // inverse
    analog->radiochan0->setItemIndex(7);
    analog->radiochan1->setItemIndex(7);
    analog->OKBtn->click();
    EXPECT_FALSE(analog->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    global.AnalogOutRanges = {};
    global.AnalogOutSettings = {};
    core::LoadAnalogIni();
    EXPECT_EQ(global.AnalogOutRanges[7], 30.5f);
    EXPECT_EQ(global.AnalogOutRanges[15], 10.0f);
    EXPECT_EQ(global.AnalogOutRanges[6], 0.0f);
    EXPECT_EQ(global.AnalogOutRanges[14], 0.0f);
    // The third setting stays 0.
    EXPECT_EQ(global.AnalogOutSettings, (std::array<float, 3>{7, 7, 0}));
}

TEST_F(OutputDialogs, AnalogFunctionsBeyondTheButtonsCheckNone)
{
    global.AnalogOutSettings = {3e9f, -1e30f, 0};
    mainwindow::AnalogOutputSettings1Click(entries);
    ASSERT_TRUE(analog->isVisible());
    // A followed slot outside the buttons leaves no button checked.
    EXPECT_EQ(analog->radiochan0->itemIndex(), -1);
    EXPECT_EQ(analog->radiochan1->itemIndex(), -1);
}

TEST_F(OutputDialogs, ARefusedAnalogOkSaysWhyAndChangesNothing)
{
    struct Case {
        const char *what;
        std::vector<std::array<const char *, 3>> rows;  // row 1 .. 8, min, max
        QStringList messages;
    };
    // The first case's range, 1.00005 - 1.00001 = 0.00004, lies below 0.0001. The message names
    // the slot counted from 1.
    const Case cases[] = {
        {"a range too narrow", {{"3", "1.00001", "1.00005"}}, {"Function Range #3 is smaller than 0.0001"}},
        {"the last row too narrow, inverse", {{"8", "2.00005", "2"}}, {"Function Range #8 is smaller than 0.0001"}},
        {"an empty cell", {{"1", "", "5"}}, {"Incorrect Input!"}},
        {"both faults", {{"1", "x", "5"}, {"2", "1", "1"}},
         {"Incorrect Input!", "Function Range #2 is smaller than 0.0001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        mainwindow::AnalogOutputSettings1Click(entries);
        const auto before = global.AnalogOutRanges;
        const auto settingsBefore = global.AnalogOutSettings;
        // Valid changes alongside the faulty rows, which must be discarded along with them.
        analog->StringGrid1->setCell(1, 4, QStringLiteral("77"));
        analog->radiochan0->setItemIndex(6);
        for (const auto &[row, min, max] : c.rows) {
            // Rows are given from 1 and the grid counts from 0.
            analog->StringGrid1->setCell(0, QString::fromLatin1(row).toInt() - 1, QString::fromLatin1(min));
            analog->StringGrid1->setCell(1, QString::fromLatin1(row).toInt() - 1, QString::fromLatin1(max));
        }
        QFile::remove(file("analog.ini"));
        dialogs.clear();
        for (const QString &message : c.messages)
            dialogs.answer(message);
        analog->OKBtn->click();
        EXPECT_EQ(dialogs.shown(), c.messages);
        EXPECT_TRUE(analog->isVisible());
        EXPECT_EQ(global.AnalogOutRanges, before);
        EXPECT_EQ(global.AnalogOutSettings, settingsBefore);
        EXPECT_FALSE(QFile::exists(file("analog.ini")));
        // Cancel also leaves the values in force alone.
        analog->CancelBtn->click();
        EXPECT_FALSE(analog->isVisible());
        EXPECT_EQ(global.AnalogOutRanges, before);
    }
}

} // namespace processoutputs_test
