// The whole program with three instruments: a form of one row (or line, or list item) per
// instrument held open while one is unplugged gives each row to the instrument it was filled for,
// and what is kept of an instrument by its channel number (the integral ranges) follows it to its
// channel.
#include "colour/Tcooform.h"
#include "colour/colourapplication.h"
#include "core/acquisition/TChannelF.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmMerge.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/TWLForm.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "core/settings/appsettings.h"
#include "core/settings/displaysettings.h"
#include "history/THisFuncForm.h"
#include "history/TOxForm.h"
#include "history/Tcalibrationform.h"
#include "history/chemometry.h"
#include "history/historyapplication.h"
#include "irradiance/TFiberDialog.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/window/TForm1.h"
#include "modes/TfrmKR4107LIBS.h"
#include "modes/modesapplication.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "program_fixture.h"
#include "service/TKalform.h"
#include "service/serviceapplication.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace heldforms_test {

using core::global;
using mainwindow::Form1;
namespace virt = platform::virt;

// Up to four instruments, in this order in the device list, each with a wavelength range and a
// flat light of its own (counts per ms on the 14-bit scale).
struct Instrument {
    const char *serial;
    const char *name;
    std::array<double, 5> coefficients;
    double light;
};
const Instrument kInstruments[4] = {
    {"VX1001", "Left channel", {195.0, 0.45, -1.0e-5, 0, 0}, 100},  // 195 .. 1074 nm
    {"VX1002", "Right channel", {300.0, 0.2, 0, 0, 0}, 200},         // 300 .. 709 nm
    {"VX1003", "Third", {350.0, 0.1, 0, 0, 0}, 400},                 // 350 .. 555 nm
    {"VX1004", "Fourth", {360.0, 0.1, 0, 0, 0}, 800},                // 360 .. 565 nm
};

// The lines of a file of the settings folder.
QStringList fileLines(const char *name)
{
    return kit::ReadTextLines(core::SettingsPath(QString::fromLatin1(name)));
}

class HeldForms : public testsupport::ProgramFixture {
protected:
    // Third's detector may be another type than the others'.
    void startThree(uint8_t thirdDetector = platform::DetectorSonyILX554) { start(3, thirdDetector); }
    void start(int count, uint8_t thirdDetector = platform::DetectorSonyILX554)
    {
        for (const Instrument &i : std::span(kInstruments, static_cast<std::size_t>(count))) {
            virt::InstrumentDeclaration d = instrument(QString::fromLatin1(i.serial));
            d.name = QString::fromLatin1(i.name);
            d.coefficients = i.coefficients;
            if (&i == &kInstruments[2])
                d.detectorType = thirdDetector;
            ASSERT_TRUE(virt::AddInstrument(d));
            const double light = i.light;
            ASSERT_TRUE(virt::SetLight(d.serial, [light](double) { return light; }));
        }
        history::RegisterHistory();
        irradiance::RegisterIrradiance();
        colour::RegisterColour();
        modes::RegisterModes();
        service::RegisterService();
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        run("StartStopbuttonClick");
        pass(60);
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    static QString serial(int i) { return QString::fromLatin1(kInstruments[i].serial); }
    static QString gone(int i)
    {
        return QStringLiteral("Spectrometer \"%1\" (serial number %2) disconnected").arg(kInstruments[i].name, serial(i));
    }
    void unplugLeft()
    {
        dialogs.answer(gone(0));
        ASSERT_TRUE(virt::Unplug(serial(0)));
        pass(500);
    }
    // The form opened by handler, modal (its title) or not, is held open while held runs, then
    // cancelled if modal.
    void holdOpen(const char *handler, const char *modal, const std::function<void()> &held)
    {
        if (modal) {
            dialogs.then(modal, [&](const platform::DialogRequest &) { held(); }, platform::mrCancel);
            run(handler);
        } else {
            run(handler);
            held();
        }
    }
    // What a command for an instrument that went is told.
    static QString wentWord(int i)
    {
        return QStringLiteral("Spectrometer \"%1\" (serial number %2) disconnected\rPlease select an existing "
                              "spectrometer channel")
            .arg(kInstruments[i].name, serial(i));
    }
};

// A form open with a row (a line, an item) filled in for each instrument when Left is unplugged,
// then OK: Right and Third, now on channels 0 and 1, each take their own row; Left's row goes
// with Left.
TEST_F(HeldForms, EachRowOfAFormOpenAtAnUnplugGoesToItsOwnInstrument)
{
    struct Case {
        const char *name;
        const char *handler;
        const char *form;
        bool measuring;  // else stopped first (the command is greyed while measuring)
        std::function<void(HeldForms &)> before;
        // Fills the form's rows: 1 Left, 2 Right, 3 Third.
        std::function<void(QDialog *)> fill;
        QStringList after;  // the messages that follow OK
        // What the instrument (on channel ch now) of row r was given.
        std::function<void(HeldForms &, int ch, int row)> check;
    };
    // The PWM rows: Left 10 % at 600 Hz, Right 30 % at 3000 Hz, Third 50 % at 5000 Hz.
    static constexpr uint8_t kDuty[3] = {10, 30, 50};
    static constexpr uint32_t kHertz[3] = {600, 3000, 5000};
    const Case cases[] = {
        {"PWM", "N1kHzenableDO21Click", "Set Pulse Width Modulation", true, {},
         [](QDialog *form) {
             platform::Grid &grid = *qobject_cast<core::TfrmSetPWM *>(form)->asgSetPWM;
             for (int row = 1; row <= 3; ++row) {
                 grid.setCell(1, row, QString::number(kDuty[row - 1]));
                 grid.setCell(2, row, QString::number(kHertz[row - 1]));
             }
         },
         {},
         [](HeldForms &, int ch, int row) {
             const uint8_t duty = kDuty[row - 1];
             const uint32_t hertz = kHertz[row - 1];
             EXPECT_EQ(virt::PwmOutput(serial(row - 1), 0), (virt::PwmSetting{hertz, duty}));
             EXPECT_EQ(global.PwmDuty[ch], duty);
             EXPECT_EQ(global.PwmFrequency[ch], hertz);
             // The row's name is written in its instrument's colour, which it kept.
             QBrush brush;
             QFont font;
             QColor text;
             core::frmSetPWM->asgSetPWMGetCellColor(row, 0, {}, brush, font, text);
             EXPECT_EQ(text, core::ColorFromValue(global.ChartSeriesLines[core::ChannelPen(ch)].Color));
         }},
        {"Strobe", "Strobeenable1Click", "Set NrOfFlashes ", true,
         [](HeldForms &t) {
             // 100 ms scans: up to 10 flashes stay below 100 per second.
             core::MainUi().setText("EditIntTime", "100");
             run("EditIntTimeExit");
             t.pass(300);
         },
         [](QDialog *form) {
             for (int row = 1; row <= 3; ++row)
                 qobject_cast<core::TfrmSetFlashes *>(form)->asgSetFlashes->setCell(1, row, QString::number(2 * row + 1));
         },
         {},
         [](HeldForms &t, int ch, int row) {
             t.pass(300);  // armed again with the new count
             const platform::MeasConfig *measures = virt::PreparedConfig(serial(row - 1));
             ASSERT_NE(measures, nullptr);
             EXPECT_EQ(measures->StrobeControl, 2 * row + 1);
             EXPECT_EQ(global.MeasConfigs[ch].StrobeControl, 2 * row + 1);
         }},
        {"Merge", "MergeChannelSettings1Click", "Merge Spectrometer Channel Settings", true, {},
         [](QDialog *form) {
             // Left on its own, Right and Third merged (their ranges overlap at 350 .. 555 nm).
             platform::Grid &grid = *qobject_cast<core::TfrmMerge *>(form)->asgMerge;
             const int columns[3] = {core::TfrmMerge::ColIndividual, core::TfrmMerge::ColMerge1, core::TfrmMerge::ColMerge2};
             for (int row = 1; row <= 3; ++row)
                 for (int k = 0; k < 3; ++k)
                     grid.setCheckBoxState(columns[k], row, k == (row == 1 ? 0 : 1));
         },
         {},
         [](HeldForms &, int ch, int row) {
             EXPECT_EQ(global.MergeSettings.MergeGroup[ch], 1);
             const QStringList lines = fileLines("merge.ini");
             ASSERT_GT(lines.size(), ch + 1);
             EXPECT_EQ(lines[ch + 1].toStdString(), ("1 " + serial(row - 1)).toStdString());
         }},
        {"Integral Range", "Integrals1Click", "Integral Range", true, {},
         [](QDialog *form) {
             // Range k on the curve of row k + 1's instrument.
             auto *integrals = qobject_cast<mainwindow::Tintegralform *>(form);
             for (int k = 0; k < 3; ++k) {
                 integrals->CheckBoxes[k]->setChecked(true);
                 integrals->ComboBoxes[k]->setCurrentIndex(integrals->ComboBoxes[k]->findData(k + 1));
             }
         },
         {},
         [](HeldForms &, int ch, int row) {
             const core::Global::IntegralRange &range = global.IntegralRanges[static_cast<std::size_t>(row - 1)];
             EXPECT_TRUE(range.Enabled);
             EXPECT_EQ(range.Series, ch + 1);
             EXPECT_EQ(fileLines("integral.ini").mid(2 * (row - 1), 2), (QStringList{"1", QString::number(ch + 1)}));
         }},
        {"Active Channels", "Channel1Click", "Active Channels", false, {},
         [](QDialog *form) { qobject_cast<core::TChannelF *>(form)->boxes()[2]->setChecked(false); },
         {},
         [](HeldForms &, int ch, int row) { EXPECT_EQ(global.ChannelActive[ch], row == 3 ? 0 : 1); }},
        {"Smoothing and Spline", "SmoothingandSpline1Click", "Smoothing and Spline", true, {},
         [](QDialog *form) {
             auto *smoothing = qobject_cast<mainwindow::TssForm *>(form);
             for (int row = 1; row <= 3; ++row) {
                 smoothing->splineBoxes()[row - 1]->setChecked(row == 3);
                 smoothing->smoothingEdits()[row - 1]->setText(QString::number(2 * row));
             }
         },
         {},
         [](HeldForms &, int ch, int row) {
             EXPECT_EQ(global.SplineEnabled[ch], row == 3 ? 1 : 0);
             EXPECT_EQ(global.SmoothingPixels[ch], 2 * row);
         }},
        {"Fiber Diameter", "SelectFiberDiameter1Click", "FiberDialog", true, {},
         [](QDialog *form) {
             for (int row = 1; row <= 3; ++row)
                 qobject_cast<irradiance::TFiberDialog *>(form)->diameterEdits()[row - 1]->setText(QString::number(200 * row));
         },
         {"Fiber optics have been changed."},
         [](HeldForms &, int ch, int row) { EXPECT_EQ(global.FiberDiameter[ch], 200 * row); }},
        {"Correct for Drift", "bySpectrometerchannel1Click", "Correct for Drift", true, {},
         [](QDialog *form) {
             // Third the reference, Left and Right corrected.
             auto *drift = qobject_cast<mainwindow::Tdriftform *>(form);
             drift->ComboBox1->setCurrentIndex(2);
             for (int row = 1; row <= 2; ++row)
                 drift->boxes()[row - 1]->setChecked(true);
         },
         {"Turn on your light source"},
         [](HeldForms &, int ch, int row) {
             EXPECT_EQ(global.DriftReferenceChannel, 1) << "Third's channel";
             EXPECT_EQ(global.DriftCorrect[ch], row == 2);
         }},
        {"Wavelength Calibration", "WavelengthCalibrationCoefficients1Click", "Wavelength Calibration", false, {},
         [](QDialog *form) {
             // Left's range from 400 nm (its pixel 492), taken as the edit is left.
             auto *wl = qobject_cast<core::TWLForm *>(form);
             ASSERT_EQ(wl->RadioGroup1->itemIndex(), 0);
             wl->edtStart->setText("400");
             wl->edtStart->setModified(true);
             ASSERT_TRUE(wl->edtStartExit());
         },
         {},
         [](HeldForms &, int ch, int) { EXPECT_EQ(global.MeasConfigs[ch].StartPixel, 0) << "its own range"; }},
        {"Function Entry", "FunctionEntry1Click", "History Channel Function Entry", true, {},
         [](QDialog *form) {
             // F1 the integral of Right.
             auto *entry = qobject_cast<history::THisFuncForm *>(form);
             entry->RadioGroupFType->setItemIndex(1);
             entry->RadioGroupFTypeClick();
             entry->ComboBoxChannel1->setCurrentIndex(1);
         },
         {},
         [](HeldForms &, int ch, int row) {
             if (row == 2) {
                 EXPECT_EQ(global.HcfFunctions[0].Channel, ch);
             }
         }},
        {"L*a*b* chart", "ColorAppli1Click", "cooform", false, {},
         [](QDialog *form) { qobject_cast<colour::Tcooform *>(form)->ComboBoxchannel->setCurrentIndex(1); },
         {"No white reference and/or dark data available for Right channel Channel"},
         [](HeldForms &, int ch, int row) {
             if (row == 2) {
                 EXPECT_EQ(fileLines("colchrt.ini").value(0).toStdString(), std::to_string(ch));
             }
         }},
        {"Color of Object Settings", "ColorAppli1Click", "cooform", false, {},
         [](QDialog *form) {
             // F1 the L* of Right.
             auto *settings = qobject_cast<colour::Tcooform *>(form);
             ASSERT_TRUE(settings->PageControl1->selectTab(colour::Tcooform::TimePage));
             settings->cooComboBox1->setCurrentIndex(1);
             settings->Cooparambox->setItemIndex(0);
             settings->CooparamboxClick();
         },
         {"Missing reference and/or dark data, required for Function F1"},
         [](HeldForms &, int ch, int row) {
             if (row == 2) {
                 EXPECT_EQ(global.CooTimeFunctions[0].Channel, ch);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startThree();
        if (!c.measuring)
            run("StartStopbuttonClick");
        if (c.before)
            c.before(*this);
        dialogs.then(c.form, [this, &c](const platform::DialogRequest &r) {
            c.fill(r.form);
            unplugLeft();
            for (const QString &text : c.after)
                dialogs.answer(text);
        });
        run(c.handler);
        pass(300);
        ASSERT_EQ(global.NrOfChannels, 2);
        c.check(*this, 0, 2);
        c.check(*this, 1, 3);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// F1 .. F4 the integrals of Left, Right, Third and Fourth; Function Entry opened again and held
// open over a device change, then OK. Right unplugged: its function is given to no other
// instrument (OK is refused naming it, on its tab with no channel chosen, until the user chooses
// one), and the others stay on their own, on the tabs behind too, in memory and in "hcf.ini".
// Right plugged back (F1 .. F3 then on Left, Third and Fourth): each stays on its own.
TEST_F(HeldForms, FunctionEntryOpenOverADeviceChangeKeepsEachFunctionOnItsInstrument)
{
    // The function of each instrument (by its index), each tab checked as the next one is chosen.
    const auto define = [](history::THisFuncForm &entry, const std::vector<int> &instruments) {
        for (std::size_t f = 0; f < instruments.size(); ++f) {
            ASSERT_TRUE(entry.TabControl1->selectTab(static_cast<int>(f)));
            entry.RadioGroupFType->setItemIndex(1);
            entry.RadioGroupFTypeClick();
            entry.ComboBoxChannel1->setCurrentIndex(entry.ComboBoxChannel1->findText(kInstruments[instruments[f]].name));
            entry.EditFrom1->setText("400");
            entry.EditTo1->setText("500");
        }
    };
    // Channel of F1 .. F4 in memory and in "hcf.ini" (-1: not an integral).
    const auto expectChannels = [](const std::vector<int> &channels) {
        for (const bool file : {false, true}) {
            if (file)
                history::LoadHistorySettings();
            for (std::size_t f = 0; f < channels.size(); ++f) {
                const core::Global::HCFrecord &r = global.HcfFunctions[f];
                EXPECT_EQ(r.FunctionType == 1 ? r.Channel : -1, channels[f]) << "F" << f + 1 << (file ? " in hcf.ini" : "");
            }
        }
    };
    const auto entryOf = [](const platform::DialogRequest &r) { return qobject_cast<history::THisFuncForm *>(r.form); };
    const QString title = "History Channel Function Entry";

    start(4);
    dialogs.then(title, [&](const platform::DialogRequest &r) { define(*entryOf(r), {0, 1, 2, 3}); });
    run("FunctionEntry1Click");
    expectChannels({0, 1, 2, 3});
    dialogs.then(title, [&](const platform::DialogRequest &r) {
        dialogs.answer(gone(1));
        ASSERT_TRUE(virt::Unplug(serial(1)));
        pass(500);
        history::THisFuncForm &entry = *entryOf(r);
        ASSERT_TRUE(entry.TabControl1->selectTab(2));
        EXPECT_EQ(entry.ComboBoxChannel1->currentText(), "Third") << "a tab behind";
        // OK refused for F2, which is then given Fourth.
        dialogs.answer(wentWord(1));
        dialogs.then(title, [&](const platform::DialogRequest &again) {
            history::THisFuncForm &shown = *entryOf(again);
            EXPECT_EQ(shown.TabControl1->tabIndex(), 1);
            EXPECT_EQ(shown.ComboBoxChannel1->currentIndex(), -1) << "no other instrument chosen";
            shown.ComboBoxChannel1->setCurrentIndex(shown.ComboBoxChannel1->findText("Fourth"));
        });
    });
    run("FunctionEntry1Click");
    ASSERT_EQ(global.NrOfChannels, 3);
    expectChannels({0, 2, 1, 2});
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Right out as the form opens, plugged back while it is open.
    dialogs.then(title, [&](const platform::DialogRequest &r) {
        define(*entryOf(r), {0, 2, 3});
        ASSERT_TRUE(virt::Plug(serial(1)));
        pass(500);
    });
    run("FunctionEntry1Click");
    ASSERT_EQ(global.NrOfChannels, 4);
    expectChannels({0, 2, 3, 3});
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// F1 .. F4 on the four instruments, Function Entry opened again with F2 (Right's) in front of an
// empty list once Right went: Right plugged back, alone or after every instrument went one by one,
// F2's list holds the four again with Right chosen, and OK keeps every function on its own.
TEST_F(HeldForms, FunctionEntryTakesBackTheInstrumentOfAFunctionThatComesBack)
{
    const QString title = "History Channel Function Entry";
    const auto entryOf = [](const platform::DialogRequest &r) { return qobject_cast<history::THisFuncForm *>(r.form); };
    const auto change = [this](const char *step) {
        const int i = step[1] - '0';
        ASSERT_TRUE(step[0] == '-' ? virt::Unplug(serial(i)) : virt::Plug(serial(i)));
        pass(500);
    };
    const std::pair<const char *, std::vector<const char *>> sequences[] = {
        {"Right out and back", {"-1", "+1"}},
        {"every one out and back", {"-1", "-0", "-2", "-3", "+2", "+0", "+3", "+1"}},
    };
    for (const auto &[sequence, steps] : sequences) {
        SCOPED_TRACE(sequence);
        TearDown();
        SetUp();
        start(4);
        dialogs.then(title, [&](const platform::DialogRequest &r) {
            history::THisFuncForm &entry = *entryOf(r);
            for (int f = 0; f < 4; ++f) {
                ASSERT_TRUE(entry.TabControl1->selectTab(f));
                entry.RadioGroupFType->setItemIndex(1);
                entry.RadioGroupFTypeClick();
                entry.ComboBoxChannel1->setCurrentIndex(f);
                entry.EditFrom1->setText("400");
                entry.EditTo1->setText("500");
            }
        });
        run("FunctionEntry1Click");
        dialogs.acceptMessages(true);  // the changes' own words
        dialogs.then(title, [&](const platform::DialogRequest &r) {
            history::THisFuncForm &entry = *entryOf(r);
            change(steps.front());
            ASSERT_TRUE(entry.TabControl1->selectTab(1));
            EXPECT_EQ(entry.ComboBoxChannel1->currentIndex(), -1) << "Right went";
            for (std::size_t k = 1; k < steps.size(); ++k)
                change(steps[k]);
            QStringList items;
            for (int k = 0; k < entry.ComboBoxChannel1->count(); ++k)
                items << entry.ComboBoxChannel1->itemText(k);
            EXPECT_EQ(items, (QStringList{"Left channel", "Right channel", "Third", "Fourth"}));
            EXPECT_EQ(entry.ComboBoxChannel1->currentText(), "Right channel");
        });
        run("FunctionEntry1Click");
        EXPECT_EQ(dialogs.unanswered(), 0u);
        history::LoadHistorySettings();
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(global.HcfFunctions[std::size_t(f)].Channel, f) << "F" << f + 1 << " in hcf.ini";
    }
}

// The only instrument unplugged while Function Entry is open: a tab left with no channel is
// refused without inviting the instrument that went.
TEST_F(HeldForms, ARefusalWithNoInstrumentThereOffersNoneAsAnExample)
{
    const QString title = "History Channel Function Entry";
    start(1);
    dialogs.then(title, [&](const platform::DialogRequest &r) {
        auto &entry = *qobject_cast<history::THisFuncForm *>(r.form);
        entry.RadioGroupFType->setItemIndex(1);
        entry.RadioGroupFTypeClick();
        dialogs.answer("Spectrometer disconnected");
        ASSERT_TRUE(virt::Unplug(serial(0)));
        pass(500);
        entry.ComboBoxChannel1->setEditText(QString());
        dialogs.answer("Selected spectrometer channel not available, please select\rexisting spectrometer channel");
        EXPECT_FALSE(entry.TabControl1->selectTab(1));
        EXPECT_EQ(dialogs.shown().back(),
                  "Selected spectrometer channel not available, please select\rexisting spectrometer channel");
    }, platform::mrCancel);
    run("FunctionEntry1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The Color of Object form held open over an unplug: a chart start refused after it leaves the
// time function's list on its own instrument, which OK then stores.
TEST_F(HeldForms, ARefusedChartStartLeavesTheTimeFunctionOnItsInstrument)
{
    startThree();
    run("StartStopbuttonClick");
    dialogs.then("cooform", [this](const platform::DialogRequest &r) {
        auto *settings = qobject_cast<colour::Tcooform *>(r.form);
        settings->ComboBoxchannel->setCurrentIndex(1);  // Right
        ASSERT_TRUE(settings->PageControl1->selectTab(colour::Tcooform::TimePage));
        settings->cooComboBox1->setCurrentIndex(2);  // F1 the L* of Third
        settings->Cooparambox->setItemIndex(0);
        settings->CooparamboxClick();
        unplugLeft();
        dialogs.answer("No white reference and/or dark data available for Right channel Channel");
        settings->StartChartbtnClick();
        EXPECT_EQ(settings->cooComboBox1->currentText(), global.ChannelNames[1]);
        dialogs.answer("Missing reference and/or dark data, required for Function F1");
    });
    run("ColorAppli1Click");
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(global.CooTimeFunctions[0].Channel, 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A run of the external trigger shows Stop and leaves Setup Hardware usable: held open while
// Left is unplugged, it shows the instruments now present, and its OK names none after a row
// typed for another.
TEST_F(HeldForms, SetupHardwareOpenDuringATriggerRunShowsTheInstrumentsAnew)
{
    startThree();
    dialogs.then("External Trigger Setting", [](const platform::DialogRequest &r) {
        platform::Grid &grid = *qobject_cast<core::TfrmExtTrig *>(r.form)->asgSetExtTrig;
        for (int row = 1; row <= 3; ++row) {
            grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, row, true);
            grid.setCell(core::TfrmExtTrig::ColScans, row, "1");
        }
    });
    run("ExternalTriggerSetting1Click");
    ASSERT_EQ(core::MainUi().caption("StartStopbutton"), "Stop");
    ASSERT_TRUE(core::MainUi().enabled("Hardware1"));
    dialogs.then("Setup Hardware", [this](const platform::DialogRequest &r) {
        platform::Grid &grid = *qobject_cast<core::TKR4107_HardwareF *>(r.form)->asgHardware;
        for (int row = 1; row <= 3; ++row)
            grid.setCell(core::TKR4107_HardwareF::ColName, row, QStringLiteral("Named %1").arg(row));
        unplugLeft();
        EXPECT_EQ(grid.rowCount(), 3) << "a title row and one row per instrument";
        EXPECT_EQ(grid.cell(core::TKR4107_HardwareF::ColName, 1), "Right channel");
    });
    run("Hardware1Click");
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(global.ChannelNames[0], "Right channel");
    EXPECT_EQ(global.ChannelNames[1], "Third");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Integral ranges 1 and 2 on Right and Third, 3 on Left, each over 400 .. 500 nm of their flat
// counts: 100 nm of 4 * 10 ms * light + about 1,920 of dark level. Left unplugged: each range
// stays with its instrument, on the chart, in the dialog and in "integral.ini"; Left's is
// switched off without a curve (it names no other instrument), and stays so when Left is back.
TEST_F(HeldForms, IntegralRangesFollowTheirInstrumentsThroughADeviceChange)
{
    startThree();
    // Ranges k = 0, 1, 2 on the curves of channels 1, 2, 0.
    const int curves[3] = {2, 3, 1};
    dialogs.then("Integral Range", [&curves](const platform::DialogRequest &r) {
        auto *form = qobject_cast<mainwindow::Tintegralform *>(r.form);
        for (int k = 0; k < 3; ++k) {
            form->CheckBoxes[k]->setChecked(true);
            form->ComboBoxes[k]->setCurrentIndex(form->ComboBoxes[k]->findData(curves[k]));
            form->EditFroms[k]->setText("400");
            form->EditTos[k]->setText("500");
        }
    });
    run("Integrals1Click");
    ASSERT_EQ(fileLines("integral.ini").mid(0, 6), (QStringList{"1", "2", "1", "3", "1", "1"}));

    const auto integralOf = [](int i) { return 100.0 * (40.0 * kInstruments[i].light + 1920.0); };
    const auto expectRange = [](int k, bool enabled, int series) {
        EXPECT_EQ(global.IntegralRanges[k].Enabled, enabled) << "range " << k + 1;
        EXPECT_EQ(global.IntegralRanges[k].Series, series) << "range " << k + 1;
    };
    const auto expectValue = [](int k, double expected) {
        int from = 0, to = 0;
        double value = 0;
        mainwindow::CalcIntegral(k, from, to, value);
        EXPECT_NEAR(value, expected, 0.03 * expected) << "range " << k + 1;
    };

    unplugLeft();
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    expectRange(0, true, 1);
    expectRange(1, true, 2);
    expectRange(2, false, 0);
    EXPECT_EQ(fileLines("integral.ini").mid(0, 6), (QStringList{"1", "1", "1", "2", "0", "0"}));
    expectValue(0, integralOf(1));
    expectValue(1, integralOf(2));

    dialogs.then("Integral Range", [](const platform::DialogRequest &r) {
        auto *form = qobject_cast<mainwindow::Tintegralform *>(r.form);
        const char *shown[3] = {"Right channel", "Third", ""};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(form->CheckBoxes[k]->isChecked(), k < 2) << "range " << k + 1;
            EXPECT_EQ(form->ComboBoxes[k]->currentText().toStdString(), shown[k]) << "range " << k + 1;
            EXPECT_EQ(form->EditFroms[k]->text(), "400.00") << "range " << k + 1;
        }
    }, platform::mrCancel);
    run("Integrals1Click");  // unchecks the item
    run("Integrals1Click");

    ASSERT_TRUE(virt::Plug(serial(0)));
    pass(500);
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 3);
    ASSERT_EQ(global.ChannelNames[0], "Left channel");
    expectRange(0, true, 2);
    expectRange(1, true, 3);
    expectRange(2, false, 0);
    EXPECT_EQ(fileLines("integral.ini").mid(0, 6), (QStringList{"1", "2", "1", "3", "0", "0"}));
    expectValue(0, integralOf(1));
    expectValue(1, integralOf(2));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A form of the applications open with one instrument chosen in its channel list when Left is
// unplugged: the list shows the channels now with that instrument still chosen, and a command
// acts on it; with Left chosen nothing is chosen, and a command is refused naming Left.
TEST_F(HeldForms, ApplicationFormsOpenAtAnUnplugActOnTheInstrumentChosen)
{
    struct Case {
        const char *name;
        const char *handler;
        const char *modal;  // the form's title when it is modal
        std::function<QComboBox *()> list;
        QStringList itemsAfter;
        std::function<void()> command;
        QString told;  // what the command tells for Right ("" nothing)
        // Whether the command acted on channel ch (nothing when only its word shows it).
        std::function<bool(int ch)> actedOn;
    };
    const QStringList positions = {"Master", "Slave 1", "Slave 2", "Slave 3", "Slave 4", "Slave 5", "Slave 6", "Slave 7"};
    const Case cases[] = {
        {"Oxygen Settings", "OxSettingsClick", nullptr, [] { return history::OxForm->ComboBox1; }, positions,
         [] {
             history::OxForm->Edit3->setText("0.025");
             history::OxForm->Button5->click();
         },
         {}, [](int ch) { return global.OxK[ch] == 0.025; }},
        {"Chemometry Settings", "ChemSettingsClick", nullptr, [] { return history::calibrationform->ComboBox1; },
         {"Right channel", "Third"}, [] { history::calibrationform->ReadBtn->click(); },
         "Reference and dark data has not been saved or loaded for Right channel", {}},
        {"Irradiance Settings", "AbsoluteIrradianceMeasurement1Click", "irrSettingsForm",
         [] { return irradiance::irrSettingsForm->ComboBox1; }, {"Right channel", "Third"},
         [] { irradiance::irrSettingsForm->btnrefcal->click(); },
         "No reference saved for Right channel: no scan taken yet", {}},
        {"Calibration", "Calibration1Click", nullptr, [] { return service::Kalform->ComboBox1; },
         {"Right channel", "Third"},
         [] {
             service::Kalform->KalChannel = -1;
             service::Kalform->Run1Click();
         },
         {},
         [](int ch) { return service::Kalform->KalChannel == ch; }},
    };
    for (const Case &c : cases) {
        for (const int chosen : {1, 0}) {
            SCOPED_TRACE(std::string(c.name) + (chosen == 1 ? ", Right chosen" : ", Left chosen"));
            TearDown();
            SetUp();
            startThree();
            const auto held = [&] {
                QComboBox *list = c.list();
                list->setCurrentIndex(chosen);
                emit list->activated(chosen);
                unplugLeft();
                QStringList items;
                for (int k = 0; k < list->count(); ++k)
                    items << list->itemText(k);
                EXPECT_EQ(items, c.itemsAfter);
                EXPECT_EQ(list->currentIndex(), chosen == 1 ? 0 : -1) << "Right's channel now, or none";
                const QString told = chosen == 1 ? c.told : wentWord(0);
                if (!told.isEmpty())
                    dialogs.answer(told);
                c.command();
                if (c.actedOn) {
                    EXPECT_EQ(c.actedOn(0), chosen == 1) << "Right";
                    EXPECT_FALSE(c.actedOn(1)) << "Third";
                }
            };
            holdOpen(c.handler, c.modal, held);
            pass(300);
            EXPECT_EQ(dialogs.unanswered(), 0u);
        }
    }
}

// Right chosen in a form's list of instruments, then instruments unplugged and plugged back while
// the form is open: Right alone; every one, one after the other (Left first, so that Right moves
// to channel 0 before it goes; Third last leaves no instrument at all); every one at once. Once
// Right is back on channel 1 it is chosen again, and the form's command acts on it.
TEST_F(HeldForms, AChoiceWhoseInstrumentWentChoosesItAgainOnceItIsBack)
{
    struct Case {
        const char *name;
        const char *handler;
        const char *modal;  // the form's title when it is modal
        bool stopped;       // the command is greyed while measuring
        std::function<void(int)> choose;
        std::function<int()> chosen;
        std::function<void()> command;  // given for Right, with what it tells
        QString told;
        std::function<void()> expectOnRight;
    };
    const auto chooseIn = [](std::function<QComboBox *()> list) {
        return [list](int k) {
            list()->setCurrentIndex(k);
            emit list()->activated(k);
        };
    };
    const auto indexOf = [](std::function<QComboBox *()> list) { return [list] { return list()->currentIndex(); }; };
    const std::function<QComboBox *()> ox = [] { return history::OxForm->ComboBox1; };
    const std::function<QComboBox *()> chem = [] { return history::calibrationform->ComboBox1; };
    const std::function<QComboBox *()> irr = [] { return irradiance::irrSettingsForm->ComboBox1; };
    const std::function<QComboBox *()> kal = [] { return service::Kalform->ComboBox1; };
    const auto wl = [] { return core::WLForm; };
    const Case cases[] = {
        {"Oxygen Settings", "OxSettingsClick", nullptr, false, chooseIn(ox), indexOf(ox),
         [] {
             history::OxForm->Edit3->setText("0.025");
             history::OxForm->Button5->click();
         },
         {},
         [] {
             EXPECT_EQ(global.OxK[1], 0.025);
             EXPECT_NE(global.OxK[0], 0.025);
             EXPECT_NE(global.OxK[2], 0.025);
         }},
        {"Chemometry Settings", "ChemSettingsClick", nullptr, false, chooseIn(chem), indexOf(chem),
         [] { history::calibrationform->ReadBtn->click(); },
         "Reference and dark data has not been saved or loaded for Right channel", {}},
        {"Irradiance Settings", "AbsoluteIrradianceMeasurement1Click", "irrSettingsForm", false, chooseIn(irr),
         indexOf(irr), [] { irradiance::irrSettingsForm->btnrefcal->click(); },
         "No reference saved for Right channel: no scan taken yet",
         [] { EXPECT_EQ(global.ReferenceSaved, core::PerChannel<bool>{}); }},
        {"Calibration", "Calibration1Click", nullptr, false, chooseIn(kal), indexOf(kal),
         [] {
             service::Kalform->KalChannel = -1;
             service::Kalform->Run1Click();
         },
         {}, [] { EXPECT_EQ(service::Kalform->KalChannel, 1); }},
        {"Wavelength Calibration", "WavelengthCalibrationCoefficients1Click", "Wavelength Calibration", true,
         [wl](int k) { wl()->RadioGroup1->button(k)->click(); }, [wl] { return wl()->RadioGroup1->itemIndex(); },
         {}, {},
         [wl] {
             EXPECT_TRUE(wl()->Edit5->isEnabled());
             EXPECT_EQ(wl()->Edit5->text(), "300.000") << "Right's intercept";
         }},
    };
    // "-k" unplugs instrument k, "+k" plugs it back; "-" and "+" every one at once.
    const std::pair<const char *, QStringList> sequences[] = {
        {"Right out and back", {"-1", "+1"}},
        {"one after the other", {"-0", "-1", "-2", "+0", "+1", "+2"}},
        {"all at once", {"-", "+"}},
    };
    const auto change = [this](const QString &step) {
        const bool out = step.startsWith('-');
        const QString which = step.mid(1);
        for (int i = 0; i < 3; ++i)
            if (which.isEmpty() || which == QString::number(i)) {
                ASSERT_TRUE(out ? virt::Unplug(serial(i)) : virt::Plug(serial(i)));
            }
        pass(500);
    };
    for (const Case &c : cases) {
        for (const auto &[sequence, steps] : sequences) {
            SCOPED_TRACE(std::string(c.name) + ", " + sequence);
            TearDown();
            SetUp();
            startThree();
            dialogs.acceptMessages(true);  // the changes' own words
            if (c.stopped)
                run("StartStopbuttonClick");
            const auto held = [&] {
                c.choose(1);
                for (const QString &step : steps)
                    change(step);
                ASSERT_EQ(global.NrOfChannels, 3);
                EXPECT_EQ(c.chosen(), 1) << "Right, on its channel";
                if (!c.told.isEmpty())
                    dialogs.answer(c.told);
                if (c.command)
                    c.command();
                if (c.expectOnRight)
                    c.expectOnRight();
            };
            holdOpen(c.handler, c.modal, held);
            pass(300);
            EXPECT_EQ(dialogs.unanswered(), 0u);
        }
    }
}

// Wavelength Calibration open with an instrument chosen when Left is unplugged: Right chosen stays
// chosen on its channel now; with Left chosen none is, its edits empty and disabled (the choice
// shown even when one channel is left), and OK gives nothing typed for Left to another instrument.
TEST_F(HeldForms, WavelengthCalibrationOpenAtAnUnplugChoosesNoOtherInstrument)
{
    const QStringList editNames = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "edtStart", "edtStop"};
    for (const int chosen : {1, 0}) {
        SCOPED_TRACE(chosen == 1 ? "Right chosen" : "Left chosen");
        TearDown();
        SetUp();
        startThree();
        run("StartStopbuttonClick");  // the command is greyed while measuring
        dialogs.then("Wavelength Calibration", [&](const platform::DialogRequest &r) {
            auto *wl = qobject_cast<core::TWLForm *>(r.form);
            wl->RadioGroup1->button(chosen)->click();
            wl->Edit5->setText("250");  // an intercept being typed
            wl->Edit5->setModified(true);
            unplugLeft();
            QStringList texts;
            for (const QString &name : editNames) {
                const auto *edit = wl->findChild<QLineEdit *>(name);
                texts << edit->text();
                EXPECT_EQ(edit->isEnabled(), chosen == 1) << name.toStdString();
            }
            if (chosen == 1) {
                EXPECT_EQ(wl->RadioGroup1->itemIndex(), 0) << "Right's channel now";
                EXPECT_EQ(texts.value(4), "300.000") << "Right's intercept";
                return;
            }
            EXPECT_EQ(wl->RadioGroup1->itemIndex(), -1);
            EXPECT_EQ(texts, QStringList(7, QString()));
            // Third goes too: Right alone, still to be chosen.
            dialogs.answer(gone(2));
            ASSERT_TRUE(virt::Unplug(serial(2)));
            pass(500);
            ASSERT_EQ(wl->RadioGroup1->count(), 1);
            EXPECT_EQ(wl->RadioGroup1->itemIndex(), -1);
            EXPECT_TRUE(wl->RadioGroup1->isVisible());
            wl->RadioGroup1->button(0)->click();
            EXPECT_TRUE(wl->Edit5->isEnabled());
            EXPECT_EQ(wl->Edit5->text(), "300.000");
        });
        run("WavelengthCalibrationCoefficients1Click");
        pass(300);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(global.WavelengthCoefs[0][0], 300.0) << "Right's own intercept";
    }
}

// Left's intensity calibration loaded from a file (its label offers the store into Left) and one
// just made for Left in the save dialog, when Left is unplugged: neither is stored into another
// instrument; the label is gone and "Save To EEPROM" is refused.
TEST_F(HeldForms, IntensityCalibrationOfAnInstrumentThatWentGoesIntoNoOther)
{
    startThree();
    dialogs.then("irrSettingsForm", [this](const platform::DialogRequest &) {
        irradiance::TirrSettingsForm &page = *irradiance::irrSettingsForm;
        page.showChannelLabel(0);
        page.enableLabelPopup(0, "left.fbr");
        irradiance::IntCalForm->Edit1->setText("Left channel");  // as Save Calibration fills it
        unplugLeft();
        virt::ClearCallLog();
        EXPECT_FALSE(page.ChannelPopups[0]->isEnabled());
        EXPECT_FALSE(page.calibrationLabel(0).shown);
        dialogs.answer("Selected spectrometer channel not available, please select\rexisting spectrometer channel "
                       "(e.g. Right channel)");
        irradiance::IntCalForm->btnSaveToEEPROM->click();
        EXPECT_TRUE(calls("QVX_SetParameter").isEmpty());
    }, platform::mrCancel);
    run("AbsoluteIrradianceMeasurement1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Oxygen values typed for each instrument ("oxygen.ini" keeps them by channel) and the model
// files of the chemometry ("chem.ini", each ".cal" naming the channel it was saved on): Left
// unplugged, Right and Third keep their own in memory, in the files and in the concentration they
// read; Left's go to a channel no instrument has, and come back with Left.
TEST_F(HeldForms, OxygenAndChemometryValuesFollowTheirInstruments)
{
    startThree();
    run("OxSettingsClick");
    history::TOxForm &ox = *history::OxForm;
    const char *k[3] = {"0.011", "0.022", "0.033"};
    for (int i = 0; i < 3; ++i) {
        ox.ComboBox1->setCurrentIndex(i);
        emit ox.ComboBox1->activated(i);
        ox.Edit3->setText(k[i]);
        ox.Button5->click();
    }
    ox.Button6->click();
    // The peaks 450, 500 and 550 nm: the models of Left, Right and Third.
    core::Global &g = global;
    for (int i = 0; i < 3; ++i) {
        history::ChemCalFile cal;
        cal.channel = i;
        cal.peak = 450 + 50 * i;
        cal.width = 10;
        cal.unit = "mg/l";
        g.ChemModelFiles[i] = dir.file(QStringLiteral("model%1.cal").arg(i));
        history::WriteChemCalFile(g.ChemModelFiles[i], cal);
    }
    core::SaveChemModelList("chem.ini");

    // K of each channel in "oxygen.ini" and in memory, and the model file of each in "chem.ini".
    const auto expectFollowed = [&](const QStringList &ks, const QList<int> &models) {
        const QStringList lines = fileLines("oxygen.ini");
        ASSERT_EQ(lines.size(), 48);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(lines[6 * ch + 2], ks[ch]) << "channel " << ch;
            EXPECT_EQ(g.OxK[ch], lines[6 * ch + 2].toDouble()) << "channel " << ch;
            EXPECT_EQ(fileLines("chem.ini").value(ch), dir.file(QStringLiteral("model%1.cal").arg(models[ch])))
                << "channel " << ch;
        }
    };
    unplugLeft();
    expectFollowed({" 2.20000000000000E-0002", " 3.30000000000000E-0002", " 1.10000000000000E-0002"}, {1, 2, 0});
    // The settings form loads each channel's model from the list.
    run("ChemSettingsClick");
    EXPECT_EQ(g.ChemPeak[0], 500) << "Right's model";
    history::calibrationform->ComboBox1->setCurrentIndex(1);
    emit history::calibrationform->ComboBox1->activated(1);
    EXPECT_EQ(g.ChemPeak[1], 550) << "Third's model";
    history::calibrationform->close();

    ASSERT_TRUE(virt::Plug(serial(0)));
    pass(800);
    ASSERT_EQ(g.ChannelNames[0], "Left channel");
    expectFollowed({" 1.10000000000000E-0002", " 2.20000000000000E-0002", " 3.30000000000000E-0002"}, {0, 1, 2});
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A LIBS run of two shots a measurement, Left unplugged after its first shot of a measurement: the run goes on with Right and Third, and every measurement each completes is the
// mean of two of its own shots (its counts those of its scans, not half of them); its end tells
// what Left performed.
TEST_F(HeldForms, ALibsRunOverAnUnplugAveragesEachMeasurementOverItsOwnShots)
{
    startThree();
    run("StartStopbuttonClick");
    core::Global &g = global;
    constexpr int kMeasurements = 40;
    g.LibsSettings.NrOfMeasurements = kMeasurements;
    g.LibsSettings.TimeBetweenScans = 20;
    core::SaveLibsIni();
    for (int ch = 0; ch < 3; ++ch)
        g.MeasConfigs[ch].NrOfAverages = 2;
    const core::Global::TLibsSettings &s = g.LibsSettings;
    constexpr int kPixel = 1000;
    std::vector<double> ratios;  // a completed measurement's counts over its channel's last scan's
    const auto measureFor = [&](int ms, const std::function<bool()> &until) {
        core::PerChannel<int16_t> counted = s.CurMeasurement;
        for (int t = 0; t < ms && !(until && until()); ++t) {
            pass(1);
            for (int ch = 0; ch < g.NrOfChannels; ++ch) {
                if (s.CurMeasurement[ch] > counted[ch] && g.ScopeData[ch][kPixel] > 0)
                    ratios.push_back(g.DisplayData[ch][kPixel] / g.ScopeData[ch][kPixel]);
                counted[ch] = s.CurMeasurement[ch];
            }
        }
    };
    dialogs.answer("It is strongly recommended to set the spectrometers into syncmode");
    dialogs.then("frmLIBSProgress", [&](const platform::DialogRequest &) {
        modes::frmLIBSProgress->btnStart->click();
        measureFor(2000, [&] { return s.CurAverages[0] == 1; });
        ASSERT_EQ(s.CurAverages[0], 1u) << "Left half-way through a measurement";
        ASSERT_EQ(s.CurMeasurement[0], 0) << "its first";
        dialogs.answer(gone(0));
        // The end names the instrument that did not come back, with what it performed.
        dialogs.answer("The LIBS run ended without spectrometer \"Left channel\" (serial number VX1001): it "
                       "performed 0 of 40 measurements");
        ASSERT_TRUE(virt::Unplug(serial(0)));
        ratios.clear();
        measureFor(3000, [] { return core::MainUi().caption("StartStopbutton") == "Start"; });
        ASSERT_EQ(g.NrOfChannels, 2);
        EXPECT_EQ(s.CurMeasurement[0], kMeasurements) << "Right";
        EXPECT_EQ(s.CurMeasurement[1], kMeasurements) << "Third";
    }, platform::mrCancel);
    run("KR4107LibsEnable1Click");
    ASSERT_FALSE(ratios.empty());
    for (const double ratio : ratios)
        EXPECT_NEAR(ratio, 1.0, 0.1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// LIBS on, its progress window open, Left unplugged: Close gives each instrument back the trigger
// it had before LIBS (Right its external trigger), none another's. The settings form open while
// Third (the detector with the longest least delay) goes shows the least delay of those present.
TEST_F(HeldForms, LibsGivesEveryInstrumentItsOwnThingsOverAnUnplug)
{
    startThree(platform::DetectorSonyILX511);
    run("StartStopbuttonClick");
    global.MeasConfigs[1].TriggerMode = platform::TriggerHardware;
    dialogs.answer("It is strongly recommended to set the spectrometers into syncmode");
    dialogs.then("LIBS Progress", [this](const platform::DialogRequest &) { unplugLeft(); }, platform::mrCancel);
    run("KR4107LibsEnable1Click");
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, platform::TriggerHardware) << "Right's own";
    EXPECT_EQ(global.MeasConfigs[1].TriggerMode, platform::TriggerSoftware) << "Third's own";

    const auto item = [] { return modes::frmKR4107LIBS->rdgHardwareSetup->item(1); };
    dialogs.then("Laser Induced Breakdown Spectroscopy Settings", [&](const platform::DialogRequest &) {
        EXPECT_TRUE(item().contains("IntegrationtimeDelay = 3.28 ")) << item().toStdString();
        dialogs.answer(gone(2));
        ASSERT_TRUE(virt::Unplug(serial(2)));
        pass(500);
        EXPECT_TRUE(item().contains("IntegrationtimeDelay = 1.28 ")) << item().toStdString();
    }, platform::mrCancel);
    run("Settings2Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace heldforms_test
