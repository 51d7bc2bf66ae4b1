/*
 * Drives the detector test window and its defaults dialog against a virtual instrument "DT". It
 * checks the criteria file both forms read and write, the digital and PWM outputs each test sends,
 * picture numbering and batch names, the save log, and opening the window from the main menu. The
 * DetectorTest fixture adds the instrument with a chosen type, cooler and gain, then starts the
 * application and forms. stop() resets state so a loop can start another type. Expected outputs
 * are read back from the virtual call log, filtered to the two output calls.
 */
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "mainwindow/window/launchers.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/jpeg.h"
#include "platform/kr4107/kr4107.h"
#include "service/detectorcriteria.h"
#include "service/serviceapplication.h"
#include "service_fixture.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/uinames.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace detectortest_test {

using core::global;
using service::DetectorCriteria;
using servicetest::ServiceFixture;
namespace virt = platform::virt;

class DetectorTest : public ServiceFixture {
protected:
    // Channel 0 on a detector of this type, its cooler and gain as given.
    void start(uint8_t type, bool cooler = false, float gain = 1.0f)
    {
        // The EEPROM cooler flag and channel 0 gain are set after the instrument is added and
        // before startUp. The gain is what ShowingTurnsTheLightOff checks against each type.
        ASSERT_TRUE(virt::AddInstrument(device(QStringLiteral("DT"), type)));
        virt::Eeprom(QStringLiteral("DT"))->TecEnable = cooler ? 1 : 0;
        virt::Eeprom(QStringLiteral("DT"))->Gain[0] = gain;
        startUp();
        makeForms();
        // The dialog log is cleared so each test sees only the messages its own actions raise.
        dialogs.clear();
        dialogs.acceptMessages(true);
    }
    void stop() { resetState(); }
    // Both the defaults dialog and the test window use this one file: 20 records of eight entries
    // each.
    QString criteriaFile() const { return share() + QStringLiteral("/detector/detcritUSB2.ini"); }
    QString batchFolder(const QString &detector, const QString &batch = QStringLiteral("test")) const
    {
        // Pictures and the test.txt log go under detector/<detector log name>/<batch>, and the
        // batch is "test" unless edited.
        return share() + QStringLiteral("/detector/") + detector + u'/' + batch;
    }
    QStringList criteriaShown() const
    {
        QStringList out;
        // The order matches the eight fields of a record in the file and in DetectorCriteria: max
        // noise, avg noise, allowed hot pixels, hot pixel factor, PRNU, avg PRNU, min S/N, avg
        // S/N.
        for (QLineEdit *e : {test->edtCMaxNoise, test->edtCavgNoise, test->edtAllowedHotPix, test->edtHotPixFactor,
                             test->edtCPRNU, test->edtCavgPRNU, test->edtCMinSN, test->edtCAvgSN})
            out << e->text();
        return out;
    }
    QString h() const { return QString::number(handle(QStringLiteral("DT"))); }
    // Gives the exact call text for digital output 3 on the instrument's handle, compared as a
    // string with the call log.
    QString digOut(int value) const { return QStringLiteral("QVX_SetDigOut(%1,3,%2)").arg(h()).arg(value); }
    // Gives PWM channel 0 at the given frequency and duty. Duty 0 is the dark setting the noise
    // and hot pixel tests send.
    QString pwm(int hertz, int duty) const { return QStringLiteral("QVX_SetPwmOut(%1,0,%2,%3)").arg(h()).arg(hertz).arg(duty); }
    static QStringList outputCalls() { return calls({"QVX_SetDigOut", "QVX_SetPwmOut"}); }
};

TEST(DetectorCriteriaTables, RecordIndexAndNamesByTypeAndCooler)
{
    struct Case {
        uint8_t type;
        bool cooler;
        int record;
        const char *logName;
        const char *defaultsName;
    } cases[] = {
        {4, true, 20, "NIR_TEC", "H9201-256 (NIR2.x)"},
        {4, false, 4, "NIR_1.7", "H9201-256 (NIR1.7)"},
        {3, true, 3, "Sony-ILX554", "SonyILX554 - 2048"},
        {9, false, 9, "S9840_2048x14", "Ham S9840 - 2048"},
        {10, false, 10, "Sony-ILX511", "SonyILX511 - 2048L"},
        {0, false, 11, "Unknown_Detector", "Unknown detector"},
        {12, false, 11, "Unknown_Detector", "Unknown detector"},
    };
    for (const Case &c : cases) {
        // Record numbers count from 1. Among these cases the cooler changes only type 4's record:
        // 20 with the cooler, 4 without. Types 0 and 12 fall back to record 11 and the unknown
        // names.
        EXPECT_EQ(service::CriteriaRecordIndex(c.type, c.cooler), c.record) << int(c.type);
        EXPECT_EQ(service::DetectorLogName(c.type, c.cooler), QLatin1String(c.logName));
        EXPECT_EQ(service::DetectorDefaultsName(c.type, c.cooler), QLatin1String(c.defaultsName));
    }
}

TEST_F(DetectorTest, EachFormWritesItsOwnDefaultsWhenTheFileIsMissing)
{
    struct Record {
        int record;
        DetectorCriteria values;
    };
    // The dialog and the window each carry their own defaults, so whichever form first finds the
    // file missing decides its contents. For example, record 3 holds S/N 150/250 from the dialog
    // but 100/150 from the window.
    const std::vector<Record> dialogRecords{{1, {12, 9, 0, 10, 3, 1, 1500, 1800}}, {3, {15, 12, 0, 10, 5, 1, 150, 250}},
                                            {6, {20, 17, 0, 10, 10, 2, 700, 800}}, {15, {15, 12, 0, 10, 5, 1, 150, 250}},
                                            {20, {10, 5, 5, 10, 3, 1, 1000, 1500}}};
    const std::vector<Record> windowRecords{{3, {15, 10, 0, 10, 5, 1, 100, 150}}, {5, {15, 10, 0, 10, 5, 1, 200, 250}},
                                            {7, {20, 17, 0, 10, 10, 2, 400, 450}}, {8, {16, 13, 0, 10, 3, 1, 1500, 1800}},
                                            {20, {15, 10, 0, 10, 5, 1, 100, 150}}};
    start(core::DetectorSonyILX554);

    // The defaults dialog first: its table, and the current record shown.
    defaults->FormShow();
    service::CriteriaTable read = service::ReadCriteriaFile(criteriaFile());
    for (const Record &r : dialogRecords)
        EXPECT_EQ(read[r.record - 1], r.values) << "dialog, record " << r.record;
    EXPECT_EQ(defaults->Edit1->text(), "SonyILX554 - 2048");
    EXPECT_EQ(defaults->edtCavgNoise->text(), "12.0");
    EXPECT_EQ(defaults->edtCMinSN->text(), "150");
    // The file: eight lines a record, reals in the settings form, the hot pixels whole.
    const QStringList lines = kit::ReadTextLines(criteriaFile());
    // 20 records of 8 make 160 entries, and record 20 starts at index 152. Index 154 is its
    // allowed hot pixels, written as the integer "5". Index 159 is its average S/N, 1500, in the
    // fourteen-decimal exponent form.
    ASSERT_EQ(lines.size(), 160);
    EXPECT_EQ(lines[0], " 1.20000000000000E+0001");
    EXPECT_EQ(lines[152 + 2], "5");
    EXPECT_EQ(lines[152 + 7], " 1.50000000000000E+0003");

    // The test window first: its own table.
    QFile::remove(criteriaFile());
    test->btnDefaultClick();
    read = service::ReadCriteriaFile(criteriaFile());
    for (const Record &r : windowRecords)
        EXPECT_EQ(read[r.record - 1], r.values) << "window, record " << r.record;
    // The ILX554 is type 3, so the window shows record 3 of its own table. Reals show one decimal;
    // hot pixels and S/N show whole.
    EXPECT_EQ(criteriaShown(), (QStringList{"15.0", "10.0", "0", "10.0", "5.0", "1.0", "100", "150"}));

    // An existing file is read, in any real notation, and left as it is.
    QStringList edited = lines;
    // Record 3 spans indexes 16 to 23, so 16 is its first field and 23 its last.
    edited[16] = "7.4";     // record 3, maximum noise
    edited[23] = "2.2E2";   // record 3, average S/N
    kit::WriteTextLines(criteriaFile(), edited);
    test->btnDefaultClick();
    // The values come from the dialog's record 3 with the two edits, and 2.2E2 shows as 220.
    EXPECT_EQ(criteriaShown(), (QStringList{"7.4", "12.0", "0", "10.0", "5.0", "1.0", "150", "220"}));
    // Reading leaves the hand-edited text as it is; nothing is rewritten in the exponent form.
    EXPECT_EQ(kit::ReadTextLines(criteriaFile()), edited);
}

TEST_F(DetectorTest, ACriterionBeyondAFourByteFloatIsRefusedWhetherReadOrTyped)
{
    start(core::DetectorSonyILX554);
    test->btnDefaultClick();
    const QStringList good = kit::ReadTextLines(criteriaFile());
    const QStringList shown = criteriaShown();
    struct Case {
        int line;  // 0-based: record 3's maximum noise, record 3's average S/N, record 20's PRNU
        const char *value;
    };
    // 1E39 and -4E38 lie beyond a float's range of about 3.4E38, and +Inf is not finite. Each is
    // refused rather than stored.
    for (const Case &c : {Case{16, "1E39"}, Case{23, "-4E38"}, Case{156, "+Inf"}}) {
        SCOPED_TRACE(c.value);
        QStringList damaged = good;
        damaged[c.line] = QLatin1String(c.value);
        kit::WriteTextLines(criteriaFile(), damaged);
        dialogs.clear();
        // The message counts entries from 1, hence c.line + 1.
        dialogs.answer(QStringLiteral("Invalid numeric input in \"%1\", line %2: \"%3\"")
                           .arg(criteriaFile())
                           .arg(c.line + 1)
                           .arg(QLatin1String(c.value)));
        platform::RunHandler([this] { test->btnDefaultClick(); });
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // A refused file changes neither the fields shown nor the file.
        EXPECT_EQ(criteriaShown(), shown);
        EXPECT_EQ(kit::ReadTextLines(criteriaFile()), damaged);
    }

    // Typed in the defaults dialog: the conversion error, and the file stays as it was.
    kit::WriteTextLines(criteriaFile(), good);
    dialogs.clear();
    // Once the dialog for the ILX554 defaults is up, the S/N edit is given a value that fails
    // float conversion.
    dialogs.then("SonyILX554 - 2048", [this](const platform::DialogRequest &) { defaults->edtCAvgSN->setText("1E39"); });
    dialogs.answer("'1E39' is not a valid floating point value");
    platform::RunHandler([this] { test->SetDefaults1Click(); });
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The conversion error stops the save before anything is written.
    EXPECT_EQ(kit::ReadTextLines(criteriaFile()), good);
    EXPECT_EQ(criteriaShown(), shown);
}

TEST_F(DetectorTest, TheCooledDetectorUsesRecordTwenty)
{
    // stop() at the end of each pass resets state so the next pass can add the instrument again.
    for (const bool cooler : {true, false}) {
        start(core::DetectorHam92xx, cooler);
        test->btnDefaultClick();
        const QStringList record20{"15.0", "10.0", "0", "10.0", "5.0", "1.0", "100", "150"};
        const QStringList record4{"15.0", "12.0", "0", "10.0", "5.0", "1.0", "150", "250"};
        // Type 4 reads record 20 with its cooler and record 4 without, as the tables test maps.
        EXPECT_EQ(criteriaShown(), cooler ? record20 : record4);
        defaults->FormShow();
        EXPECT_EQ(defaults->Edit1->text(), cooler ? "H9201-256 (NIR2.x)" : "H9201-256 (NIR1.7)");
        stop();
    }
}

TEST_F(DetectorTest, ShowingTurnsTheLightOffAndChecksTheGain)
{
    struct Case {
        uint8_t type;
        float gain;
        const char *warning;  // empty: none
        const char *duty;
    } cases[] = {
        {1, 1.0f, "", "50"},
        {2, 1.01f, "GAIN setting for this detector incorrect, should be gain = 1.0", "0"},
        {3, 1.0f, "GAIN setting for this detector incorrect, should be gain = 1.2", "45"},
        {3, 1.2f, "", "45"},
        {5, 1.15f, "", "50"},
        {6, 1.0f, "", "20"},
        {8, 7.0f, "", "50"},
        {9, 1.0f, "GAIN setting for this detector incorrect, should be gain = 3.0", "50"},
        {10, 1.6f, "", "45"},
        {10, 1.5f, "GAIN setting for this detector incorrect, should be gain = 1.6", "45"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        start(c.type, false, c.gain);
        // Sets a lit PWM first, so FormShow's switch to 300000 Hz at duty 0 can be seen.
        platform::QVX_SetPwmOut(handle(QStringLiteral("DT")), 0, 1000, 70);
        test->FormShow();
        EXPECT_EQ(virt::PwmOutput(QStringLiteral("DT"), 0), (virt::PwmSetting{300000, 0}));
        // A gain that differs from the type's required value shows one warning: 1.0 for type 2,
        // 1.2 for 3, 3.0 for 9, 1.6 for 10. A difference of 0.01 is enough.
        EXPECT_EQ(dialogs.shown(), *c.warning ? QStringList{QLatin1String(c.warning)} : QStringList{});
        // Edit2 shows the type's light duty; type 2 shows 0.
        EXPECT_EQ(test->Edit2->text(), QLatin1String(c.duty));
        // Showing also sets the charts to 16500 counts and pixels up to 2047, turns saturation
        // detection on, disables Next, starts numbering at 0001 and creates the detector folder.
        EXPECT_EQ(test->ChartCounts->leftAxis().maximum(), 16500);
        EXPECT_EQ(test->ChartCounts->bottomAxis().maximum(), 2047);
        EXPECT_EQ(test->ChartWatts->bottomAxis().maximum(), 2047);
        EXPECT_EQ(global.MeasConfigs[0].SaturationDetection, 1);
        EXPECT_FALSE(test->btnNext->isEnabled());
        EXPECT_EQ(test->edtSeqNr->text(), "0001");
        EXPECT_TRUE(kit::DirectoryExists(dir.file("detector")));
        EXPECT_EQ(test->noiseScanIndex(), -1);
        stop();
    }
    start(core::DetectorHam92xx);
    test->FormShow();
    // Type 4 opens with a hot pixel integration time of 100.
    EXPECT_EQ(test->edtIntTimeHotPix->text(), "100");
}

TEST_F(DetectorTest, EachTestProgramsTheDevice)
{
    struct Case {
        uint8_t type;
        float lightTime;  // 0: the detector's minimum
        int hertz;
        int duty;
        const char *timeRange;  // the detector's integration times
    } cases[] = {
        {3, 0, 300000, 45, "1.10 to 600000.00"},
        {4, 0.6f, 166667, 50, "0.52 to 600000.00"},
        {5, 0.25f, 300000, 50, "0.01 to 600000.00"},
        {7, 0.25f, 300000, 20, "0.07 to 600000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        start(c.type);
        test->FormShow();
        global.MeasConfigs[0].StartPixel = 100;
        // Lit tests use the case's time, or the minimum integration time when it is 0. Type 3's
        // minimum shows as 1.10 in the range message.
        const float lightTime = c.lightTime > 0 ? c.lightTime : core::MinIntegrationTime(0);

        virt::ClearCallLog();
        test->edtNrNoiseScans->setText("250");
        test->btnTestNoiseClick();
        // The noise test runs dark: output 3 off, then PWM duty 0. The 250 requested scans are
        // capped at 200, and the full pixel range 0 to 2047 replaces start pixel 100.
        EXPECT_EQ(outputCalls(), (QStringList{digOut(0), pwm(300000, 0)}));
        EXPECT_EQ(test->edtNrNoiseScans->text(), "200");
        EXPECT_EQ(test->lblScans->text(), "0 of 200");
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, core::MinIntegrationTime(0));
        EXPECT_EQ(core::MainUi().text(ui::EditIntTime), kit::FixedText(core::MinIntegrationTime(0), 2));
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
        EXPECT_EQ(global.MeasConfigs[0].StartPixel, 0);
        EXPECT_EQ(global.MeasConfigs[0].StopPixel, 2047);
        EXPECT_FALSE(test->btnTestPRNU->isEnabled());
        EXPECT_EQ(test->noiseScanIndex(), 0);

        virt::ClearCallLog();
        test->Edit1->setText("80");
        test->btnTestPRNUClick();
        // The PRNU test lights up: output 3 on, then the type's PWM, for example type 4 at 166667
        // Hz and duty 50. Averages come from Edit1 and reach the main window.
        EXPECT_EQ(outputCalls(), (QStringList{digOut(1), pwm(c.hertz, c.duty)}));
        EXPECT_EQ(virt::DigitalOutput(QStringLiteral("DT"), 3), 1);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 80u);
        EXPECT_EQ(core::MainUi().text(ui::editAverage), "80");
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, lightTime);
        EXPECT_FALSE(test->btnTestNoise->isEnabled());
        EXPECT_EQ(test->lblPRNU->text(), "PRNU = ");
        EXPECT_TRUE(test->FitSeries->visible());
        EXPECT_TRUE(test->prnuRunning());

        virt::ClearCallLog();
        test->edtHotPixAvg->setText("3");
        test->edtIntTimeHotPix->setText("12,5");
        test->edtHotPixFactor->setText("2");
        test->btnHotpixClick();
        // The hot pixel test sends the dark pair twice. "12,5" parses with a comma as 12.5, and
        // the typed factor 2 reads back as 3.
        EXPECT_EQ(outputCalls(), (QStringList{digOut(0), pwm(300000, 0), digOut(0), pwm(300000, 0)}));
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 3u);
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 12.5f);
        EXPECT_EQ(test->edtHotPixFactor->text(), "3");
        EXPECT_EQ(test->hotPixelScanIndex(), 0);
        // A time no float holds is told, and the test keeps the time in use.
        dialogs.clear();
        // 1e39 is beyond float range. The message lists the type's integration time range, and the
        // field is rewritten as the kept 12.5 with two decimals.
        test->edtIntTimeHotPix->setText("1e39");
        test->btnHotpixClick();
        EXPECT_EQ(dialogs.shown(), QStringList{"1e39 is not a valid value (" + QString(c.timeRange) + ")."});
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 12.5f);
        EXPECT_EQ(test->edtIntTimeHotPix->text(), "12.50");

        virt::ClearCallLog();
        test->edtNrSNScans->setText("250");
        test->btnTestSNClick();
        // The S/N test reverses the PRNU order: PWM first, then output 3. It starts optimising
        // intensity and counts one run.
        EXPECT_EQ(outputCalls(), (QStringList{pwm(c.hertz, c.duty), digOut(1)}));
        EXPECT_EQ(test->edtNrSNScans->text(), "200");
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, lightTime);
        EXPECT_EQ(test->lblScans->text(), "Optimizing SN intensity");
        EXPECT_TRUE(test->snRunning());
        EXPECT_EQ(test->snRuns(), 1);
        stop();
    }
}

TEST_F(DetectorTest, TheTypedDutyAndRunAll)
{
    start(core::DetectorSonyILX554);
    test->FormShow();
    test->Edit2->setText("30");
    // Edit2Exit stores the typed duty, so the next PRNU light uses 30 instead of 45.
    test->Edit2Exit();
    virt::ClearCallLog();
    test->btnTestPRNUClick();
    EXPECT_EQ(outputCalls().last(), pwm(300000, 30));

    // Run all starts with the noise test and leaves the light to it in the S/N set-up.
    test->edtOMaxNoise->setText("1.5");
    virt::ClearCallLog();
    test->btnTestAllClick();
    EXPECT_TRUE(test->runAll());
    // Run all clears the observed noise field and starts the noise test.
    EXPECT_EQ(test->edtOMaxNoise->text(), QString());
    EXPECT_EQ(test->noiseRuns(), 1);
    virt::ClearCallLog();
    test->btnTestSNClick();
    // During run all, the S/N set-up only switches output 3 on and makes no PWM call, leaving the
    // light as it was set.
    EXPECT_EQ(outputCalls(), QStringList{digOut(1)});
    stop();

    // Type 8 shows 50 and stores nothing: its tests use the duty it shares with type 2.
    start(core::DetectorHamS8378);
    test->FormShow();
    test->Edit2->setText("30");
    test->Edit2Exit();
    virt::ClearCallLog();
    test->btnTestPRNUClick();
    // On this type the typed 30 is ignored and PRNU lights with duty 0.
    EXPECT_EQ(outputCalls().last(), pwm(300000, 0));
}

TEST_F(DetectorTest, NextNumbersPastThePicturesOfTheBatch)
{
    start(core::DetectorSonyILX554, false, 1.2f);
    test->FormShow();
    const QString folder = batchFolder(QStringLiteral("Sony-ILX554"));
    QDir().mkpath(folder);
    for (const char *name : {"test0001.jpg", "test0002.jpg", "test0004.jpg", "test9999.jpg", "test09999.jpg"})
        kit::WriteFileBytes(folder + u'/' + QLatin1String(name), "x");
    struct Case {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"0", "0003"}, {" 3,0 ", "0005"}, {"41", "0042"}, {"998", "0999"}, {"999", "1000"}, {"9997", "9998"},
        {"9998", "10000"},  // 9999 is shown as 09999, and that picture exists
    };
    for (const Case &c : cases) {
        test->edtSeqNr->setText(QLatin1String(c.typed));
        test->btnNext->setEnabled(true);
        test->btnNextClick();
        EXPECT_EQ(test->edtSeqNr->text(), QLatin1String(c.shown)) << c.typed;
        // Each click disables Next again; a save enables it.
        EXPECT_FALSE(test->btnNext->isEnabled());
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // A batch that would name another folder is refused.
    for (const char *batch : {"../x", "a/b", "..", "x..y"}) {
        dialogs.clear();
        test->edtBatch->setText(QLatin1String(batch));
        test->edtSeqNr->setText("7");
        dialogs.answer("cannot name a folder").answer("cannot name a folder");
        test->btnNextClick();
        EXPECT_EQ(test->edtSeqNr->text(), "7") << batch;
        ASSERT_EQ(dialogs.shown().size(), 1) << batch;
        test->btnSaveClick();
        EXPECT_EQ(dialogs.shown().size(), 2) << batch;
    }
    EXPECT_FALSE(QDir(share() + "/detector/x").exists());
    EXPECT_FALSE(QDir(share() + "/x").exists());
}

TEST_F(DetectorTest, SaveLogsTheDetectorWithItsPicture)
{
    struct Case {
        uint8_t type;
        bool cooler;
        const char *detector;
        const char *temperatures;
    } cases[] = {
        {core::DetectorSonyILX554, false, "Sony-ILX554", "36.1          "},
        {core::DetectorHam92xx, true, "NIR_TEC", "36.1          25.0          "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detector);
        start(c.type, c.cooler);
        // Board: 118.69 - 70.361 V + 21.02 V^2 - 3.6443 V^3 + 0.1993 V^4 at 2 V; detector: 25 C at 2.5 V.
        virt::SetAnalogInput(QStringLiteral("DT"), 6, 2.0f);
        // At 2 V the board polynomial gives 118.69 - 140.722 + 84.08 - 29.1544 + 3.1888 = 36.08,
        // logged as 36.1. The 25.0 from input 0 appears only on the cooled NIR_TEC row.
        virt::SetAnalogInput(QStringLiteral("DT"), 0, 2.5f);
        test->FormShow();
        // Save, Next, Save writes test0001.jpg and test0002.jpg, with one log row each.
        test->btnSaveClick();
        test->btnNextClick();
        test->btnSaveClick();

        const QString folder = batchFolder(QLatin1String(c.detector));
        const QStringList log = kit::ReadTextLines(folder + QStringLiteral("/test.txt"));
        // The log holds a header, an empty line, then one row per save.
        ASSERT_EQ(log.size(), 4);
        EXPECT_EQ(log[0], "Date          Time          JPGFilename                  Avg_Noise     Max_Noise     Avg_PRNU "
                          "     Max_PRNU      Avg_S/N       Min_S/N       Hotpix_factor Nr_of_Hotpix  DarkNoise?    "
                          "Hotpixels?    PRNU?         Signal/Noise? Detector      BoardTemp [C] CCDTemp NIR2.x");
        EXPECT_EQ(log[1], QString());
        const QString blank(14, u' ');
        const QString factor = QStringLiteral("10.0").leftJustified(14);
        const QString words = QStringLiteral("Not Tested").leftJustified(14).repeated(4);
        for (int i : {2, 3}) {
            const QString picture = QStringLiteral("test000%1.jpg").arg(i - 1).leftJustified(29);
            // Columns are 14 wide except the 29-wide picture name, which follows date and time (28
            // characters). Then come six empty results, factor 10.0, an empty hot pixel count,
            // four "Not Tested", the detector log name and the temperatures.
            EXPECT_EQ(log[i].mid(28), picture + blank.repeated(6) + factor + blank + words +
                                          QString::fromLatin1(c.detector).leftJustified(14) + QLatin1String(c.temperatures));
            EXPECT_FALSE(log[i].left(14).trimmed().isEmpty());   // the date
            EXPECT_FALSE(log[i].mid(14, 14).trimmed().isEmpty()); // the time
        }
        for (const char *picture : {"/test0001.jpg", "/test0002.jpg"})
            EXPECT_FALSE(platform::LoadJpegFile(folder + QLatin1String(picture)).isNull());
        EXPECT_TRUE(test->btnNext->isEnabled());
        stop();
    }
}

TEST_F(DetectorTest, SetDefaultsRewritesEveryRecord)
{
    start(core::DetectorSonyILX554);
    test->FormShow();
    // FormShow has already written the file, so before holds the full table.
    const QStringList before = kit::ReadTextLines(criteriaFile());
    const auto fill = [this](const platform::DialogRequest &) {
        const QStringList values{"9.5", "8", "2", "4", "6", "1.5", "300", "350"};
        const auto edits = defaults->criteriaEdits();
        for (std::size_t i = 0; i < edits.size(); ++i)
            edits[i]->setText(values[static_cast<qsizetype>(i)]);
    };

    // Cancelling the dialog leaves the file unchanged.
    dialogs.then("SonyILX554 - 2048", fill, platform::mrCancel);
    test->SetDefaults1Click();
    EXPECT_EQ(kit::ReadTextLines(criteriaFile()), before);

    dialogs.then("SonyILX554 - 2048", fill);
    test->SetDefaults1Click();
    const service::CriteriaTable table = service::ReadCriteriaFile(criteriaFile());
    // OK writes the typed values into record 3 (index 2, entries 16 to 23); every other entry
    // keeps its text.
    EXPECT_EQ(table[2], (DetectorCriteria{9.5f, 8, 2, 4, 6, 1.5f, 300, 350}));
    const QStringList after = kit::ReadTextLines(criteriaFile());
    ASSERT_EQ(after.size(), 160);
    for (int line = 0; line < 160; ++line)
        if (line / 8 != 2) {
            EXPECT_EQ(after[line], before[line]) << line;
        }
    // The shown values use the display format: 8 becomes 8.0, while hot pixels and S/N stay whole.
    EXPECT_EQ(criteriaShown(), (QStringList{"9.5", "8.0", "2", "4.0", "6.0", "1.5", "300", "350"}));

    // Without a file the other records are written as zeros.
    QFile::remove(criteriaFile());
    dialogs.then("SonyILX554 - 2048", [this, fill](const platform::DialogRequest &r) {
        QFile::remove(criteriaFile());  // the dialog wrote its defaults when shown
        fill(r);
    });
    test->SetDefaults1Click();
    const service::CriteriaTable fresh = service::ReadCriteriaFile(criteriaFile());
    EXPECT_EQ(fresh[2], table[2]);
    // With no file to merge into, records other than 3 are written default-constructed, all zero.
    EXPECT_EQ(fresh[0], DetectorCriteria{});
    EXPECT_EQ(fresh[19], DetectorCriteria{});
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(DetectorTest, WithoutTheShareTheWindowIsNotShown)
{
    start(core::DetectorSonyILX554);
    // Without production.ini, RunDetectorTest shows one error naming it, returns mrCancel and
    // leaves the window hidden.
    QFile::remove(dir.file("production.ini"));
    dialogs.answer("production.ini");
    service::ServiceApplicationEntry entry;
    EXPECT_EQ(entry.RunDetectorTest(), platform::mrCancel);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Error);
    EXPECT_TRUE(dialogs.shown()[0].contains("production.ini"));
    EXPECT_FALSE(global.DetectorTestVisible);
}

TEST_F(DetectorTest, TheHiddenItemRunsTheWindowAndItsScanStep)
{
    start(core::DetectorSonyILX554, false, 1.2f);
    // Smoothing is set to 3 to check that it is the same after the window closes.
    global.SmoothingPixels[0] = 3;
    service::ServiceApplicationEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.service = &entry;
    bool stepInstalled = false;
    dialogs.then("Detector Test", [&](const platform::DialogRequest &r) {
        EXPECT_EQ(r.form, test.get());
        // While the window is up, the scan hook is installed, the window counts as visible and
        // measuring is on. pass(100) feeds channel 0 scans to the window.
        stepInstalled = static_cast<bool>(core::hooks.DetectorTestProcessData);
        EXPECT_TRUE(global.DetectorTestVisible);
        EXPECT_TRUE(global.Measuring);
        pass(100);  // scans of channel 0 go to the window's step
        test->btnSaveClick();
    });
    mainwindow::DetectorTest1Click(entries);
    EXPECT_TRUE(stepInstalled);
    // Closing removes the hook, hides the window and leaves smoothing at 3; the save made inside
    // wrote the first picture.
    EXPECT_FALSE(core::hooks.DetectorTestProcessData);
    EXPECT_FALSE(global.DetectorTestVisible);
    EXPECT_EQ(global.SmoothingPixels[0], 3);
    EXPECT_TRUE(kit::FileExists(batchFolder("Sony-ILX554") + "/test0001.jpg"));
    core::StartStopbuttonClick(true);
}

} // namespace detectortest_test
