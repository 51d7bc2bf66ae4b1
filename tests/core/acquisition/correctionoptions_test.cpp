/*
 * Drives the correction-option menu handlers against virtual instruments set up through the
 * commands fixture, with dialog answers queued before each click. Each test sets the global
 * channel and measurement state, calls a handler, then checks the menu mark, the dialogs that were
 * requested and the per-channel settings. Where a setting must reach the device, a pair of
 * StartStopbuttonClick(true) calls starts a measurement, so the virtual device records its
 * prepared configuration, and then stops it again. The scripted answers are keyed by message text
 * or caption, so those strings must match the handlers' wording exactly.
 */
#include "commands_fixture.h"
#include "core/acquisition/TsatdetectF.h"
#include "core/acquisition/correctionoptions.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "platform/radiogroup.h"
#include "state/uinames.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cstring>

namespace correctionoptions_test {

using commandstest::CommandsTest;
using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Both texts must equal the handlers' messages word for word, because the queued answers are
// matched against them.
const QString kSaveNewDark = "Do not forget to save new dark and reference spectra";
const QString kDisableDynamicDark = "Keeping the correction ON results in more stable data. Are you sure you want "
                                    "to disable the correct for dynamic dark algorithm?";

class CorrectionOptions : public CommandsTest {
protected:
    // Like instrument(), but with a chosen library version; in the first test, the library
    // together with the detector decides whether a channel supports dynamic dark.
    static virt::InstrumentDeclaration withLibrary(const QString &serial, uint8_t detector, const char *library)
    {
        virt::InstrumentDeclaration s = instrument(serial, detector);
        s.libraryVersion = QString::fromLatin1(library);
        return s;
    }
};

TEST_F(CorrectionOptions, DynamicDarkReachesTheActiveChannelsThatSupportItWithTheNextPrepare)
{
    // DA supports dynamic dark by its detector, DB does not (library 1.5), DC would but is off.
    startUp({withLibrary("DA", core::DetectorSonyILX554, "1.5.0.0"), withLibrary("DB", core::DetectorHam8378, "1.5.0.0"),
             withLibrary("DC", core::DetectorHam8378, "1.9.0.0")});
    // DC is switched off, so the handler must pass it over even though its library would support
    // the feature.
    global.ChannelActive[2] = 0;
    // The item starts unchecked, so the first click turns the correction on. Every config starts
    // at DynamicDark 0 and ForgetPercentage 50, so any change shows which channels were touched.
    MainUi().setChecked(ui::CorrectforDynamicDark1, false);
    for (core::MeasConfig &m : global.MeasConfigs) {
        m.DynamicDark = 0;
        m.ForgetPercentage = 50;
    }

    // Switching on raises only the information reminder, answered here with its default OK.
    dialogs.answer(kSaveNewDark);
    core::CorrectforDynamicDark1Click();
    EXPECT_TRUE(MainUi().checked(ui::CorrectforDynamicDark1));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Information);
    EXPECT_EQ(dialogs.requests()[0].buttons, platform::mbOK);
    // Only DA, which is active and supported, gets DynamicDark 1 with its forget percentage raised
    // to 100. DB (unsupported) and DC (inactive) keep 0 and 50.
    const int on[3][2] = {{1, 100}, {0, 50}, {0, 50}};  // DynamicDark, ForgetPercentage
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(global.MeasConfigs[ch].DynamicDark, on[ch][0]) << ch;
        EXPECT_EQ(global.MeasConfigs[ch].ForgetPercentage, on[ch][1]) << ch;
    }

    // The first click starts a measurement, which prepares each device from its MeasConfig. The
    // second stops it, so later starts begin afresh.
    core::StartStopbuttonClick(true);
    ASSERT_NE(virt::PreparedConfig("DA"), nullptr);
    EXPECT_EQ(virt::PreparedConfig("DA")->DynamicDark, 1);
    EXPECT_EQ(virt::PreparedConfig("DB")->DynamicDark, 0);
    core::StartStopbuttonClick(true);

    // No keeps the correction; Yes switches every active channel off, supported or not.
    global.MeasConfigs[1].DynamicDark = 1;
    // DB and DC are forced on so the Yes branch can show that it clears every active channel,
    // supported or not, while inactive DC keeps its 1.
    global.MeasConfigs[2].DynamicDark = 1;
    dialogs.clear();
    // Answering No to the warning leaves the mark and the settings unchanged, and the save-dark
    // reminder does not follow.
    dialogs.answer(kDisableDynamicDark, platform::mrNo);
    core::CorrectforDynamicDark1Click();
    EXPECT_TRUE(MainUi().checked(ui::CorrectforDynamicDark1));
    EXPECT_EQ(global.MeasConfigs[0].DynamicDark, 1);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Warning);
    EXPECT_EQ(dialogs.requests()[0].buttons, platform::mbYes | platform::mbNo);

    // Yes is followed by the same save-dark reminder, so both answers are queued in one chain.
    dialogs.answer(kDisableDynamicDark, platform::mrYes).answer(kSaveNewDark);
    core::CorrectforDynamicDark1Click();
    EXPECT_FALSE(MainUi().checked(ui::CorrectforDynamicDark1));
    // Switching off clears DynamicDark only and never touches ForgetPercentage, so DA keeps the
    // 100 it got on the way in.
    const int off[3][2] = {{0, 100}, {0, 50}, {1, 50}};
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(global.MeasConfigs[ch].DynamicDark, off[ch][0]) << ch;
        EXPECT_EQ(global.MeasConfigs[ch].ForgetPercentage, off[ch][1]) << ch;
    }
    core::StartStopbuttonClick(true);
    EXPECT_EQ(virt::PreparedConfig("DA")->DynamicDark, 0);
    core::StartStopbuttonClick(true);
}

TEST_F(CorrectionOptions, SubtractSavedDarkNeedsADarkForEveryActiveChannel)
{
    struct Case {
        const char *what;
        bool checked;
        std::array<int16_t, 3> active;
        std::array<bool, 3> dark;
        bool error;
        bool checkedAfter;
    };
    // A checked item is unchecked without looking at any dark. An unchecked one turns on only when
    // each active channel has DarkSaved; the dark of an inactive channel does not count (case two,
    // channel 1). With no active channel nothing is missing, so it turns on.
    const Case cases[] = {
        {"checked: switched off at once", true, {1, 1, 1}, {false, false, false}, false, false},
        {"every active channel has a dark", false, {1, 0, 1}, {true, false, true}, false, true},
        {"an active channel lacks one", false, {1, 1, 0}, {true, false, true}, true, false},
        {"no active channel", false, {0, 0, 0}, {false, false, false}, false, true},
    };
    startUp({instrument("SA"), instrument("SB"), instrument("SC")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        MainUi().setChecked(ui::SubtractSavedDark1, c.checked);
        for (int ch = 0; ch < 3; ++ch) {
            global.ChannelActive[ch] = c.active[ch];
            global.DarkSaved[ch] = c.dark[ch];
        }
        // The message is queued only for the failing case, so a message in any other case shows up
        // in the shown count instead of passing.
        if (c.error)
            dialogs.answer("Not possible to subtract dark data for all currently active channels\n"
                           "Dark data has not been saved or loaded before\n"
                           "The option Subtract Saved Dark has not been enabled. To enable this option, save dark "
                           "data first for all cards currently shown on screen");
        core::btnSubtractDarkClick();
        EXPECT_EQ(MainUi().checked(ui::SubtractSavedDark1), c.checkedAfter);
        EXPECT_EQ(dialogs.shown().size(), c.error ? 1 : 0);
    }
}

TEST_F(CorrectionOptions, SaturationDialogOffersCorrectionOnlyWithATypeThreeDetector)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> detectors;
        int offered;              // items of the radio group
        int shown;                // item selected as the dialog opens
        std::vector<uint8_t> set; // SaturationDetection per channel after OK
    };
    const Case cases[] = {
        {"no type 3: setting 2 becomes 1", {core::DetectorTCD1304, core::DetectorHam8378}, 2, 1, {1, 1}},
        {"type 3 beside another type", {core::DetectorSonyILX554, core::DetectorTCD1304}, 3, 2, {2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh program state and a fresh form, because a form that has
        // dropped its third radio item keeps it dropped (see the next test).
        testsupport::ResetProgramState();
        mainwindow::InitMainUi();
        core::TsatdetectF form;
        std::vector<virt::InstrumentDeclaration> declarations;
        for (std::size_t i = 0; i < c.detectors.size(); ++i)
            declarations.push_back(instrument(QStringLiteral("T%1").arg(i), c.detectors[i]));
        startUp(declarations);
        // This starts at setting 2 with every log option on, so the dialog has to lower the
        // setting when no type-3 detector (DetectorSonyILX554 here) is present, and OK has to
        // clear the options.
        global.SaturationSetting = 2;
        global.SatShowInGraph = global.SatLogToScreen = global.SatLogToFile = true;
        global.SatDisplayBits = 7;
        std::vector<bool> logShown;
        // Records every call of the log hook; OK must hide the log exactly once.
        core::hooks.ShowSaturationLog = [&](bool show) { logShown.push_back(show); };

        // Runs while the dialog is open and checks the layout it was given: the number of items,
        // the preselected item, the status-bar note, the hidden extras, and the buttons moved up
        // to 150 on a form shortened to 240.
        dialogs.then("Saturation Detection", [&](const platform::DialogRequest &r) {
            EXPECT_EQ(r.form, &form);
            EXPECT_EQ(form.rdgSaturationDetection->count(), c.offered);
            EXPECT_EQ(form.rdgSaturationDetection->itemIndex(), c.shown);
            EXPECT_EQ(form.Label2->text(),
                      "\"saturated\" appears in the Quintelle main window statusbar for that channel.");
            for (QWidget *hidden : std::initializer_list<QWidget *>{form.Label3, form.chkSatGraph, form.chkLogScreen,
                                                                    form.chkLogFile})
                EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
            EXPECT_EQ(form.Okbtn->y(), 150);
            EXPECT_EQ(form.Cancelbtn->y(), 150);
            EXPECT_EQ(form.height(), 240);
        });
        core::CheckonOverexposure1Click();
        // After OK, the global setting is the chosen item. A type-3 channel takes 2, while every
        // other channel is capped at 1, as in the {2, 1} case.
        EXPECT_EQ(global.SaturationSetting, c.shown);
        for (std::size_t ch = 0; ch < c.set.size(); ++ch)
            EXPECT_EQ(global.MeasConfigs[ch].SaturationDetection, c.set[ch]) << ch;
        EXPECT_FALSE(global.SatShowInGraph || global.SatLogToScreen || global.SatLogToFile);
        EXPECT_EQ(global.SatDisplayBits, 0);
        EXPECT_EQ(logShown, std::vector<bool>{false});
        core::StartStopbuttonClick(true);
        EXPECT_EQ(virt::PreparedConfig("T0")->SaturationDetection, c.set[0]);
        EXPECT_EQ(virt::PreparedConfig("T1")->SaturationDetection, c.set[1]);
        core::StartStopbuttonClick(true);
    }
}

TEST_F(CorrectionOptions, SaturationDialogCancelChangesNoChannelAndTheRemovedItemStaysAway)
{
    core::TsatdetectF form;
    startUp({instrument("UA", core::DetectorTCD1304)});
    global.SaturationSetting = 0;
    global.MeasConfigs[0].SaturationDetection = 0;
    global.SatDisplayBits = 1;
    // Item 1 is picked and the dialog is cancelled, so the setting, the channel config and the
    // display bits must all stay as they were.
    dialogs.then("Saturation Detection", [&](const platform::DialogRequest &) {
        form.rdgSaturationDetection->setItemIndex(1);
    }, platform::mrCancel);
    core::CheckonOverexposure1Click();
    EXPECT_EQ(global.SaturationSetting, 0);
    EXPECT_EQ(global.MeasConfigs[0].SaturationDetection, 0);
    EXPECT_EQ(global.SatDisplayBits, 1);

    // A type-3 detector appearing later does not bring the third item back.
    global.DeviceConfigs[0].DetectorType = core::DetectorSonyILX554;
    // The same form dropped its third item when it first opened. It still offers two items now
    // that a type-3 detector exists, and OK with item 1 saves 1.
    dialogs.then("Saturation Detection", [&](const platform::DialogRequest &) {
        EXPECT_EQ(form.rdgSaturationDetection->count(), 2);
        form.rdgSaturationDetection->setItemIndex(1);
    });
    core::CheckonOverexposure1Click();
    EXPECT_EQ(global.SaturationSetting, 1);
    EXPECT_EQ(global.MeasConfigs[0].SaturationDetection, 1);
}

TEST_F(CorrectionOptions, NonLinearitySwitchSetsEveryDeviceWithAPolynomialToTheItemsState)
{
    // NA and NB carry a polynomial (enabled and not), NC none but an enabled byte.
    for (const char *serial : {"NA", "NB", "NC"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    // NC's zero first fit coefficient leaves it without a polynomial, so the switch never rewrites
    // its enabled byte.
    virt::Eeprom("NA")->NonLinEnable = 1;
    virt::Eeprom("NB")->NonLinEnable = 0;
    virt::Eeprom("NC")->NonLinEnable = 1;
    virt::Eeprom("NC")->NonLinFit[0] = 0.0;
    startAdded();
    ASSERT_TRUE(MainUi().checked(ui::UseNonLinearityCorrection1));
    ASSERT_TRUE(global.NonLinearityCorrectionOn);

    // Each click toggles the item. NA and NB take the new state in their bytes, while NC's byte
    // stays 1 throughout.
    const struct {
        bool on;
        std::array<uint8_t, 3> bytes;
    } steps[] = {{false, {0, 0, 1}}, {true, {1, 1, 1}}, {false, {0, 0, 1}}};
    for (const auto &step : steps) {
        core::UseNonLinearityCorrection1Click();
        EXPECT_EQ(MainUi().checked(ui::UseNonLinearityCorrection1), step.on);
        EXPECT_EQ(global.NonLinearityCorrectionOn, step.on);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(global.DeviceConfigs[ch].NonLinEnable, step.bytes[ch]) << ch;
    }
    // The next window configuration reads the bytes: the correction stays off.
    core::ConfigureMainWindow(false);
    EXPECT_FALSE(MainUi().checked(ui::UseNonLinearityCorrection1));
    EXPECT_FALSE(global.NonLinearityCorrectionOn);

    // The temperature switch changes its mark and nothing else.
    MainUi().setVisible(ui::EnableTemperatureCorrection1, true);
    // A full copy of the state, so the test can show that the temperature switch leaves every
    // MeasConfig byte-for-byte equal.
    const core::Global before = global;
    for (const bool expected : {true, false}) {
        core::EnableTemperatureCorrection1Click();
        EXPECT_EQ(MainUi().checked(ui::EnableTemperatureCorrection1), expected);
    }
    EXPECT_EQ(std::memcmp(&before.MeasConfigs, &global.MeasConfigs, sizeof before.MeasConfigs), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace correctionoptions_test
