/*
 * Tests the wavelength calibration dialog and its menu commands on virtual instruments whose pixel
 * p lies at c0 + c1 p nm. run() queues a step for the dialog that acts on the live form and closes
 * it with the given result, and returns what RunWLForm returns; the tests expect true on OK and
 * false on Cancel. The edits are driven like a user would: key clicks, then a focus-out event,
 * since the form takes an edit's value when focus leaves it. SetUp replaces the hooks
 * RecomputeAllChannels and grresetbtnClick with counters. The tests read each serial's .cfg file
 * back to see what was stored.
 */
#include "commands_fixture.h"
#include "core/device/TWLForm.h"
#include "core/device/wavecalfiles.h"
#include "core/device/wavelengthcalibration.h"
#include "core/device/windowconfig.h"
#include "platform/radiogroup.h"
#include "state/kit/binstream.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace wavelengthcalibration_test {

using commandstest::CommandsTest;
using core::global;
using core::WLStartPixels;
using core::WLStopPixels;
namespace virt = platform::virt;

// The exact prompt text, with its \r line break, by which the restore confirmation is answered.
const QString kRestoreQuestion = "Are you sure you want to Restore the\rOriginal Calibration Coefficients ?";

class WavelengthCalibration : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        form = std::make_unique<core::TWLForm>();
        // The hooks only count their calls, so the tests can check how many recomputations and
        // graphic resets a command asks for.
        core::hooks.RecomputeAllChannels = [this] { ++recomputed; };
        core::hooks.grresetbtnClick = [this] { ++graphicResets; };
    }
    void TearDown() override
    {
        form.reset();
        CommandsTest::TearDown();
    }

    // An instrument whose pixel p lies at c0 + c1 p nm.
    static virt::InstrumentDeclaration linear(const QString &serial, double c0, double c1,
                                       uint8_t detector = core::DetectorSonyILX554, const char *library = "1.9.0.0")
    {
        virt::InstrumentDeclaration s = instrument(serial, detector);
        // Only the first two coefficients are non-zero, so the wavelengths rise linearly from c0
        // in steps of c1.
        s.coefficients = {c0, c1, 0, 0, 0};
        // Kept as a parameter because, with some detector types, the library version decides
        // whether the whole detector is read.
        s.libraryVersion = QString::fromLatin1(library);
        return s;
    }

    // What the user does in an edit: types the text, then leaves the field.
    static void type(QLineEdit *edit, const QString &text)
    {
        // Selects the text first so the key clicks replace it rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void leave(QLineEdit *edit)
    {
        // The same event the edit gets when Tab moves the focus away.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
        QCoreApplication::processEvents();  // the edit is taken once the focus change is through
    }
    static void enter(QLineEdit *edit, const QString &text)
    {
        type(edit, text);
        leave(edit);
    }
    // Clicking the radio button switches the channel whose coefficients and range the edits show.
    void choose(int channel) { form->RadioGroup1->button(channel)->click(); }

    // Opens the dialog; act runs while it is shown; answer closes it.
    bool run(const std::function<void()> &act, int answer = platform::mrOk)
    {
        dialogs.then("Wavelength Calibration", [act](const platform::DialogRequest &) { act(); }, answer);
        return core::RunWLForm();
    }

    static std::array<double, 5> fileCoefficients(const QString &serial)
    {
        kit::BinaryReader reader(global.ProgramDir + serial + ".cfg");
        // The first four doubles of the file are skipped; the five coefficients follow them.
        reader.skip(4 * 8);
        std::array<double, 5> c{};
        for (double &v : c)
            v = reader.readDouble();
        return c;
    }
    static QByteArray fileBytes(const QString &serial)
    {
        QFile f(global.ProgramDir + serial + ".cfg");
        // An empty array when the file cannot be opened, so comparing before and after still
        // works.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void setRange(int ch, uint16_t start, uint16_t stop)
    {
        // Sets the measured range directly, without going through the dialog.
        global.MeasConfigs[ch].StartPixel = start;
        global.MeasConfigs[ch].StopPixel = stop;
    }

    std::unique_ptr<core::TWLForm> form;
    int recomputed = 0;
    int graphicResets = 0;
};

TEST_F(WavelengthCalibration, RangeEditsTakeThePixelsAroundTheTypedWavelengths)
{
    struct Case {
        const char *text;
        int16_t start, stop;
    };
    // Pixel p lies at 200 + 0.5 p nm, 2048 pixels (200 .. 1223.5 nm).
    const Case cases[] = {
        {"249.7", 99, 100},    // between pixels 99 and 100
        {"250.0", 100, 101},   // on pixel 100
        {"200", 0, 1},         // the first pixel
        {"250,5", 101, 102},   // the comma is a decimal separator
        {"1223.5", 2047, 2047},  // the last pixel
        {"150", 2047, 2047},   // below the first pixel: the pixels stay, with a message
        {"1300", 2047, 2047},  // above the last pixel, the same
        {"abc", 2047, 2047},   // no number, the same
    };
    // The pixel for a wavelength is (w − 200) / 0.5. For 249.7, 99.4 gives start 99 and stop 100;
    // for 250.0, exactly 100 gives start 100 and stop 101; 1223.5 gives 2047, and stop stays at
    // 2047, the last pixel. Refused texts keep the 2047 left by the case before them.
    startUp({linear("RA", 200, 0.5)});
    run([&] {
        EXPECT_FALSE(form->RadioGroup1->isVisible()) << "one channel: no channel choice";
        EXPECT_EQ(form->edtStart->text(), "200.0");
        EXPECT_EQ(form->edtStop->text(), "1223.5");
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text);
            enter(form->edtStart, c.text);
            // The same text goes into both edits, so each case checks how start and stop round.
            enter(form->edtStop, c.text);
            EXPECT_EQ(WLStartPixels[0], c.start);
            EXPECT_EQ(WLStopPixels[0], c.stop);
        }
    }, platform::mrCancel);
    // Each refused text is told twice, once for the start edit and once for the stop edit.
    for (const char *typed : {"150", "1300", "abc"})
        EXPECT_EQ(dialogs.shown().count(QString::fromLatin1(typed) + " is not a valid value (200.0 to 1223.5)."), 2);
}

// A coefficient is taken when left only as a float, and only where the wavelengths still rise from
// pixel to pixel (pixel p at 200 + 0.5 p nm, 2048 pixels): else it is told and the one in use stays.
TEST_F(WavelengthCalibration, ACoefficientIsRefusedUnlessTheWavelengthsStillRise)
{
    struct Case {
        QLineEdit *core::TWLForm::*edit;
        int index;
        const char *typed;
        QString told;  // empty: taken
        double kept;
    };
    const QString rising = "is not a valid value (wavelengths rising from pixel to pixel).";
    const QString single = "is not a valid value (-3.4E+38 to 3.4E+38).";
    // The cases run in order in one dialog, so each one starts from what the cases before it left,
    // for example the slope of 0.25 taken just before.
    const Case cases[] = {
        {&core::TWLForm::Edit1, 1, "0", "0 " + rising, 0.5},
        {&core::TWLForm::Edit1, 1, "-0.5", "-0.5 " + rising, 0.5},
        {&core::TWLForm::Edit1, 1, "1e39", "1e39 " + single, 0.5},
        {&core::TWLForm::Edit1, 1, "abc", "abc " + single, 0.5},
        {&core::TWLForm::Edit1, 1, "0,25", {}, 0.25},
        // At 3.4E+38 nm the floats of neighbouring pixels are the same.
        {&core::TWLForm::Edit5, 0, "3.4E38", "3.4E38 " + rising, 200},
        {&core::TWLForm::Edit5, 0, "-5", {}, -5},
        // -0.0003 p^2 turns the wavelengths down beyond pixel 833 (0.5 - 0.0006 p = 0).
        {&core::TWLForm::Edit2, 2, "-0.0003", "-0.0003 " + rising, 0},
    };
    startUp({linear("RA", 200, 0.5)});
    run([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            dialogs.clear();
            // The member pointer picks which coefficient edit the case types into.
            enter(form.get()->*c.edit, c.typed);
            EXPECT_EQ(dialogs.shown(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
            EXPECT_EQ(global.WavelengthCoefs[0][static_cast<std::size_t>(c.index)], c.kept);
        }
    }, platform::mrCancel);
}

// The press on a button moves the focus first: the edit left is taken after the click, so that
// Cancel closes the dialog at once and a refused text tells nothing then.
TEST_F(WavelengthCalibration, CancelPressedFromARefusedEditClosesWithoutItsMessage)
{
    startUp({linear("RA", 200, 0.5)});
    run([&] {
        type(form->edtStart, "abc");
        // A mouse press moves the focus away with this reason, just before its click reaches the
        // button.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(form->edtStart, &out);
        // The click is handled before the posted edit check, and it closes the form.
        form->cancelbtn->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
    }, platform::mrCancel);
    // Once the dialog is closed, the refused text gives no message.
    EXPECT_FALSE(dialogs.shown().contains("abc is not a valid value."));
}

TEST_F(WavelengthCalibration, OkWritesTheActiveChannelsRangesAndFilesAndTakesTheEditBeingTyped)
{
    startUp({linear("OA", 200, 0.5), linear("OB", 300, 0.25)});
    // Channel 1 is inactive; its file and range are saved below to show that OK leaves them
    // untouched.
    global.ChannelActive[1] = 0;
    const QByteArray inactiveFile = fileBytes("OB");
    const core::MeasConfig inactiveRange = global.MeasConfigs[1];
    EXPECT_TRUE(run([&] {
        ASSERT_EQ(form->RadioGroup1->count(), 2);
        EXPECT_TRUE(form->RadioGroup1->isVisible());
        EXPECT_EQ(form->RadioGroup1->item(1), global.ChannelNames[1]);
        EXPECT_EQ(form->RadioGroup1->itemIndex(), 0);
        // The intercept is shown with three decimals, the slope with six, and the higher terms in
        // exponent form with six significant digits.
        EXPECT_EQ(form->Edit5->text(), "200.000");
        EXPECT_EQ(form->Edit1->text(), "0.500000");
        EXPECT_EQ(form->Edit2->text(), "0.00000E+00");
        choose(1);
        EXPECT_EQ(form->Edit5->text(), "300.000");
        // Taken into channel 1's coefficients at once, though that channel is inactive.
        enter(form->Edit5, "305.5");
        choose(0);
        enter(form->Edit3, "1.5e-9");
        // Start 300 nm gives (300 − 200) / 0.5 = pixel 200; stop 700 nm gives pixel 1000, stored
        // as 1001 because a stop lands one pixel above its wavelength.
        enter(form->edtStart, "300");   // pixel 200
        enter(form->edtStop, "700");    // pixel 1000
        // Enter takes the edit and closes nothing.
        type(form->Edit5, "201.5");
        // Return takes the typed value at once while the dialog stays open.
        QTest::keyClick(form->Edit5, Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(global.WavelengthCoefs[0][0], 201.5);
        // Still typing when OK is pressed: the edit is taken before OK.
        type(form->Edit5, "201.25");
        // The focus leaves the edit when OK is pressed, so 201.25 is taken before the file is
        // written.
        form->okbtn->click();
        EXPECT_FALSE(form->isVisible());
    }));
    EXPECT_EQ(global.MeasConfigs[0].StartPixel, 200);
    EXPECT_EQ(global.MeasConfigs[0].StopPixel, 1001);
    EXPECT_EQ(global.DisplayStartPixel[0], 200);
    EXPECT_EQ(global.DisplayStopPixel[0], 1001);
    EXPECT_EQ(fileCoefficients("OA"), (std::array<double, 5>{201.25, 0.5, 0, 1.5e-9, 0}));
    // The inactive channel keeps its typed intercept in use but has nothing written.
    EXPECT_EQ(global.WavelengthCoefs[1][0], 305.5);
    EXPECT_EQ(fileBytes("OB"), inactiveFile);
    // The whole range struct of the inactive channel must be unchanged, byte for byte.
    EXPECT_EQ(std::memcmp(&global.MeasConfigs[1], &inactiveRange, sizeof inactiveRange), 0);
}

TEST_F(WavelengthCalibration, CancelWritesNothingAndRestoresTheCoefficientsItOpenedWith)
{
    startUp({linear("CA", 200, 0.5)});
    // The range is set before opening so the test can show that Cancel restores it.
    setRange(0, 100, 1000);
    const QByteArray stored = fileBytes("CA");
    EXPECT_FALSE(run([&] {
        enter(form->Edit5, "210");
        enter(form->Edit1, "0.6");
        enter(form->edtStop, "300");
        // The coefficients change as soon as an edit is left, so Cancel must undo them.
        EXPECT_EQ(global.WavelengthCoefs[0][0], 210.0) << "edits act at once";
    }, platform::mrCancel));
    EXPECT_EQ(global.WavelengthCoefs[0], (std::array<double, 5>{200, 0.5, 0, 0, 0}));
    EXPECT_EQ(fileBytes("CA"), stored);
    EXPECT_EQ(global.MeasConfigs[0].StopPixel, 1000);

    // Leaving a field without typing keeps the value behind its rounded text.
    global.WavelengthCoefs[0][1] = 0.4512345678;
    // Saved and the window reconfigured so the dialog opens with a slope that has more digits than
    // the edit shows.
    core::SaveWavelengthCalibration(0);
    core::ConfigureMainWindow(false);
    // A range of one pixel step, to check that leaving the range edits without typing also keeps
    // it.
    setRange(0, 100, 101);
    EXPECT_TRUE(run([&] {
        EXPECT_EQ(form->Edit5->text(), "200.000");
        // 0.4512345678 shown with six decimals is 0.451235; leaving the edit must not put that
        // rounded text back into the coefficient.
        EXPECT_EQ(form->Edit1->text(), "0.451235");
        for (QLineEdit *e : {form->Edit1, form->Edit5, form->edtStart, form->edtStop})
            leave(e);
        form->okbtn->click();
    }));
    EXPECT_EQ(fileCoefficients("CA")[1], 0.4512345678);
    EXPECT_EQ(global.MeasConfigs[0].StartPixel, 100);
    EXPECT_EQ(global.MeasConfigs[0].StopPixel, 101);
}

TEST_F(WavelengthCalibration, OkIsRefusedWhileAnActiveChannelStartsAboveItsStop)
{
    startUp({linear("SA", 200, 0.5), linear("SB", 200, 0.5)});
    global.ChannelActive[0] = 0;
    run([&] {
        choose(1);
        // On channel 1, 700 nm gives start pixel 1000 and 300 nm gives stop pixel about 200, so
        // the start lies above the stop.
        enter(form->edtStart, "700");
        enter(form->edtStop, "300");
        form->okbtn->click();
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open";
        // The message gives the stop text and the start wavelength it must lie above.
        EXPECT_EQ(dialogs.shown().last(), "300 is not a valid value (above 700.00).");
        // The inactive channel's range is not taken and refuses nothing.
        choose(0);
        enter(form->edtStart, "700");
        enter(form->edtStop, "300");
        choose(1);
        // 800 nm is pixel 1200, stored as 1201 with the start at 1000.
        enter(form->edtStop, "800");
        form->okbtn->click();
        EXPECT_FALSE(form->isVisible());
    });
    EXPECT_EQ(global.MeasConfigs[1].StartPixel, 1000);
    EXPECT_EQ(global.MeasConfigs[1].StopPixel, 1201);
}

TEST_F(WavelengthCalibration, ChannelsThatSubtractDarkPixelsAlwaysReadTheirWholeDetector)
{
    struct Case {
        const char *what;
        uint8_t detector;
        const char *library;
        bool whole;
    };
    // With range 100 to 1000, a channel with its range shown gives 200 + 0.5 × 100 = 250.0 and 200
    // + 0.5 × 1000 = 700.0. A channel that reads the whole detector shows 200.0 to 1223.5, its
    // edits are read-only, and OK stores 0 to 2047.
    const Case cases[] = {
        {"type 3", core::DetectorSonyILX554, "1.9.0.0", false},
        {"type 1 with dynamic dark", core::DetectorHam8378, "1.9.0.0", true},
        {"type 1 without dynamic dark", core::DetectorHam8378, "1.5.0.0", false},
        {"type 9", core::DetectorHamS9840, "1.9.0.0", false},
        {"type 4 with dynamic dark", core::DetectorHam92xx, "1.7.0.0", true},
    };
    std::vector<virt::InstrumentDeclaration> declarations;
    for (const Case &c : cases)
        declarations.push_back(linear(QStringLiteral("D%1").arg(declarations.size()), 200, 0.5, c.detector, c.library));
    startUp(declarations);
    for (int ch = 0; ch < 5; ++ch)
        setRange(ch, 100, 1000);
    run([&] {
        // The channels are chosen from the last to the first, so every click changes the channel
        // shown by the dialog, which opens on channel 0.
        for (int ch = 4; ch >= 0; --ch) {
            const Case &c = cases[ch];
            SCOPED_TRACE(c.what);
            choose(ch);
            EXPECT_EQ(form->edtStart->isReadOnly(), c.whole);
            EXPECT_EQ(form->edtStop->isReadOnly(), c.whole);
            EXPECT_EQ(form->edtStart->text(), c.whole ? "200.0" : "250.0");
            EXPECT_EQ(form->edtStop->text(), c.whole ? "1223.5" : "700.0");
        }
        form->okbtn->click();
    });
    for (int ch = 0; ch < 5; ++ch) {
        SCOPED_TRACE(cases[ch].what);
        const bool whole = cases[ch].whole;
        EXPECT_EQ(global.MeasConfigs[ch].StartPixel, whole ? 0 : 100);
        EXPECT_EQ(global.MeasConfigs[ch].StopPixel, whole ? 2047 : 1000);
        EXPECT_EQ(global.DisplayStopPixel[ch], whole ? 2047 : 1000);
    }
}

TEST_F(WavelengthCalibration, StopLimitCutsAtTheFirstPixelAboveTheDetectorsCap)
{
    struct Case {
        const char *what;
        virt::InstrumentDeclaration declared;
        int16_t stop;
    };
    // c0 126.5: the last pixel lies at 1150 nm and pixel 1947 at 1100 nm; c0 200: the last at
    // 1223.5 nm and pixel 1940 at 1170 nm.
    const Case cases[] = {
        {"type 1: 1100 nm", linear("L1", 126.5, 0.5, core::DetectorHam8378, "1.5.0.0"), 1948},
        {"type 9: 1170 nm", linear("L9", 200, 0.5, core::DetectorHamS9840), 1941},
        {"type 4: no cap", linear("L4", 200, 0.5, core::DetectorHam92xx, "1.5.0.0"), 2047},
        {"type 1 with dynamic dark: whole detector", linear("LD", 126.5, 0.5, core::DetectorHam8378, "1.9.0.0"), 2047},
        {"below the cap", linear("LB", 200, 0.25, core::DetectorHam8378, "1.5.0.0"), 2047},
    };
    // Stop is the first pixel above the cap. With c0 126.5 and slope 0.5, pixel 1947 lies at
    // exactly 1100 nm, so the stop is 1948. With c0 200, pixel 1940 lies at 1170 nm, so it is
    // 1941. A slope of 0.25 ends at 200 + 0.25 × 2047 = 711.75 nm, below 1100, so the last pixel
    // stays.
    std::vector<virt::InstrumentDeclaration> declarations;
    for (const Case &c : cases)
        declarations.push_back(c.declared);
    startUp(declarations);
    for (int ch = 0; ch < 5; ++ch)
        setRange(ch, 100, 1000);
    core::LimitWLStopPixels();
    for (int ch = 0; ch < 5; ++ch) {
        SCOPED_TRACE(cases[ch].what);
        // The start of every channel is reset to pixel 0 as well.
        EXPECT_EQ(WLStartPixels[ch], 0);
        EXPECT_EQ(global.MeasConfigs[ch].StartPixel, 0);
        EXPECT_EQ(WLStopPixels[ch], cases[ch].stop);
        EXPECT_EQ(global.MeasConfigs[ch].StopPixel, cases[ch].stop);
    }
    // One recomputation for all the channels together, not one per channel.
    EXPECT_EQ(recomputed, 1);
}

TEST_F(WavelengthCalibration, RestoreFactorySettingsResetsTheRangesOnlyWhenConfirmed)
{
    startUp({linear("FA", 200, 0.5)});
    global.WavelengthCoefs[0][0] = 210;
    core::SaveWavelengthCalibration(0);
    core::ConfigureMainWindow(false);
    setRange(0, 100, 1000);

    run([&] {
        EXPECT_TRUE(form->btnRestore->isVisible());
        // Refusing the confirmation must change nothing and call neither hook.
        dialogs.answer(kRestoreQuestion, platform::mrCancel);
        form->btnRestore->click();
        EXPECT_EQ(global.WavelengthCoefs[0][0], 210.0);
        EXPECT_EQ(global.MeasConfigs[0].StartPixel, 100);
        EXPECT_EQ(global.MeasConfigs[0].StopPixel, 1000);
        EXPECT_EQ(WLStopPixels[0], 1000);
        EXPECT_EQ(recomputed + graphicResets, 0);

        // Confirming restores the coefficients of the declaration and writes them to the file. The
        // dialog's fields are refreshed, and each hook is called once.
        dialogs.answer(kRestoreQuestion, platform::mrOk);
        form->btnRestore->click();
        EXPECT_EQ(global.WavelengthCoefs[0][0], 200.0);
        EXPECT_EQ(fileCoefficients("FA")[0], 200.0);
        EXPECT_EQ(form->Edit5->text(), "200.000");
        EXPECT_EQ(form->edtStart->text(), "200.0");
        EXPECT_EQ(form->edtStop->text(), "1100.5");
        // 1801 is the first pixel above 1100 nm: 200 + 0.5 × 1801 = 1100.5.
        EXPECT_EQ(global.MeasConfigs[0].StopPixel, 1801);
        EXPECT_EQ(recomputed, 1);
        EXPECT_EQ(graphicResets, 1);
    }, platform::mrCancel);
    // The restore is done: Cancel keeps the factory polynomial.
    EXPECT_EQ(global.WavelengthCoefs[0][0], 200.0);
    // Cancel afterwards does not bring back the range from before the restore either.
    EXPECT_EQ(global.MeasConfigs[0].StopPixel, 1801);
}

TEST_F(WavelengthCalibration, RestoreOriginalCalibrationTakesTheActiveDevicesFactoryPolynomial)
{
    startUp({linear("GA", 200, 0.5), linear("GB", 300, 0.5)});
    // Channel 1 is inactive, and its coefficient in memory is also changed to show that it is
    // reloaded from its file.
    global.ChannelActive[1] = 0;
    global.WavelengthCoefs[0][0] = 210;
    global.WavelengthCoefs[1][0] = 310;
    dialogs.answer(kRestoreQuestion, platform::mrOk);
    EXPECT_TRUE(core::RestoreOriginalCalibration1Click());
    EXPECT_EQ(fileCoefficients("GA")[0], 200.0);
    // The wavelength of pixel 0 is recomputed from the restored intercept.
    EXPECT_EQ(global.WavelengthData[0][0], 200.0) << "the window is reconfigured";
    EXPECT_EQ(global.WavelengthCoefs[1][0], 300.0) << "every channel is reloaded from its file";
    EXPECT_EQ(graphicResets, 1);
    // The confirmation is a Confirmation box offering OK and Cancel.
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Confirmation);
    EXPECT_EQ(dialogs.requests().back().buttons, platform::mbOK | platform::mbCancel);
}

TEST_F(WavelengthCalibration, SimulationShowsTheCoefficientsOfSimulationCfgWithoutRanges)
{
    // With no instrument, start-up enters simulation mode; the dialog then shows eight channels
    // with no ranges and no restore button.
    StartUp();  // no instrument: simulation
    ASSERT_TRUE(global.SimulationMode);
    struct Case {
        const char *what;
        bool file;
        std::array<QString, 5> texts;  // Edit5, Edit1 .. Edit4
    };
    const Case cases[] = {
        {"without simulation.cfg", false, {"100.000", "0.500000", "0.00000E+00", "0.00000E+00", "0.00000E+00"}},
        {"with simulation.cfg", true, {"300.000", "0.250000", "-1.23457E-05", "2.50000E-09", "-7.50000E-13"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) {
            kit::BinaryWriter w;
            // For each channel the file holds four doubles, then the five coefficients the dialog
            // shows. −1.234567e-5 appears rounded to six significant digits, as −1.23457E-05.
            for (int ch = 0; ch < core::MaxChannels; ++ch)
                for (double v : {1.0, 2.0, 3.0, 4.0, 300.0, 0.25, -1.234567e-5, 2.5e-9, -7.5e-13})
                    w.writeDouble(v);
            w.commit(global.ProgramDir + "simulation.cfg");
        }
        EXPECT_TRUE(run([&] {
            EXPECT_EQ(form->RadioGroup1->count(), 8);
            // The intercept edit comes first, matching the order of the expected texts.
            const std::array<QLineEdit *, 5> edits{form->Edit5, form->Edit1, form->Edit2, form->Edit3, form->Edit4};
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(edits[i]->text(), c.texts[i]) << i;
            EXPECT_FALSE(form->edtStart->isVisible());
            EXPECT_FALSE(form->edtStop->isVisible());
            for (QLabel *l : form->RangeLabels)
                EXPECT_FALSE(l->isVisible());
            EXPECT_FALSE(form->btnRestore->isVisible());
            form->okbtn->click();
        }));
        // After OK the only .cfg is the simulation.cfg written here, or none at all.
        EXPECT_TRUE(QDir(global.ProgramDir).entryList({"*.cfg"}).size() == (c.file ? 1 : 0)) << "nothing written";
    }
    dialogs.answer(kRestoreQuestion, platform::mrOk);
    // Returns false and does no graphic reset, since in simulation there is no declared polynomial
    // to restore.
    EXPECT_FALSE(core::RestoreOriginalCalibration1Click()) << "no factory polynomial in simulation";
    EXPECT_EQ(graphicResets, 0);
}

TEST_F(WavelengthCalibration, StoreCalibrationWritesTheWorkingPolynomialIntoEachActiveDevice)
{
    startUp({linear("EA", 200, 0.5), linear("EB", 300, 0.5), linear("EC", 400, 0.5)});
    global.ChannelActive[1] = 0;
    // Channel 2 is active, but its configuration counts as never read, so it must not be written
    // either.
    global.DeviceConfigRead[2] = false;  // never read: never written
    for (int ch = 0; ch < 3; ++ch)
        global.WavelengthCoefs[ch] = {201.25 + ch, 0.5, -1.0e-5, 2.0e-9, 0};
    virt::ClearCallLog();

    // While measuring, the command only shows the message queued here, and writes nothing.
    global.Measuring = true;
    dialogs.answer("If the spectrometer is scanning, it is not possible to write to eeprom\r"
                   "Click the red Stop button, then try this option again");
    core::StoreCalibrationinEEPROM1Click();
    global.Measuring = false;
    global.DeviceListChanged = true;
    // While the device list is marked as changed, the command writes nothing either.
    core::StoreCalibrationinEEPROM1Click();
    EXPECT_TRUE(calls("QVX_SetParameter").isEmpty());

    global.DeviceListChanged = false;
    core::StoreCalibrationinEEPROM1Click();
    // Only EA is written: EB is inactive and EC was never read.
    EXPECT_EQ(calls("QVX_SetParameter"), QStringList{QStringLiteral("QVX_SetParameter(%1)").arg(virt::Handle("EA"))});
    const float expected[5] = {201.25f, 0.5f, -1.0e-5f, 2.0e-9f, 0.0f};
    // The five coefficients are stored as floats and must match the float conversions of the
    // doubles exactly.
    EXPECT_EQ(std::memcmp(virt::Eeprom("EA")->WavelengthFit, expected, sizeof expected), 0);
    // The skipped devices keep the intercepts they were declared with.
    EXPECT_EQ(virt::Eeprom("EB")->WavelengthFit[0], 300.0f);
    EXPECT_EQ(virt::Eeprom("EC")->WavelengthFit[0], 400.0f);
}

} // namespace wavelengthcalibration_test
