#include "commands_fixture.h"
#include "core/acquisition/TChannelF.h"
#include "state/uinames.h"

#include <QCheckBox>
#include <map>
#include <QFrame>
#include <QPushButton>

namespace activechannels_test {

using commandstest::CommandsTest;
using core::global;
using core::MainUi;
namespace virt = platform::virt;

class ActiveChannels : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        form = std::make_unique<core::TChannelF>();
        core::hooks.ConfigureChart = [this](bool full) { configured.push_back(full); };
        core::hooks.ShowPeakTracer = [this] { ++peakTracerShown; };
    }
    void TearDown() override
    {
        form.reset();
        CommandsTest::TearDown();
    }

    // Pixel p of channel A at 200 + 0.5 p nm; of channel B at 300 + 0.25 p nm, its first and last
    // ten pixels skipped (302.5 .. 809.25 nm usable).
    void startTwo()
    {
        virt::InstrumentDeclaration a = instrument("AA");
        a.coefficients = {200, 0.5, 0, 0, 0};
        virt::InstrumentDeclaration b = instrument("AB");
        b.coefficients = {300, 0.25, 0, 0, 0};
        ASSERT_TRUE(virt::AddInstrument(a));
        ASSERT_TRUE(virt::AddInstrument(b));
        virt::Eeprom("AB")->StandAloneMeas.StartPixel = 10;
        virt::Eeprom("AB")->StandAloneMeas.StopPixel = 2037;
        startAdded();
        ASSERT_EQ(global.SkipPixelsLeft[1], 10);
        ASSERT_EQ(global.SkipPixelsRight[1], 10);
        configured.clear();
    }

    // Runs the dialog with the boxes set as given (by channel) before OK; then the error dialog
    // with that text, when given.
    void select(const std::map<int, bool> &boxes, const QString &error = {})
    {
        dialogs.then("Active Channels", [this, boxes](const platform::DialogRequest &) {
            for (const auto &[ch, on] : boxes)
                form->boxes()[ch]->setChecked(on);
            form->okbtn->click();
        });
        if (!error.isEmpty())
            dialogs.answer(error);
        core::SelectActiveChannels();
    }

    std::unique_ptr<core::TChannelF> form;
    std::vector<bool> configured;
    int peakTracerShown = 0;
};

TEST_F(ActiveChannels, ShowsABoxPerChannelInUseAndActivatesNoChannelBeyondThem)
{
    startUp({instrument("VA"), instrument("VB"), instrument("VC")});
    virt::ClearCallLog();
    configured.clear();
    global.ChannelActive = {1, 0, 1, 0, 0, 0, 0, 0};
    dialogs.then("Active Channels", [this](const platform::DialogRequest &) {
        const auto boxes = form->boxes();
        for (int k = 0; k < core::MaxChannels; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(boxes[k]->isVisible(), k < 3);
            EXPECT_EQ(boxes[k]->text(), global.ChannelNames[k]);
            EXPECT_EQ(boxes[k]->isChecked(), k == 0 || k == 2);
        }
        EXPECT_EQ(boxes[1]->y() - boxes[0]->y(), 24);
        // (3 - 1) x 24 + 33: the bevel; OK 23 below it; the form 87 below it.
        EXPECT_EQ(form->Bevel1->height(), 81);
        EXPECT_EQ(form->okbtn->y(), 104);
        EXPECT_EQ(form->height(), 168);
        boxes[1]->setChecked(true);
        boxes[5]->setChecked(true);  // hidden: never a channel in use
        form->reject();              // no Cancel: Escape does nothing
        EXPECT_TRUE(form->isVisible());
        form->okbtn->click();
    });
    core::SelectActiveChannels();
    EXPECT_EQ(global.ChannelActive, (core::PerChannel<int16_t>{1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(virt::CallLog().filter("QVX_Activate").size() + virt::CallLog().filter("QVX_Deactivate").size(), 0)
        << "the devices are left as they are";
    EXPECT_EQ(configured, std::vector<bool>{false});
}

TEST_F(ActiveChannels, ANewSelectionFitsTheDisplayedPixelsToTheCommonRange)
{
    startTwo();
    global.ChannelActive = {1, 0, 0, 0, 0, 0, 0, 0};
    global.DisplayStartPixel[0] = 0;     // 200 nm
    global.DisplayStopPixel[0] = 400;    // 400 nm
    global.DisplayStartPixel[1] = 10;    // 302.5 nm
    global.DisplayStopPixel[1] = 2037;   // 809.25 nm
    // A saved graph said to be of a channel beyond the two in use takes no part.
    global.ChannelInSavedGraph[5] = 1;

    // The common range is 200 .. 809.25 nm.
    select({{1, true}});
    // A: 809.25 nm is pixel 1218.5, rounded to the even 1218, plus one.
    EXPECT_EQ(global.DisplayStartPixel[0], 0);
    EXPECT_EQ(global.DisplayStopPixel[0], 1219);
    // B: 200 nm lies below its range; its usable pixels bound it at both ends.
    EXPECT_EQ(global.DisplayStartPixel[1], 10);
    EXPECT_EQ(global.DisplayStopPixel[1], 2037);
    EXPECT_EQ(configured, std::vector<bool>{false});

    // Nothing changed: no new range, but the window is configured all the same.
    global.DisplayStartPixel = {100, 20, 0, 0, 0, 0, 0, 0};
    global.DisplayStopPixel = {300, 500, 0, 0, 0, 0, 0, 0};
    select({});
    EXPECT_EQ(global.DisplayStartPixel[0], 100);
    EXPECT_EQ(global.DisplayStopPixel[0], 300);
    EXPECT_EQ(global.DisplayStartPixel[1], 20);
    EXPECT_EQ(global.DisplayStopPixel[1], 500);
    EXPECT_EQ(configured, (std::vector<bool>{false, false}));
}

TEST_F(ActiveChannels, SubtractSavedDarkIsSwitchedOffWhenADisplayedChannelLacksADark)
{
    startTwo();
    MainUi().setChecked(ui::SubtractSavedDark1, true);
    global.ChannelActive = {1, 0, 0, 0, 0, 0, 0, 0};
    global.DarkSaved = {true, false, false, false, false, false, false, false};

    // No active channel lacks a dark when none is active.
    select({{0, false}});
    EXPECT_TRUE(MainUi().checked(ui::SubtractSavedDark1));
    EXPECT_EQ(global.ChannelActive[0], 0);

    select({{0, true}, {1, true}},
           "Not possible to subtract dark data for all requested channels to be displayed.\n"
           "Dark data has not been saved or loaded before\n"
           "The option Subtract Saved Dark has been disabled. To enable this option again, save dark "
           "data first for all cards currently shown on screen");
    EXPECT_FALSE(MainUi().checked(ui::SubtractSavedDark1));
    EXPECT_EQ(global.ChannelActive[1], 1) << "the new selection stays";
}

TEST_F(ActiveChannels, ThePeakTracerFollowsAndKeepsTheSingleChannelItShowed)
{
    struct Case {
        const char *what;
        bool tracerOn;
        std::array<int16_t, 2> before;
        std::map<int, bool> boxes;
        int shown;
        QString tracerChannel;
    };
    const Case cases[] = {
        {"one channel becomes two", true, {0, 1}, {{0, true}}, 1, "1"},
        {"tracer off", false, {0, 1}, {{0, true}}, 0, "1"},
        {"two channels stay two", true, {1, 1}, {}, 1, "untouched"},
        {"one channel stays one", true, {1, 0}, {}, 1, "untouched"},
    };
    startTwo();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peakTracerShown = 0;
        MainUi().setText(ui::LADForm_rdgChannel, "untouched");
        MainUi().setChecked(ui::PeakTracer1, c.tracerOn);
        global.ChannelActive = {c.before[0], c.before[1], 0, 0, 0, 0, 0, 0};
        select(c.boxes);
        EXPECT_EQ(peakTracerShown, c.shown);
        EXPECT_EQ(MainUi().text(ui::LADForm_rdgChannel), c.tracerChannel);
    }
}

TEST_F(ActiveChannels, ThePeakTracerKeepsItsChannelWhenTheSingleChannelIsOneItDoesNotOffer)
{
    // The tracer's group offers Master, Slave1 and Slave2 only.
    startUp({instrument("VA"), instrument("VB"), instrument("VC"), instrument("VD")});
    MainUi().setChecked(ui::PeakTracer1, true);
    for (const int single : {2, 3}) {
        SCOPED_TRACE(single);
        MainUi().setText(ui::LADForm_rdgChannel, "1");
        global.ChannelActive = {};
        global.ChannelActive[single] = 1;
        select({{0, true}});
        EXPECT_EQ(MainUi().text(ui::LADForm_rdgChannel), single == 2 ? "2" : "1");
    }
}

} // namespace activechannels_test
