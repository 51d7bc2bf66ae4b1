/*
 * Covers the board configuration form TfrmKR4107SVR over a virtual instrument "BA", plus the
 * detector rule table the form applies. BoardForm::start seeds the instrument's EEPROM, runs
 * startUp, and only then builds the form. FormShow copies global.DeviceConfigs[0] into the edits
 * and overwrites several stand-alone fields with fixed defaults. Exit handlers and the Set buttons
 * move edits back into the global structures and, through QVX_SetParameter, to the device.
 * Importing a bench fills the coefficients from a .cfg file and BenchInfo from the .ini file
 * beside it. Message boxes and file dialogs go through the fixture's recorder.
 */
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "service/TfrmKR4107SVR.h"
#include "service/benchinfo.h"
#include "service/boardassembly.h"
#include "service_fixture.h"
#include "desktop_recorder.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

namespace boardassembly_test {

using core::global;
using service::BenchInfo;
using servicetest::ServiceFixture;
namespace virt = platform::virt;

// Exact texts of the outcome message shown after each Set button.
const QString kFailed = "Error writting data to EEPROM";
const QString kStored = "Parameters successfully stored in EEPROM";

TEST(DetectorRules, FirstMatchingRuleWithExtOffsetAndSmoothingBySlit)
{
    struct Case {
        const char *detector;
        const char *slit;
        int type;  // 0: no rule
        int pixels;
        float extOffset;
        int smoothing;
    } cases[] = {
        {"Sony ILX511", "100", 3, 2048, 0.0f, 3},  // "Sony" comes first
        {"ILX511", "500", 10, 2048, 0.0f, 17},
        {"NIR 256", "200", 4, 256, 0.58f, 1},
        {"NIR 256 1.7", "500", 4, 256, 1.23f, 4},
        {"NIR 512", "500", 0, 0, 0, 0},
        {"S9840", "50", 9, 2048, 0.0f, 1},
        {"Tos 1304", "25", 5, 3648, 0.2f, 1},
        {"Tos 1304", "geen", 5, 3648, 0.2f, 0},
        {"Ham 256", "50", 1, 256, 1.02f, 0},  // slit not listed for the rule
        {"Ham 1024", "500", 2, 1024, 1.02f, 9},
        {"TSL1401", "200", 7, 128, 0.2f, 1},
        {"TSL1301", "", 6, 102, 0.2f, 0},
        {"TSL1301", "2OO", 6, 102, 0.2f, 0},
    };
    // Worked rows: "Sony ILX511" hits the Sony rule before any 511 rule, giving type 3. The test
    // expects listItem to be type − 1 and stopPixel pixels − 1 for each rule. Smoothing comes from
    // the slit text, so a slit the rule does not list, an empty one, or "2OO" with letters gives
    // 0.
    for (const Case &c : cases) {
        // The rule whose pattern the detector text matches first, or nullptr; "NIR 512" has none.
        const service::DetectorRule *rule = service::MatchDetectorRule(QLatin1String(c.detector));
        if (c.type == 0) {
            EXPECT_EQ(rule, nullptr) << c.detector;
            continue;
        }
        ASSERT_NE(rule, nullptr) << c.detector;
        EXPECT_EQ(rule->type, c.type) << c.detector;
        EXPECT_EQ(rule->pixels, c.pixels) << c.detector;
        EXPECT_EQ(rule->listItem, c.type - 1) << c.detector;
        EXPECT_EQ(rule->stopPixel, c.pixels - 1) << c.detector;
        // The external offset also depends on the detector text: "NIR 256" gives 0.58, and "NIR
        // 256 1.7" gives 1.23.
        EXPECT_FLOAT_EQ(service::RuleExtOffset(*rule, QLatin1String(c.detector)), c.extOffset) << c.detector;
        EXPECT_EQ(service::RuleSmoothing(*rule, QLatin1String(c.slit)), c.smoothing) << c.detector << " " << c.slit;
    }
}

class BoardForm : public ServiceFixture {
protected:
    void start(uint8_t type = 3)
    {
        virt::InstrumentDeclaration d = device("BA", type);
        // Declares the instrument and seeds its EEPROM before startUp, so the values the form
        // shows come from this block.
        ASSERT_TRUE(virt::AddInstrument(d));
        core::DeviceConfig *e = virt::Eeprom("BA");
        // -0.000030517578125 is exactly -2^-15, so it fits a float without change. The slope 0.25
        // − 2·2^-15·x is still about 0.125 at pixel 2047, so the fit keeps rising.
        const float fit[5] = {200.5f, 0.25f, -0.000030517578125f, 0, 0};  // rising over 2048 pixels
        for (int i = 0; i < 5; ++i)
            e->WavelengthFit[i] = fit[i];
        e->Gain[0] = 1.5f;
        e->Offset[0] = -0.125f;
        e->ExtOffset = 0.5f;
        e->StandAloneMeas.SmoothPixels = 4;
        // StartPixel 10, TriggerMode 1, LaserWavelength 532, DynamicDark 1 and ForgetPercentage 50
        // are not the defaults, so the first test can see FormShow replace them.
        e->StandAloneMeas.StartPixel = 10;
        e->StandAloneMeas.TriggerMode = 1;
        e->StandAloneMeas.LaserWavelength = 532.0f;
        e->StandAloneMeas.DynamicDark = 1;
        e->StandAloneMeas.ForgetPercentage = 50;
        e->TecEnable = 1;
        startUp();
        // Drops the dialogs recorded during start-up, so each test sees only its own.
        dialogs.clear();
        dialogs.acceptMessages(true);
        form = std::make_unique<service::TfrmKR4107SVR>();
    }
    void TearDown() override
    {
        form.reset();
        BenchInfo = {};
        ServiceFixture::TearDown();
    }
    core::DeviceConfig &config() { return global.DeviceConfigs[0]; }
    // Instrument handle as decimal text, the form it takes in call log entries.
    QString h() const { return QString::number(handle("BA")); }

    // A bench configuration file and, unless told otherwise, its information file beside it.
    QString writeBench(const QStringList &info, const QString &name = "5800123AB")
    {
        // The .cfg goes straight into benches/58001xx. The info file goes to "data <first 9
        // chars>/<first 7 chars>.ini", so 5800123AB gives "data 5800123AB/5800123.ini".
        const QString folder = share() + "/benches/58001xx";
        QDir().mkpath(folder + "/data " + name.left(9));
        kit::BinaryWriter w;
        // Nine doubles; the import shows the five from 190.25 on as the wavelength coefficients.
        for (const double v : {1.0, 2.0, 3.0, 4.0, 190.25, 0.375, -2.5e-5, 1e-9, 0.0})
            w.writeDouble(v);
        w.commit(folder + "/" + name + ".cfg");
        // An empty list writes no info file, for the missing-file test.
        if (!info.isEmpty())
            kit::WriteTextLines(folder + "/data " + name.left(9) + "/" + name.left(7) + ".ini", info);
        return folder + "/" + name + ".cfg";
    }
    // The 37 lines of a bench information file.
    static QStringList benchLines(const QString &serial, const QString &detector, const QString &slit,
                                  const QString &status = "00000000000000010001000100000000")
    {
        QStringList lines;
        // Each line starts as "line n" so an untouched line can be recognised after import; index
        // k holds line k+1.
        for (int n = 1; n <= 37; ++n)
            lines << QStringLiteral("line %1").arg(n);
        lines[2] = serial;
        lines[3] = detector;
        lines[6] = slit;
        lines[8] = "AB";
        lines[9] = "600";
        lines[29] = status;
        return lines;
    }
    void import(const QString &cfg)
    {
        // Queues the .cfg as the open dialog's answer before the click.
        dialogs.answerFiles({}, {cfg});
        form->btnImportCfgClick();
    }
    // The texts shown, without the open dialog's (it has none).
    QStringList told() const
    {
        // The file dialog's record has an empty text; dropping it leaves only the messages.
        QStringList texts = dialogs.shown();
        texts.removeAll(QString());
        return texts;
    }

    std::unique_ptr<service::TfrmKR4107SVR> form;
};

TEST_F(BoardForm, ShowingShowsTheConfigurationAndWritesTheDefaults)
{
    start(3);
    BenchInfo.BenchSerial() = "5800123";
    global.MeasConfigs[0].TriggerMode = 1;
    global.MeasConfigs[0].TriggerSource = 1;
    core::MainUi().setPanelText(core::StatusBarName(0), core::TriggerPanel, "Waiting for ext. trigger");
    // A serial and an external trigger are set beforehand; FormShow clears both, along with the
    // trigger panel text.
    form->FormShow();

    EXPECT_TRUE(BenchInfo.BenchSerial().isEmpty());
    EXPECT_TRUE(form->TempTimer->isEnabled());
    EXPECT_EQ(form->cbDetectorType->currentText(), "ILX554");
    EXPECT_EQ(form->edtWLX[0]->text(), "200.500000");
    EXPECT_EQ(form->edtWLX[1]->text(), "0.250000");
    EXPECT_EQ(form->edtWLX[2]->text(), "-3.0517578E-0005");
    EXPECT_EQ(form->edtGain1->text(), "1.50");
    EXPECT_EQ(form->edtOffSet1->text(), "-0.125");
    EXPECT_EQ(form->edtExtOffSet->text(), "0.500");
    // The pixel range is reset to the full 0 to 2047 for 2048 pixels, not the EEPROM's start of
    // 10.
    EXPECT_EQ(form->edtStartPixel->text(), "0");
    EXPECT_EQ(form->edtStopPixel->text(), "2047");
    EXPECT_EQ(form->edtSmoothPix->text(), "4");
    EXPECT_EQ(form->edtLeftBlack->text(), "0");
    // The board thermistor edit shows the default first coefficient, which the next test also
    // checks in TempSensorFit[0][0].
    EXPECT_EQ(form->edtNTC1X[0]->text(), "118.689758301");

    // FormShow writes these defaults into the configuration itself, not only into the edits.
    const core::MeasConfig &m = config().StandAloneMeas;
    EXPECT_EQ(m.StartPixel, 0);
    EXPECT_EQ(m.StopPixel, 2047);
    EXPECT_EQ(m.TriggerMode, 0);
    EXPECT_EQ(m.SaturationDetection, 1);
    EXPECT_EQ(m.DynamicDark, 0);
    EXPECT_EQ(m.ForgetPercentage, 100);
    EXPECT_FLOAT_EQ(m.LaserWavelength, 785.0f);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, 0);
    EXPECT_EQ(global.MeasConfigs[0].TriggerSource, 0);
    EXPECT_TRUE(core::MainUi().panelText(core::StatusBarName(0), core::TriggerPanel).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(BoardForm, ThermistorAndCoolerDefaultsByDetectorType)
{
    struct Case {
        uint8_t type;
        const char *title;
        float fit0, fit1, dac1, setpoint;
        const char *x0, *x1, *dac1Text, *setpointText;
    } cases[] = {
        {4, "NIR - TEC - Calibration", 58.7f, -20.48f, 0.2f, -20.0f, "58.700", "-20.480", "0.200", "-20.0"},
        {3, "USB2 - TEC - Calibration", 51.4f, -16.38f, 0.05f, 5.0f, "51.400", "-16.380", "0.050", "5.0"},
    };
    // The same form is shown for each case with only DetectorType changed, so the defaults follow
    // the type at each showing.
    start(3);
    for (const Case &c : cases) {
        config().DetectorType = c.type;
        // ForgetPercentage is set to 50 before each showing; type 4 keeps it and type 3 resets it
        // to 100.
        config().StandAloneMeas.ForgetPercentage = 50;
        form->FormShow();
        const core::DeviceConfig &d = config();
        EXPECT_EQ(form->gbThermistor->title(), c.title);
        EXPECT_FLOAT_EQ(d.TempSensorFit[0][0], 118.68976f);
        EXPECT_FLOAT_EQ(d.TempSensorFit[0][4], 0.1992981f);
        EXPECT_FLOAT_EQ(d.TempSensorFit[2][0], c.fit0);
        EXPECT_FLOAT_EQ(d.TempSensorFit[2][1], c.fit1);
        EXPECT_FLOAT_EQ(d.TempSensorFit[2][2], 0.0f);
        EXPECT_FLOAT_EQ(d.TecDacFit[0], 1.51f);
        EXPECT_FLOAT_EQ(d.TecDacFit[1], c.dac1);
        EXPECT_FLOAT_EQ(d.TecSetpoint, c.setpoint);
        EXPECT_EQ(form->edtThermistorX[0]->text(), c.x0);
        EXPECT_EQ(form->edtThermistorX[1]->text(), c.x1);
        EXPECT_EQ(form->edtThermistorX[2]->text(), "0.0");
        EXPECT_EQ(form->edtTecDACX1->text(), c.dac1Text);
        EXPECT_EQ(form->edtTecSetPoint->text(), c.setpointText);
        EXPECT_TRUE(form->chkTecEnable->isChecked());
        // The dynamic dark defaults are not those of the NIR detector.
        EXPECT_EQ(d.StandAloneMeas.ForgetPercentage, c.type == 4 ? 50 : 100) << int(c.type);
    }
}

TEST_F(BoardForm, DetectorListAndAnUnknownType)
{
    start(3);
    config().DetectorType = 12;
    form->FormShow();
    // Type 12 has no list item, so nothing is selected and the exit handler leaves the type as it
    // is.
    EXPECT_EQ(form->cbDetectorType->currentIndex(), -1);
    EXPECT_TRUE(form->cbDetectorType->currentText().isEmpty());
    form->cbDetectorTypeExit();
    EXPECT_EQ(config().DetectorType, 12) << "no selection changes nothing";

    // Pairs of list index, then detector type and pixel count: the type is the index plus one, for
    // example index 4 gives type 5 with 3648 pixels.
    const std::pair<int, std::pair<int, int>> items[] = {{4, {5, 3648}}, {5, {6, 102}}, {7, {8, 512}}, {0, {1, 256}}};
    for (const auto &[item, expected] : items) {
        form->cbDetectorType->setCurrentIndex(item);
        form->cbDetectorTypeExit();
        EXPECT_EQ(config().DetectorType, expected.first) << item;
        EXPECT_EQ(config().NrPixels, expected.second) << item;
    }
}

TEST_F(BoardForm, ExitHandlersTakeTheirValuesWithinTheirLimits)
{
    start(3);
    form->FormShow();
    struct Case {
        QLineEdit *edit;
        void (service::TfrmKR4107SVR::*exit)();
        const char *text;
        std::function<int()> field;
        int expected;
    };
    auto start_ = [this] { return int(config().StandAloneMeas.StartPixel); };
    auto stop = [this] { return int(config().StandAloneMeas.StopPixel); };
    auto smooth = [this] { return int(config().StandAloneMeas.SmoothPixels); };
    using F = service::TfrmKR4107SVR;
    // Limits by case: StartPixel takes 0 to 2047 and falls to 0 outside, StopPixel falls to 2047
    // outside, and SmoothPixels is clamped to 0 to 100. 65636 taken modulo 65536 would be 100,
    // which the case rules out.
    const Case cases[] = {
        {form->edtStartPixel, &F::edtStartPixelExit, "100", start_, 100},
        {form->edtStartPixel, &F::edtStartPixelExit, "-5", start_, 0},
        {form->edtStartPixel, &F::edtStartPixelExit, "2047", start_, 2047},
        {form->edtStartPixel, &F::edtStartPixelExit, "2048", start_, 0},
        {form->edtStartPixel, &F::edtStartPixelExit, "65636", start_, 0},  // no wrap to 100
        {form->edtStopPixel, &F::edtStopPixelExit, "100", stop, 100},
        {form->edtStopPixel, &F::edtStopPixelExit, "-1", stop, 2047},
        {form->edtStopPixel, &F::edtStopPixelExit, "5000", stop, 2047},
        {form->edtSmoothPix, &F::edtSmoothPixExit, "7", smooth, 7},
        {form->edtSmoothPix, &F::edtSmoothPixExit, "-3", smooth, 0},
        {form->edtSmoothPix, &F::edtSmoothPixExit, "150", smooth, 100},
    };
    for (const Case &c : cases) {
        c.edit->setText(c.text);
        ((*form).*c.exit)();
        EXPECT_EQ(c.field(), c.expected) << c.edit->objectName().toStdString() << " " << c.text;
    }

    // Reals: ',' accepted; a bad text told and the value kept.
    form->edtWLX[1]->setText("0,5");
    form->edtWLXExit(1);
    EXPECT_FLOAT_EQ(config().WavelengthFit[1], 0.5f);
    form->edtGain1->setText("2.25");
    form->edtGain1Exit();
    form->edtOffSet1->setText("-0.05");
    form->edtOffSet1Exit();
    form->edtExtOffSet->setText("1,5");
    form->edtExtOffSetExit();
    EXPECT_FLOAT_EQ(config().Gain[0], 2.25f);
    EXPECT_FLOAT_EQ(config().Offset[0], -0.05f);
    EXPECT_FLOAT_EQ(config().ExtOffset, 1.5f);
    // A text that is no number and 1e39, beyond float range, are both told and leave the gain at
    // 2.25, which the edit shows again.
    form->edtGain1->setText("abc");
    form->edtGain1Exit();
    form->edtGain1->setText("1e39");  // no 4-byte float
    form->edtGain1Exit();
    EXPECT_FLOAT_EQ(config().Gain[0], 2.25f);
    EXPECT_EQ(form->edtGain1->text(), "2.25") << "the gain in use shown again";
    EXPECT_EQ(dialogs.shown(),
              (QStringList{"abc is not a valid value (-3.4E+38 to 3.4E+38).", "1e39 is not a valid value (-3.4E+38 to 3.4E+38)."}));

    // A pixel text that is no integer raises the conversion error; nothing changes.
    form->edtStartPixel->setText("12");
    form->edtStartPixelExit();
    form->edtStartPixel->setText("x");
    // A non-integer pixel text makes the handler throw platform::EConvertError instead of showing
    // a message, and StartPixel stays at 12.
    EXPECT_THROW(form->edtStartPixelExit(), platform::EConvertError);
    EXPECT_EQ(config().StandAloneMeas.StartPixel, 12);
}

TEST_F(BoardForm, SyncRoleByTheRadioGroup)
{
    start(3);
    // Radio item 0 gives role '1', item 1 gives '3', item 2 gives '2'.
    const std::pair<int, char> roles[] = {{1, '3'}, {2, '2'}, {0, '1'}};
    for (const auto &[item, role] : roles) {
        form->rdgSYNC->setItemIndex(item);
        form->rdgSYNCClick();
        EXPECT_EQ(global.SecureBlocks[0].SyncRole, role) << item;
    }
}

TEST_F(BoardForm, ImportTakesTheCoefficientsTheBenchAndItsDetector)
{
    start(3);
    form->FormShow();
    // Role '2' beforehand; the import resets it to '1' and selects item 0.
    global.SecureBlocks[0].SyncRole = '2';
    const QString cfg = writeBench(benchLines("5800123", "Sony ILX511 2048", "100"));
    import(cfg);
    EXPECT_TRUE(told().isEmpty()) << told().join('\n').toStdString();

    // The edits show the coefficients read from the .cfg: 190.25, 0.375, -2.5e-5 and 1e-9, as
    // written by writeBench.
    EXPECT_EQ(form->edtWLX[0]->text(), "190.250");
    EXPECT_EQ(form->edtWLX[1]->text(), "0.375000");
    EXPECT_EQ(form->edtWLX[2]->text(), "-2.500000E-0005");
    EXPECT_EQ(form->edtWLX[3]->text(), "1.000000E-0009");
    EXPECT_FLOAT_EQ(config().WavelengthFit[0], 190.25f);
    EXPECT_FLOAT_EQ(config().WavelengthFit[2], -2.5e-5f);

    EXPECT_EQ(BenchInfo.BenchSerial(), "5800123");
    EXPECT_EQ(BenchInfo.GratingCode(), "AB");
    EXPECT_EQ(BenchInfo.line(29), "line 29");
    EXPECT_EQ(BenchInfo.TestStatus(), "00000000000000010001000100000001") << "all tests done: finished";
    EXPECT_EQ(BenchInfo.line(37), "line 37");

    // "Sony" comes before "511".
    EXPECT_EQ(config().DetectorType, 3);
    EXPECT_EQ(config().NrPixels, 2048);
    EXPECT_EQ(form->cbDetectorType->currentText(), "ILX554");
    // The import also sets gain 1.2, offset -0.07 and external offset 0 for this detector, shown
    // with two or three decimals.
    EXPECT_FLOAT_EQ(config().Gain[0], 1.2f);
    EXPECT_FLOAT_EQ(config().Offset[0], -0.07f);
    EXPECT_FLOAT_EQ(config().ExtOffset, 0.0f);
    EXPECT_EQ(form->edtGain1->text(), "1.20");
    EXPECT_EQ(form->edtOffSet1->text(), "-0.070");
    EXPECT_EQ(form->edtExtOffSet->text(), "0.00");
    EXPECT_EQ(config().StandAloneMeas.StopPixel, 2047);
    // SmoothPixels 3 is the Sony rule's value for slit 100, as in DetectorRules.
    EXPECT_EQ(config().StandAloneMeas.SmoothPixels, 3);
    EXPECT_EQ(form->edtSmoothPix->text(), "3");
    EXPECT_EQ(global.SecureBlocks[0].SyncRole, '1');
    EXPECT_EQ(form->rdgSYNC->itemIndex(), 0);

    // A NIR bench with "1.7": its own external offset.
    import(writeBench(benchLines("5800124", "NIR 256 1.7", "500"), "5800124CD"));
    EXPECT_EQ(config().DetectorType, 4);
    EXPECT_EQ(config().NrPixels, 256);
    EXPECT_EQ(form->edtExtOffSet->text(), "1.230");
    EXPECT_EQ(config().StandAloneMeas.SmoothPixels, 4);
}

TEST_F(BoardForm, AMissingInfoFileOrCancelStillSetTheSyncRole)
{
    start(3);
    form->FormShow();
    global.SecureBlocks[0].SyncRole = '3';
    const QString cfg = writeBench({});
    import(cfg);
    const QString info = share() + "/benches/58001xx/data 5800123AB/5800123.ini";
    // A missing .ini is reported once with its full path, yet the coefficients are still taken.
    EXPECT_EQ(told(), QStringList{info + "cannot be found. Spectrometer options in Calibration certificate "
                                                  "must be entered manually"});
    EXPECT_FLOAT_EQ(config().WavelengthFit[0], 190.25f) << "the coefficients are taken";
    EXPECT_EQ(config().DetectorType, 3);
    EXPECT_EQ(global.SecureBlocks[0].SyncRole, '1');

    global.SecureBlocks[0].SyncRole = '2';
    config().WavelengthFit[0] = 1.0f;
    // Cancel leaves the coefficients untouched but still sets the sync role to '1'.
    dialogs.answerFiles({}, {}, platform::mrCancel);
    form->btnImportCfgClick();
    EXPECT_FLOAT_EQ(config().WavelengthFit[0], 1.0f);
    EXPECT_EQ(global.SecureBlocks[0].SyncRole, '1');
    EXPECT_EQ(form->rdgSYNC->itemIndex(), 0);
}

TEST_F(BoardForm, SerialChecksOlderBenchesAndIncompleteTests)
{
    start(3);
    form->FormShow();
    const QString bad = "Incorrect Torvadin Serial Number, %1 cannot be loaded";
    struct Case {
        const char *serial;
        int messages;
    } faults[] = {{"580012", 1}, {"58001A3", 1}, {"58A1B2", 3}};
    for (const Case &c : faults) {
        dialogs.clear();
        import(writeBench(benchLines(c.serial, "Sony", "50")));
        EXPECT_EQ(told().size(), c.messages) << c.serial;
        EXPECT_TRUE(told().contains(bad.arg(c.serial))) << c.serial;
        EXPECT_TRUE(BenchInfo.TestStatus().isEmpty()) << "lines 30 on are not read for a bad serial";
        EXPECT_EQ(config().DetectorType, 3) << "the detector rules still apply";
    }

    // Older benches: below 5800001, or third and fourth digits above 13.
    for (const char *serial : {"5700001", "5815001"}) {
        dialogs.clear();
        import(writeBench(benchLines(serial, "Sony", "50", "1111")));
        EXPECT_TRUE(told().isEmpty()) << serial;
        EXPECT_EQ(BenchInfo.TestStatus(), "22202220222022202220222022222220222222222222222222") << serial;
        EXPECT_EQ(BenchInfo.BoardText(), "USB2 (kr4107)");
        EXPECT_TRUE(BenchInfo.line(32).isEmpty());
        EXPECT_EQ(BenchInfo.ConnectorText(), "SMA");
        EXPECT_EQ(BenchInfo.line(37), "-");
    }

    // The warm and second cold tests not done: the error dialog, and the bench not finished.
    dialogs.clear();
    // Status with tests missing. The queued answer is the exact text expected, and unanswered() of
    // zero proves it was shown.
    const QString status = "000000000000000100000000000000000";
    dialogs.answerFiles({}, {writeBench(benchLines("5800125", "Sony", "50", status))});
    dialogs.answer("Volgende tests zijn niet gedaan: Warm 2eKoud");
    form->btnImportCfgClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(BenchInfo.TestStatus(), status);
}

TEST_F(BoardForm, BoardTemperatureColourAtItsLimits)
{
    start(3);
    form->FormShow();
    // T = V.
    const char *identity[5] = {"0", "1", "0", "0", "0"};
    // Identity coefficients make the shown temperature equal the injected voltage, so the limits
    // can be set in volts.
    for (int i = 0; i < 5; ++i)
        form->edtNTC1X[static_cast<std::size_t>(i)]->setText(identity[i]);
    // Alarm below 10 or above 50; 10 and 50 themselves raise none.
    const std::pair<float, bool> cases[] = {{9.99f, true}, {10.0f, false}, {50.0f, false}, {50.01f, true}};
    for (const auto &[volts, alarm] : cases) {
        virt::SetAnalogInput("BA", platform::QVX_AIN_BOARD_THERMISTOR, volts);
        form->TempTimerTimer();
        EXPECT_EQ(form->temperatureAlarm(), alarm) << volts;
        // In alarm the edit turns red and grows to a height of 160; otherwise it is white at 21.
        EXPECT_EQ(form->edtTemp->palette().color(QPalette::Base), alarm ? QColor(Qt::red) : QColor(Qt::white)) << volts;
        EXPECT_EQ(form->edtTemp->maximumHeight(), alarm ? 160 : 21) << volts;
    }
    EXPECT_EQ(form->edtTemp->text(), "50.01");

    // The timer follows the board thermistor; with the cooler enabled the detector too.
    for (int i = 0; i < 5; ++i)
        form->edtThermistorX[static_cast<std::size_t>(i)]->setText(identity[i]);
    virt::SetAnalogInput("BA", platform::QVX_AIN_BOARD_THERMISTOR, 25.5f);
    virt::SetAnalogInput("BA", platform::QVX_AIN_DETECTOR_THERMISTOR, 4.25f);
    // Advances the fixture's clock by 60 so TempTimer fires on its own rather than by a direct
    // call.
    pass(60);
    EXPECT_EQ(form->edtTemp->text(), "25.50");
    EXPECT_EQ(form->edtDetTemp->text(), "4.25");
    EXPECT_FALSE(form->temperatureAlarm());

    // An edit that holds no number ends the tick; closing stops the timer.
    form->edtNTC1X[0]->setText("x");
    virt::SetAnalogInput("BA", platform::QVX_AIN_BOARD_THERMISTOR, 30.0f);
    pass(60);
    // The tick ended at the bad coefficient, so the new reading of 30 never shows.
    EXPECT_EQ(form->edtTemp->text(), "25.50");
    form->FormClose();
    EXPECT_FALSE(form->TempTimer->isEnabled());
}

TEST_F(BoardForm, SetButtonsWriteTheConfigurationOnlyWhenItWasRead)
{
    start(3);
    form->FormShow();
    form->edtThermistorX[0]->setText("50.5");
    form->edtTecSetPoint->setText("7.5");
    form->chkTecEnable->setChecked(false);
    virt::ClearCallLog();
    // One QVX_SetParameter call with the instrument handle; the EEPROM then holds the edited
    // values and the FormShow defaults.
    form->btnSetClick();
    EXPECT_EQ(calls({"QVX_SetParameter"}), QStringList{"QVX_SetParameter(" + h() + ")"});
    EXPECT_EQ(dialogs.shown(), QStringList{kStored});
    EXPECT_FLOAT_EQ(virt::Eeprom("BA")->TempSensorFit[2][0], 50.5f);
    EXPECT_FLOAT_EQ(virt::Eeprom("BA")->TecSetpoint, 7.5f);
    EXPECT_EQ(virt::Eeprom("BA")->TecEnable, 0);
    EXPECT_FLOAT_EQ(virt::Eeprom("BA")->StandAloneMeas.LaserWavelength, 785.0f) << "the shown defaults went too";

    // A value no 4-byte field holds is told, and nothing is taken or goes to the device.
    const QString x1 = form->edtThermistorX[1]->text();
    // With a bad coefficient no edit is taken, not even the valid set point 9.5, and no call goes
    // out.
    for (const char *typed : {"abc", "1e39"}) {
        dialogs.clear();
        virt::ClearCallLog();
        form->edtTecSetPoint->setText("9.5");
        form->edtThermistorX[1]->setText(typed);
        form->btnSetClick();
        EXPECT_EQ(dialogs.shown(), QStringList{QString(typed) + " is not a valid value (-3.4E+38 to 3.4E+38)."});
        EXPECT_TRUE(calls({"QVX_SetParameter"}).isEmpty());
        EXPECT_FLOAT_EQ(config().TecSetpoint, 7.5f);
    }
    form->edtThermistorX[1]->setText(x1);

    // The write fails: told; the new values stay in memory.
    dialogs.clear();
    // A failing QVX_SetParameter: memory holds the new 8.5 while the EEPROM keeps 7.5.
    virt::InjectFault({.call = "QVX_SetParameter"});
    form->edtTecSetPoint->setText("8.5");
    form->btnSetClick();
    EXPECT_EQ(dialogs.shown(), QStringList{kFailed});
    EXPECT_FLOAT_EQ(config().TecSetpoint, 8.5f);
    EXPECT_FLOAT_EQ(virt::Eeprom("BA")->TecSetpoint, 7.5f);

    // A configuration that was not read never reaches the device.
    dialogs.clear();
    virt::ClearCallLog();
    // Marking the configuration unread makes both Set buttons report failure without any device
    // call.
    global.DeviceConfigRead[0] = false;
    form->btnSetClick();
    form->btnSet2Click();
    EXPECT_TRUE(calls({"QVX_SetParameter"}).isEmpty());
    EXPECT_EQ(dialogs.shown(), (QStringList{kFailed, kFailed}));
}

TEST_F(BoardForm, BlackenedPixelCountsAreBytes)
{
    start(3);
    form->FormShow();
    // Counts are bytes: 255 passes; 256, -1 and text that is no number are each told and stored as
    // 0. The kStored message follows the warnings.
    const std::vector<std::tuple<const char *, const char *, int, int, QStringList>> cases = {
        {"255", "3", 255, 3, {}},
        {"256", "0", 0, 0, {"256 is not a valid value."}},
        {"-1", "abc", 0, 0, {"-1 is not a valid value.", "abc is not a valid value."}},
    };
    // Snapshot of the secure block, to show btnSet2Click writes through QVX_SetParameter only,
    // with no QVX_SetSecure call.
    const core::SecureBlock before = global.SecureBlocks[0];
    for (const auto &[left, right, l, r, warnings] : cases) {
        dialogs.clear();
        for (const QString &w : warnings)
            dialogs.answer(w);
        virt::ClearCallLog();
        form->edtLeftBlack->setText(left);
        form->edtRightBlack->setText(right);
        form->btnSet2Click();
        EXPECT_EQ(global.BlackPixelsLeft[0], l) << left;
        EXPECT_EQ(global.BlackPixelsRight[0], r) << right;
        EXPECT_EQ(dialogs.shown(), QStringList(warnings) << kStored) << left;
        EXPECT_EQ(calls({"QVX_SetParameter", "QVX_SetSecure"}), QStringList{"QVX_SetParameter(" + h() + ")"});
    }
    EXPECT_EQ(core::RecordBytes(global.SecureBlocks[0]), core::RecordBytes(before)) << "the protected block is untouched";

    // Shown again at the next showing.
    form->edtLeftBlack->setText("12");
    form->edtRightBlack->setText("34");
    form->btnSet2Click();
    // FormShow reads the stored counts back into the edits.
    form->FormShow();
    EXPECT_EQ(form->edtLeftBlack->text(), "12");
    EXPECT_EQ(form->edtRightBlack->text(), "34");
}

TEST_F(BoardForm, TheInstructionTextOpensOnlyWhenItExists)
{
    start(3);
    // Records desktop open requests instead of launching anything.
    testsupport::DesktopRecorder desktop;
    // With no instruction file, nothing opens and nothing is told.
    form->Button2Click();
    EXPECT_TRUE(desktop.opened().isEmpty());
    QDir().mkpath(share() + "/instructions");
    kit::WriteTextLines(share() + "/instructions/Blackened pixels.txt", {"tel de pixels"});
    form->Button2Click();
    EXPECT_EQ(desktop.opened(), QStringList{share() + "/instructions/Blackened pixels.txt"});
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace boardassembly_test
