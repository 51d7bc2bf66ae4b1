#include "commands_fixture.h"
#include "core/acquisition/corrections.h"
#include "core/acquisition/darkref.h"
#include "mainwindow/tools/Tdriftform.h"
#include "state/uinames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <map>

namespace driftcorrection_test {

using commandstest::CommandsTest;
using core::global;
using core::MainUi;
using core::PerChannel;
namespace virt = platform::virt;

const QString kTurnOn = QStringLiteral("Turn on your light source, choose the right integration time and save reference. "
                                       "Then turn off the light source and save dark.");
const QString kNoDarkReport = QStringLiteral("Not possible to subtract dark data for all requested channels to be displayed.");

class DriftSetUp : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        form = std::make_unique<mainwindow::Tdriftform>();
        core::hooks.ConfigureChart = [this](bool full) { configured.push_back(full); };
    }
    void TearDown() override
    {
        form.reset();
        CommandsTest::TearDown();
    }

    // Channels at 200 + 0.5 p nm, 300 + 0.25 p nm (its first and last ten pixels outside its
    // measured range) and, when far, 1200 + 0.1 p nm: beyond both others.
    void startThree(bool far = false, const QString &sameName = {})
    {
        virt::InstrumentDeclaration a = instrument("DA");
        a.coefficients = {200, 0.5, 0, 0, 0};
        virt::InstrumentDeclaration b = instrument("DB");
        b.coefficients = {300, 0.25, 0, 0, 0};
        virt::InstrumentDeclaration c = instrument("DC");
        c.coefficients = {far ? 1200.0 : 250.0, far ? 0.1 : 0.3, 0, 0, 0};
        if (!sameName.isEmpty())
            b.name = c.name = sameName;
        for (const auto &s : {a, b, c})
            ASSERT_TRUE(virt::AddInstrument(s));
        virt::Eeprom("DB")->StandAloneMeas.StartPixel = 10;
        virt::Eeprom("DB")->StandAloneMeas.StopPixel = 2037;
        startAdded();
        configured.clear();
    }

    // Runs the menu command; while the dialog is open, act works it; then it closes with result,
    // and the messages that follow are answered.
    void runCommand(std::function<void()> act, const QStringList &after = {}, int result = platform::mrOk)
    {
        dialogs.then("Correct for Drift", [act](const platform::DialogRequest &) { act(); }, result);
        for (const QString &message : after)
            dialogs.answer(message);
        mainwindow::bySpectrometerchannel1Click();
    }
    // The dialogs shown after the set-up dialog begin with these texts.
    void expectAfterDialog(const QStringList &messages) const
    {
        const QStringList shown = dialogs.shown();
        ASSERT_EQ(shown.size(), messages.size() + 1) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown[0], "Correct for Drift");
        for (int i = 0; i < messages.size(); ++i)
            EXPECT_TRUE(shown[i + 1].startsWith(messages[i])) << shown[i + 1].toStdString();
    }
    // Clicks the boxes whose tick is to change, as the user would.
    void tick(const std::map<int, bool> &boxes) const
    {
        for (const auto &[ch, on] : boxes)
            if (form->boxes()[ch]->isChecked() != on)
                form->boxes()[ch]->click();
    }
    static bool driftOn() { return MainUi().checked(ui::bySpectrometerchannel1); }

    std::unique_ptr<mainwindow::Tdriftform> form;
    std::vector<bool> configured;
};

TEST_F(DriftSetUp, TheCommonRangeEndsTwoPixelsBeforeEachChannelsLastMeasuredPixel)
{
    startThree();
    struct Case {
        int channel, reference;
        float low, high;
    };
    const Case cases[] = {
        // Channel 0 measures 200 .. 1222.5 nm up to pixel 2045; channel 1 302.5 .. 808.75 nm.
        {0, 1, 302.5f, 808.75f},
        {1, 0, 302.5f, 808.75f},
        // Channel 2 at 250 + 0.3 p: 250 .. 863.5 nm.
        {2, 0, 250.0f, 863.5f},
        {0, 2, 250.0f, 863.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " by " << c.reference);
        global.DriftReferenceChannel = static_cast<uint8_t>(c.reference);
        float low = 0;
        float high = 0;
        core::hooks.DriftCommonRange(static_cast<int16_t>(c.channel), low, high);
        EXPECT_FLOAT_EQ(low, c.low);
        EXPECT_FLOAT_EQ(high, c.high);
    }
    global.DriftReferenceChannel = 100;
    EXPECT_FALSE(mainwindow::HasDriftCommonRange(0)) << "no reference, no range";
}

TEST_F(DriftSetUp, TheDialogProposesChannelOneAndAReferenceChangeLocksItsOwnBox)
{
    startThree();
    const auto boxes = form->boxes();
    runCommand([&] {
        EXPECT_EQ(form->ComboBox1->count(), 3);
        EXPECT_EQ(form->ComboBox1->currentText(), "Bench DB");
        for (int k = 0; k < core::MaxChannels; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(boxes[k]->text(), global.ChannelNames[k]);
            EXPECT_EQ(boxes[k]->isVisible(), k < 3);
            EXPECT_EQ(boxes[k]->isEnabled(), k != 1);
            EXPECT_EQ(boxes[k]->isChecked(), k == 0) << "only the master ticked at first";
        }
        // (3 - 1) x 24 + 33: the frame; the buttons 113 below its height; the dialog 187.
        EXPECT_EQ(form->Bevel1->height(), 81);
        EXPECT_EQ(form->okbtn->y(), 194);
        EXPECT_EQ(form->cancelbtn->y(), 194);
        EXPECT_EQ(form->height(), 268);

        tick({{2, true}});
        form->ComboBox1->setCurrentIndex(2);
        EXPECT_FALSE(boxes[2]->isEnabled());
        EXPECT_FALSE(boxes[2]->isChecked()) << "the new reference is not corrected";
        EXPECT_TRUE(boxes[1]->isEnabled());
        tick({{1, true}});
    }, {kTurnOn});
    expectAfterDialog({kTurnOn});
    EXPECT_TRUE(driftOn());
    EXPECT_EQ(global.DriftReferenceChannel, 2);
    EXPECT_EQ(global.DriftCorrect, (PerChannel<bool>{true, true, false, false, false, false, false, false}));
    EXPECT_EQ(configured, std::vector<bool>{false});

    // Switching off clears the channels and the saved flags and frees the save commands.
    global.DriftReferenceSaved = global.DriftDarkSaved = true;
    const QStringList commands{"refbtn", "darkbtn", "Dark1", "Reference1"};
    for (const QString &name : commands)
        MainUi().setEnabled(name, false);
    dialogs.answer("Correct for Drift has been disabled");
    mainwindow::bySpectrometerchannel1Click();
    EXPECT_FALSE(driftOn());
    EXPECT_EQ(global.DriftReferenceChannel, 100);
    EXPECT_EQ(global.DriftCorrect, PerChannel<bool>{});
    EXPECT_FALSE(global.DriftReferenceSaved);
    EXPECT_FALSE(global.DriftDarkSaved);
    for (const QString &name : commands)
        EXPECT_TRUE(MainUi().enabled(name)) << name.toStdString();

    // Opened again: channel 1 proposed again, its box ticked before stays ticked but locked.
    runCommand([&] {
        EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
        EXPECT_TRUE(boxes[1]->isChecked());
        EXPECT_FALSE(boxes[1]->isEnabled());
    }, {}, platform::mrCancel);
}

TEST_F(DriftSetUp, NoTickedChannelOrCancelChangesNothing)
{
    startThree();
    const auto boxes = form->boxes();
    const PerChannel<int16_t> active = global.ChannelActive;

    runCommand([&] { tick({{0, false}}); }, {"No channels selected to be corrected"});
    EXPECT_FALSE(driftOn());
    EXPECT_EQ(global.DriftReferenceChannel, 100);
    EXPECT_EQ(global.DriftCorrect, PerChannel<bool>{});
    EXPECT_TRUE(configured.empty()) << "not accepted: nothing else happens";

    // Cancel puts the dialog back as it opened and reconfigures the window.
    tick({{0, true}});
    runCommand([&] {
        tick({{0, false}, {2, true}});
        form->ComboBox1->setCurrentIndex(2);
    }, {}, platform::mrCancel);
    EXPECT_FALSE(driftOn());
    EXPECT_EQ(global.DriftReferenceChannel, 100);
    EXPECT_EQ(global.ChannelActive, active);
    EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
    EXPECT_TRUE(boxes[0]->isChecked());
    EXPECT_FALSE(boxes[2]->isChecked());
    EXPECT_EQ(configured, std::vector<bool>{false});
    EXPECT_EQ(dialogs.shown().size(), 3);
}

TEST_F(DriftSetUp, TickedChannelsAndTheReferenceAreActivatedAndTheRangeRecomputedUnlessNothingMoved)
{
    struct Case {
        const char *name;
        PerChannel<int16_t> active;
        std::map<int, bool> ticks;
        bool recomputed;
        QStringList messages;  // after the dialog
    };
    const PerChannel<int16_t> onlyOne{0, 1};
    const Case cases[] = {
        // Channel 0 without a dark is activated: Subtract Saved Dark goes off.
        {"a channel activated", onlyOne, {{0, true}}, true, {kNoDarkReport, kTurnOn}},
        // The reference alone, its own box ticked from an earlier set-up: nothing moves.
        {"the reference alone", onlyOne, {{0, false}}, false, {kTurnOn}},
        // The same with a second channel active: the range is computed anew.
        {"two active", PerChannel<int16_t>{1, 1}, {{0, false}}, true, {kNoDarkReport, kTurnOn}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startThree();
        MainUi().setChecked(ui::SubtractSavedDark1, true);
        global.DarkSaved = {false, true, true};
        global.ChannelActive = c.active;
        global.DisplayStartPixel = {100, 100, 100};
        global.DisplayStopPixel = {200, 200, 200};
        form->boxes()[1]->setChecked(true);
        runCommand([&] { tick(c.ticks); }, c.messages);
        expectAfterDialog(c.messages);
        EXPECT_EQ(global.ChannelActive[0], c.ticks.at(0) || c.active[0] ? 1 : 0);
        EXPECT_EQ(global.ChannelActive[1], 1);
        EXPECT_EQ(global.ChannelActive[2], 0) << "an unticked channel stays as it was";
        EXPECT_EQ(MainUi().checked(ui::SubtractSavedDark1), global.ChannelActive[0] == 0);
        if (c.recomputed) {
            // Pixels 100 .. 200 are 250 .. 300 nm on channel 0 and 325 .. 350 nm on channel 1:
            // 250 .. 350 nm, channel 0's pixels 99 .. 301, channel 1's from its first measured
            // pixel (250 nm lies below it) to 201.
            EXPECT_EQ(global.DisplayStartPixel[0], 99);
            EXPECT_EQ(global.DisplayStopPixel[0], 301);
            EXPECT_EQ(global.DisplayStartPixel[1], 10);
            EXPECT_EQ(global.DisplayStopPixel[1], 201);
        } else {
            EXPECT_EQ(global.DisplayStartPixel[1], 100);
            EXPECT_EQ(global.DisplayStopPixel[1], 200);
        }
        EXPECT_EQ(configured, std::vector<bool>{false});
        TearDown();
        SetUp();
    }
}

TEST_F(DriftSetUp, TwoChannelsOfOneNameAreToldApartByTheirPlace)
{
    startThree(false, "Twin");
    const auto boxes = form->boxes();
    runCommand([&] {
        EXPECT_FALSE(boxes[1]->isEnabled());
        EXPECT_TRUE(boxes[2]->isEnabled()) << "channel 2 is not the reference";
        tick({{2, true}});
    }, {kTurnOn});
    EXPECT_EQ(global.DriftReferenceChannel, 1);
    EXPECT_EQ(global.DriftCorrect, (PerChannel<bool>{true, false, true, false, false, false, false, false}));
}

TEST_F(DriftSetUp, AChannelSharingNoWavelengthWithTheReferenceIsToldAndLeftAlone)
{
    startThree(true);
    const QString told = QStringLiteral("These channels have no wavelength range in common with the reference channel "
                                        "Bench DB and will not be corrected: Bench DC");
    runCommand([&] { tick({{2, true}}); }, {told, kTurnOn});
    expectAfterDialog({told, kTurnOn});
    EXPECT_TRUE(global.DriftCorrect[2]);

    // A saved reference and dark later, the scan corrections pass channel 2 by; channel 0 is
    // corrected as ever.
    for (int ch = 0; ch < 3; ++ch)
        for (int p = 0; p < 2048; ++p) {
            global.ScopeData[ch][p] = 1100;
            global.DarkData[ch][p] = 100;
            global.ReferenceData[ch][p] = 2100;
        }
    global.DriftReferenceSaved = global.DriftDarkSaved = true;
    for (int ch : {0, 2}) {
        global.ScanSmoothed[ch] = true;
        core::SmoothScope(static_cast<uint8_t>(ch));
    }
    EXPECT_TRUE(std::all_of(global.ScopeData[2].begin(), global.ScopeData[2].begin() + 2048,
                            [](double v) { return v == 1100; }))
        << "the far channel";
    EXPECT_DOUBLE_EQ(global.ScopeData[0][400], 100 + 1000 * 2000 / 1000.0) << "inside the common range";
}

// The correction on virtual instruments: the lamp halves after the set-up; the corrected channel
// comes back to its reference level, the others keep what they see.
TEST_F(DriftSetUp, OnVirtualInstrumentsOnlyTheCorrectedChannelsFollowTheReference)
{
    startUp({instrument("VA"), instrument("VB"), instrument("VC")});
    configured.clear();
    runCommand([] {}, {kTurnOn});  // reference channel 1, channel 0 corrected
    ASSERT_TRUE(driftOn());
    dialogs.answer("Reference data").answer("Dark data").answer("Data will be corrected for drift");

    for (int ch = 0; ch < 3; ++ch)
        scan(ch);
    core::refbtnClick();
    for (const char *serial : {"VA", "VB", "VC"})
        virt::SetLightLevel(serial, 0);
    for (int ch = 0; ch < 3; ++ch)
        scan(ch);
    core::darkbtnClick();
    ASSERT_TRUE(global.DriftReferenceSaved && global.DriftDarkSaved);

    for (const char *serial : {"VA", "VB", "VC"})
        virt::SetLightLevel(serial, 0.5);
    // Light above dark of each channel over the pixels it shares with the reference, against its
    // saved reference.
    auto level = [](int ch) {
        double light = 0;
        double reference = 0;
        for (int p = 200; p < 1800; ++p) {
            light += global.ScopeData[ch][p] - global.DarkData[ch][p];
            reference += global.ReferenceData[ch][p] - global.DarkData[ch][p];
        }
        return light / reference;
    };
    for (int ch = 0; ch < 3; ++ch)
        scan(ch);
    for (int ch = 0; ch < 3; ++ch) {
        global.ScanSmoothed[ch] = false;
        core::SmoothScope(static_cast<uint8_t>(ch));
    }
    EXPECT_NEAR(level(0), 1.0, 0.02) << "corrected";
    EXPECT_NEAR(level(1), 0.5, 0.02) << "the reference itself";
    EXPECT_NEAR(level(2), 0.5, 0.02) << "not ticked";
}

} // namespace driftcorrection_test
