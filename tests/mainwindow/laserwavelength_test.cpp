/*
 * Tests the laser wavelength window TLaserWavF. It covers how showing the window resets its state
 * and how its Start/Stop button runs a calibration alongside the main measurement. It also covers
 * how OK, Cancel, closing, leaving the edit and Save Calibration change
 * global.RamanLaserWavelength, channel 0's configured laser wavelength, laserwav.ini and saved
 * spectrum files. Each test gets a fresh form, with the program folder pointed at the working
 * folder so laserwav.ini is written there. showWith is the way in: it sets the wavelength and
 * ticks the menu item before showing.
 */
#include "commands_fixture.h"
#include "core/acquisition/startstop.h"
#include "files/spectrumfile70.h"
#include "mainwindow/tools/TLaserWavF.h"
#include "platform/ioerror.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace laserwavelength_test {

using commandstest::CommandsTest;
using core::global;
using core::MainUi;
using mainwindow::TLaserWavF;

// The question OK asks when a measured wavelength was neither taken over nor saved.
const QString kQuestion = "Calibration has been performed, but not saved. Save laser wavelength?";

class LaserWavelength : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // The trailing '/' lets laserwav.ini land directly in the test's folder.
        global.ProgramDir = dir.path() + '/';
        form = std::make_unique<TLaserWavF>();
    }
    void TearDown() override
    {
        // A calibration start leaves the main measurement running. Stopping it here, before the
        // form is destroyed, keeps the next test from starting in the middle of a measurement.
        if (global.Measuring)
            core::StartStopbuttonClick(false);
        form.reset();
        CommandsTest::TearDown();
    }
    // Whether the calibration's result controls are shown.
    bool resultShown() const
    {
        // isVisibleTo judges against the form, so the result does not depend on whether the form
        // itself is on screen.
        return form->btnSaveCalibration->isVisibleTo(form.get()) && form->lblcal1->isVisibleTo(form.get()) &&
               form->lblcal2->isVisibleTo(form.get()) && form->edtMeasuredWavelength->isVisibleTo(form.get());
    }
    void showWith(double wavelength)
    {
        global.RamanLaserWavelength = wavelength;
        MainUi().setChecked(ui::RamanLaserWavelength1, true);
        form->show();
    }

    std::unique_ptr<TLaserWavF> form;
};

TEST_F(LaserWavelength, ShowStartsFreshAndTheCalibrationStartsMeasuringWhenIdle)
{
    startUp({instrument("RAM1")});
    global.LaserCalRunning = true;
    // LaserCalRunning is set beforehand to show that showing the form clears it. The edit shows
    // two decimals, 532.126 as 532.13, while LaserWavelengthAtShow keeps the full value for
    // Cancel.
    showWith(532.126);
    EXPECT_EQ(form->windowTitle(), "Laser Wavelength");
    EXPECT_EQ(form->edtCurLaserWav->text(), "532.13");
    EXPECT_EQ(form->btnStartStop->text(), "&Start Calibration");
    EXPECT_FALSE(form->btnSaveCalibration->isVisibleTo(form.get()));
    EXPECT_FALSE(form->edtMeasuredWavelength->isVisibleTo(form.get()));
    EXPECT_FALSE(global.LaserCalRunning);
    EXPECT_DOUBLE_EQ(form->LaserWavelengthAtShow, 532.126);

    // Stale text and a stale scan number, which starting a calibration must clear.
    form->edtMeasuredWavelength->setText("old");
    form->LaserCalScanNr = 12;
    form->btnStartStopClick();
    EXPECT_EQ(form->btnStartStop->text(), "&Stop Calibration");
    EXPECT_EQ(form->lblcal1->text(), "Measured Wavelength in scan nr 0 =");
    EXPECT_TRUE(form->edtMeasuredWavelength->text().isEmpty());
    EXPECT_EQ(form->LaserCalScanNr, 0);
    EXPECT_TRUE(form->LaserCalStarted);
    EXPECT_TRUE(global.LaserCalRunning);
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Stop");
    EXPECT_TRUE(resultShown());

    // Stopping the calibration leaves the measurement running; starting it again keeps it so.
    form->btnStartStopClick();
    EXPECT_EQ(form->btnStartStop->text(), "&Start Calibration");
    EXPECT_FALSE(global.LaserCalRunning);
    EXPECT_TRUE(global.Measuring);
    EXPECT_TRUE(resultShown());
    form->btnStartStopClick();
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Stop");
}

TEST_F(LaserWavelength, OkAsksOnlyAboutAnUnsavedMeasuredWavelength)
{
    struct Case {
        const char *what;
        bool started;
        QString measured;
        bool saved;
        int answer;  // mrNone: no question
        double expected;
    };
    // OK asks only when a calibration was started, the measured text is neither empty nor 0, and
    // it was not saved; Yes then takes 532.4. Every other case keeps the edit's 600 without a
    // question.
    const std::vector<Case> cases = {
        {"no calibration", false, "532.4", false, platform::mrNone, 600},
        {"measured, taken over on Yes", true, "532.4", false, platform::mrYes, 532.4},
        {"measured, not taken on No", true, "532.4", false, platform::mrNo, 600},
        {"measured and saved already", true, "532.4", true, platform::mrNone, 600},
        {"nothing measured", true, "", false, platform::mrNone, 600},
        {"a measured 0", true, "0", false, platform::mrNone, 600},
    };
    for (const Case &c : cases) {
        showWith(785);
        form->edtCurLaserWav->setText("600");
        form->LaserCalStarted = c.started;
        form->edtMeasuredWavelength->setText(c.measured);
        form->LaserCalSaved = c.saved;
        dialogs.clear();
        if (c.answer != platform::mrNone)
            dialogs.answer(kQuestion, c.answer);
        form->btnOKClick();
        EXPECT_EQ(dialogs.shown().size(), c.answer != platform::mrNone ? 1 : 0) << c.what;
        EXPECT_DOUBLE_EQ(global.RamanLaserWavelength, c.expected) << c.what;
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].LaserWavelength, static_cast<float>(c.expected)) << c.what;
        EXPECT_FALSE(MainUi().checked(ui::RamanLaserWavelength1));
        EXPECT_FALSE(form->isVisible());
    }
    // The file holds the last OK's 600 in the fixed exponent format, ended by CRLF.
    EXPECT_EQ(kit::ReadFileBytes(dir.file("laserwav.ini")), " 6.00000000000000E+0002\r\n");

    // A file that cannot be written is reported; channel 0 takes the wavelength all the same.
    global.ProgramDir = dir.path() + "/missing/";
    showWith(785);
    form->edtCurLaserWav->setText("610");
    EXPECT_THROW(form->btnOKClick(), platform::EInOutError);
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].LaserWavelength, 610.0f);

    // Save Calibration takes a measured wavelength above 0 only.
    showWith(785);
    // −3 is refused and the wavelength edit keeps 785.00. Then 532.4 is copied as typed and marks
    // the calibration saved.
    form->edtMeasuredWavelength->setText("-3");
    form->btnSaveCalibrationClick();
    EXPECT_EQ(form->edtCurLaserWav->text(), "785.00");
    form->edtMeasuredWavelength->setText("532.4");
    form->btnSaveCalibrationClick();
    EXPECT_EQ(form->edtCurLaserWav->text(), "532.4");
    EXPECT_TRUE(form->LaserCalSaved);
}

TEST_F(LaserWavelength, CancelRestoresTheWavelengthShownEvenAfterTheEditWasLeft)
{
    showWith(785);
    form->edtCurLaserWav->setText("640");
    // Leaving the edit applies its value at once. Unreadable text and 1e39 are refused with a
    // message and leave 640 in place.
    form->edtCurLaserWavExit();
    EXPECT_DOUBLE_EQ(global.RamanLaserWavelength, 640);
    form->edtCurLaserWav->setText("far");
    form->edtCurLaserWavExit();
    form->edtCurLaserWav->setText("1e39");  // beyond channel 0's 4-byte laser wavelength
    form->edtCurLaserWavExit();
    EXPECT_EQ(dialogs.shown(),
              (QStringList{"far is not a valid value (-3.4E+38 to 3.4E+38).", "1e39 is not a valid value (-3.4E+38 to 3.4E+38)."}));
    EXPECT_DOUBLE_EQ(global.RamanLaserWavelength, 640);

    // Cancel returns to the wavelength held at show, 785, and writes no file.
    form->btnCancelClick();
    EXPECT_DOUBLE_EQ(global.RamanLaserWavelength, 785);
    EXPECT_FALSE(MainUi().checked(ui::RamanLaserWavelength1));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(dir.file("laserwav.ini")));

    // Closing the window only unchecks the item.
    showWith(785);
    form->edtCurLaserWav->setText("640");
    form->edtCurLaserWavExit();
    // Unlike Cancel, closing keeps the 640 already applied by leaving the edit.
    form->close();
    EXPECT_FALSE(MainUi().checked(ui::RamanLaserWavelength1));
    EXPECT_FALSE(form->isVisible());
    EXPECT_DOUBLE_EQ(global.RamanLaserWavelength, 640);
}

TEST_F(LaserWavelength, ChannelZeroAndTheSpectrumFilesSavedAfterOkCarryTheWavelength)
{
    startUp({instrument("RAM2")});
    MainUi().setChecked(ui::SuppressSaveCommentsDialog1, true);
    showWith(785);
    // A comma decimal is read as 532.5 and reaches both channel 0 and laserwav.ini.
    form->edtCurLaserWav->setText("532,5");
    form->btnOKClick();
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].LaserWavelength, 532.5f);
    EXPECT_EQ(kit::ReadFileBytes(dir.file("laserwav.ini")), " 5.32500000000000E+0002\r\n");

    // A scan on channel 0, then a save and a read-back, shows the wavelength stored in the file's
    // config and in display 0.
    scan(0);
    const QString file = dir.file("RAMAN0001.ROH");
    files::SaveSpectrumFile(file, 0);
    int16_t channel = -1;
    core::MeasConfig config{};
    ASSERT_TRUE(files::ReadSpectrumFile(0, file, channel, config));
    EXPECT_FLOAT_EQ(config.LaserWavelength, 532.5f);
    EXPECT_DOUBLE_EQ(global.Displays[0].LaserWavelength, 532.5);
}

} // namespace laserwavelength_test
