#include "core/acquisition/startstop.h"
#include "desktop_recorder.h"
#include "file_size_limit.h"
#include "history_series.h"
#include "modes/TStoreToRamF.h"
#include "modes/TVoltageAlarmForm.h"
#include "modes/batteryalarms.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "scanroad_fixture.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "system_refusal.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

namespace voltagealarm_test {

using core::global;
using core::hooks;
using modes::BatteryAlarmRecord;

namespace virt = platform::virt;

const QString kAlarmText = "Battery Voltage Too Low !!\rCharge Batteries Now !!";
const QString kShutdownText = "Battery Voltage Too Low !!\rQuintelle Measuring Stopped !!";

bool sameRecord(const BatteryAlarmRecord &a, const BatteryAlarmRecord &b)
{
    return a.Serial == b.Serial && a.AlarmOn == b.AlarmOn && a.AlarmLevel == b.AlarmLevel &&
           a.ShutdownLevel == b.ShutdownLevel;
}

TEST(BatteryAlarmFile, EachLineIsReadByItsFieldsAndWrittenWithTheSystemSeparator)
{
    const QStringList lines{
        "ABCDEFGHI 1 94,17 90,00",   // as written with a decimal comma
        "SHORT 1 50.00 40.00",       // a serial of fewer than 9 characters
        "ABCDEFGH2 0 100.00 90.00",  // a level of 100
        "ABCDEFGHIJ 1 95 91",        // a serial of 10, as a device reports it: cut to 9
        "S5 0  5.00  3.00",
        "S6 0 2 2",
        "S7 0 3 3",
        "S8 0 4 4",
        "S9 0 5 5",                  // a ninth record is not taken
    };
    modes::BatteryAlarmTable records;
    records[7].Serial = "OLD";
    ASSERT_EQ(modes::ReadBatteryAlarms(lines, records, "VoltageAlarm.ini"), 8);
    const BatteryAlarmRecord expected[] = {
        {"ABCDEFGHI", true, 0, 94.17f, 90.0f}, {"SHORT", true, 0, 50.0f, 40.0f},
        {"ABCDEFGH2", false, 0, 100.0f, 90.0f}, {"ABCDEFGHI", true, 0, 95.0f, 91.0f},
        {"S5", false, 0, 5.0f, 3.0f},          {"S6", false, 0, 2.0f, 2.0f},
        {"S7", false, 0, 3.0f, 3.0f},          {"S8", false, 0, 4.0f, 4.0f},
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(sameRecord(records[i], expected[i])) << i << ' ' << records[i].Serial.toStdString();

    kit::formatSettings().DecimalSeparator = ',';
    const QStringList written = modes::BatteryAlarmLines(records);
    kit::formatSettings().DecimalSeparator = '.';
    EXPECT_EQ(written, QStringList({"ABCDEFGHI 1 94,17 90,00", "SHORT 1 50,00 40,00", "ABCDEFGH2 0 100,00 90,00",
                                    "ABCDEFGHI 1 95,00 91,00", "S5 0  5,00  3,00", "S6 0  2,00  2,00",
                                    "S7 0  3,00  3,00", "S8 0  4,00  4,00"}));
    modes::BatteryAlarmTable back;
    ASSERT_EQ(modes::ReadBatteryAlarms(written, back, "VoltageAlarm.ini"), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(sameRecord(back[i], expected[i])) << i;

    // A line that is no whole record (cut short, garbled) refuses the file, naming it and the line.
    for (const char *bad : {"S2 1 94.17", "broken line", "", "S2 2 94.17 90.00", "S2 0 x 80.50", "S2 0 NaN 90.00",
                            "S2 0 94.17 1E39"}) {
        SCOPED_TRACE(bad);
        modes::BatteryAlarmTable kept = back;
        try {
            modes::ReadBatteryAlarms({"S1 0 94.17 90.00", QString::fromLatin1(bad)}, kept, "VoltageAlarm.ini");
            ADD_FAILURE() << "taken";
        } catch (const platform::EInOutError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid numeric input in \"VoltageAlarm.ini\", line 2: \"%1\"").arg(bad));
        }
        EXPECT_TRUE(sameRecord(kept[0], back[0]));
    }
}

// Battery-powered spectrometers BATA and BATB measuring on virtual instruments.
class Battery : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        m_acquisition = core::InstallAcquisitionHooks();
    }
    void TearDown() override
    {
        form.reset();
        m_acquisition.clear();
        ScanRoadTest::TearDown();
    }
    void startUp(const QStringList &serials = {"BATA", "BATB"})
    {
        for (const QString &serial : serials) {
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
            virt::SetAnalogInput(serial, 5, 5.0f);  // 100 %
        }
        ScanRoadTest::startUp();
        form = std::make_unique<modes::TVoltageAlarmForm>();
    }
    QStringList alarmFile() const { return kit::ReadTextLines(dir.file("VoltageAlarm.ini")); }
    void writeAlarmFile(const QStringList &lines) const { kit::WriteTextLines(dir.file("VoltageAlarm.ini"), lines); }
    QStringList listed() const
    {
        QStringList items;
        for (int i = 0; i < form->ComboBox1->count(); ++i)
            items << form->ComboBox1->itemText(i);
        return items;
    }
    // The form shown anew, as its menu item shows it.
    void showAgain()
    {
        form->hide();
        form->show();
    }
    void startMonitoring()
    {
        form->StartBtnClick();
        ASSERT_EQ(form->StartBtn->text(), "Stop Voltage Monitoring");
    }
    const platform::DialogRequest *request(const QString &text) const
    {
        for (const platform::DialogRequest &r : dialogs.requests())
            if (r.text == text)
                return &r;
        return nullptr;
    }

    std::unique_ptr<modes::TVoltageAlarmForm> form;
    testsupport::SoundRecorder sounds;

private:
    core::HookRegistration m_acquisition;
};

TEST_F(Battery, TheFileFollowsTheSpectrometersFromShowingToShowing)
{
    startUp();
    // The first showing: a default record for each active spectrometer.
    form->show();
    EXPECT_EQ(alarmFile(), QStringList({"BATA 0 94.17 90.00", "BATB 0 94.17 90.00"}));
    EXPECT_EQ(listed(), QStringList({"BATA", "BATB"}));
    EXPECT_EQ(form->ComboBox1->currentText(), "BATA");
    EXPECT_EQ(form->RadioGroup1->itemIndex(), 1) << "Off";
    EXPECT_EQ(form->Edit1->text(), "  0.00");
    EXPECT_EQ(form->Edit2->text(), " 94.17");
    EXPECT_EQ(form->Edit3->text(), " 90.00");

    // Read back: BATA's settings kept, BATB new again (listed from the next showing on), GONE's
    // alarm off in memory until the next save writes it so.
    writeAlarmFile({"BATA 1 80.00 70.50", "GONE 1 94.17 90.00"});
    showAgain();
    EXPECT_EQ(alarmFile(), QStringList({"BATA 1 80.00 70.50", "GONE 1 94.17 90.00", "BATB 0 94.17 90.00"}));
    EXPECT_EQ(listed(), QStringList({"BATA"}));
    EXPECT_EQ(form->RadioGroup1->itemIndex(), 0) << "On";
    EXPECT_EQ(form->Edit2->text(), " 80.00");
    EXPECT_EQ(form->Edit3->text(), " 70.50");
    EXPECT_FALSE(form->BatteryAlarms[1].AlarmOn);
    showAgain();
    EXPECT_EQ(listed(), QStringList({"BATA", "BATB"}));

    // Save: the shown spectrometer's switch and levels. A level that is no number is told, its
    // edit shows the level in use, and nothing is saved until the levels are numbers.
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Select();
    form->RadioGroup1->setItemIndex(0);
    const QStringList before = alarmFile();
    for (const auto &[alarm, shutdown, told] : {std::tuple{"abc", "80", "abc is not a valid value (-3.4E+38 to 3.4E+38)."},
                                                std::tuple{"92,5", "8O", "8O is not a valid value (-3.4E+38 to 3.4E+38)."}}) {
        SCOPED_TRACE(told);
        dialogs.clear();
        form->Edit2->setText(alarm);
        form->Edit3->setText(shutdown);
        form->SaveBtnClick();
        EXPECT_EQ(dialogs.shown(), QStringList{told});
        EXPECT_EQ(form->Edit2->text(), QString(alarm) == "abc" ? " 94.17" : alarm);
        EXPECT_EQ(form->Edit3->text(), QString(shutdown) == "8O" ? " 90.00" : shutdown);
        EXPECT_EQ(alarmFile(), before);
        EXPECT_EQ(form->BatteryAlarms[2].AlarmLevel, 94.17f);
    }
    form->SaveBtnClick();
    EXPECT_EQ(alarmFile(), QStringList({"BATA 1 80.00 70.50", "GONE 0 94.17 90.00", "BATB 1 92.50 90.00"}));

    // Closing only hides the window.
    form->CloseBtnClick();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Battery, ADamagedFileIsKeptAsideOnceAndMadeAnewFromTheSpectrometers)
{
    startUp();
    const QByteArray cut = "BATA 1 80.00 70.50\r\nBATB 1 8";
    QFile file(dir.file("VoltageAlarm.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cut);
    file.close();
    dialogs.answer(QStringLiteral("Settings files that could not be read were reset to their defaults:\n"
                                  "VoltageAlarm.ini, kept as VoltageAlarm.ini.damaged: Invalid numeric input in \"%1\", "
                                  "line 2: \"BATB 1 8\"")
                       .arg(dir.file("VoltageAlarm.ini")));
    form->show();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(alarmFile(), QStringList({"BATA 0 94.17 90.00", "BATB 0 94.17 90.00"}));
    EXPECT_EQ(listed(), QStringList({"BATA", "BATB"}));
    QFile kept(dir.file("VoltageAlarm.ini.damaged"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), cut);
    // Told once: the next showing reads the file made anew.
    showAgain();
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

// A file the system refuses is told and left as it is: the window opens whole on the spectrometers
// present, as without a file, and its save of what it shows writes nothing over the file. The
// refusal is told before the window shows, so that it opens on its own size (a message shown while
// a window is being shown leaves it at the system's default size).
TEST_F(Battery, AFileTheSystemRefusesLeavesItAsItIsAndTheWindowWhole)
{
    startUp();
    writeAlarmFile({"BATA 1 95.00 91.00", "BATB 1 95.00 91.00"});
    const QStringList users = alarmFile();
    {
        testsupport::UnreadableFiles unreadable({dir.file("VoltageAlarm.ini")});
        ASSERT_TRUE(unreadable.refusing());
        bool shownWhenTold = true;
        dialogs.then("VoltageAlarm.ini, left as it is: Cannot open \"" + dir.file("VoltageAlarm.ini") +
                         "\": Permission denied",
                     [&](const platform::DialogRequest &) { shownWhenTold = form->isVisible(); });
        form->show();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FALSE(shownWhenTold);
        EXPECT_EQ(listed(), QStringList({"BATA", "BATB"}));
        EXPECT_EQ(form->RadioGroup1->itemIndex(), 1) << "Off";
        EXPECT_EQ(form->Edit2->text(), " 94.17");
        EXPECT_EQ(form->Edit3->text(), " 90.00");
        EXPECT_EQ(form->size(), form->sizeHint());
        form->SaveBtnClick();
    }
    EXPECT_EQ(alarmFile(), users);
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

// The window's own write as it opens, refused by the disk, is told; the window shows what it read,
// so that a save keeps the user's alarm.
TEST_F(Battery, AWriteRefusedAsTheWindowOpensLeavesItShowingWhatItRead)
{
    startUp();
    writeAlarmFile({"BATA 1 95.00 91.00"});
    {
        testsupport::FileSizeLimit full(0);
        dialogs.answer("File too large");
        form->show();
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
    EXPECT_EQ(form->ComboBox1->currentText(), "BATA");
    EXPECT_EQ(form->RadioGroup1->itemIndex(), 0) << "On";
    EXPECT_EQ(form->Edit2->text(), " 95.00");
    EXPECT_EQ(form->Edit3->text(), " 91.00");
    form->SaveBtnClick();
    EXPECT_EQ(alarmFile(), QStringList({"BATA 1 95.00 91.00", "BATB 0 94.17 90.00"}));
}

TEST_F(Battery, RecordsAreFoundAndKeptForTheSpectrometersPresent)
{
    startUp();
    // A device reporting a serial of 10 characters finds its record of 9.
    platform::SetFixedText(global.DeviceIdentities[0].SerialNumber, QStringLiteral("BATA123456"));
    // All eight records taken, BATB without one: an absent spectrometer's record makes room.
    const QStringList full{"X1 0 94.17 90.00", "BATA12345 1 80.00 70.00", "X2 1 50.00 40.00", "X3 0 94.17 90.00",
                           "X4 0 94.17 90.00", "X5 0 94.17 90.00",        "X6 0 94.17 90.00", "X7 0 94.17 90.00"};
    writeAlarmFile(full);
    form->show();
    QStringList expected = full;
    expected[0] = "BATB 0 94.17 90.00";
    EXPECT_EQ(alarmFile(), expected);
    EXPECT_EQ(listed(), QStringList({"BATA12345"}));
    EXPECT_EQ(form->RadioGroup1->itemIndex(), 0) << "BATA's alarm kept";
    showAgain();
    EXPECT_EQ(alarmFile(), expected) << "nothing new at the next showing";
    EXPECT_EQ(listed(), QStringList({"BATA12345", "BATB"}));
}

TEST_F(Battery, AlarmAndShutdownOnTheDrivenClock)
{
    struct Case {
        const char *what;
        bool alarmOn;
        float volts;
        bool failedReading;
        bool wave;
        bool alarm, shutdown;
    };
    const Case cases[] = {
        {"92 %: the alarm", true, 4.6f, false, true, true, false},
        {"92 % without a sound file: the message alone", true, 4.6f, false, false, true, false},
        {"89 %: the shutdown", true, 4.45f, false, true, false, true},
        {"a failed reading: the shutdown", true, 5.0f, true, true, false, true},
        {"alarm off: no check", false, 2.0f, false, true, false, false},
        {"95 %: nothing", true, 4.75f, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startUp();
        sounds.clear();
        dialogs.clear();
        QFile::remove(dir.file("ringout.wav"));
        writeAlarmFile({QStringLiteral("BATA %1 94.17 90.00").arg(c.alarmOn ? 1 : 0), "BATB 0 94.17 90.00"});
        if (c.wave)
            kit::WriteFileBytes(dir.file("ringout.wav"), "RIFF");
        form->show();
        startMonitoring();
        form->hide();
        core::StartStopbuttonClick(false);
        virt::SetAnalogInput("BATA", 5, c.volts);
        if (c.failedReading)
            virt::InjectFault({.call = "QVX_GetAnalogIn", .serial = "BATA"});
        if (c.shutdown)
            dialogs.answer(kShutdownText);
        pass(2499);
        EXPECT_TRUE(dialogs.shown().isEmpty());
        pass(1);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(form->isVisible(), c.alarm || c.shutdown);
        EXPECT_EQ(sounds.played(), c.alarm && c.wave ? QStringList{dir.file("ringout.wav")} : QStringList{});
        EXPECT_EQ(dialogs.shown(), c.alarm      ? QStringList{kAlarmText}
                                   : c.shutdown ? QStringList{kShutdownText}
                                                : QStringList{});
        if (const platform::DialogRequest *alarm = request(kAlarmText)) {
            EXPECT_EQ(alarm->kind, platform::DialogKind::Timed);
            EXPECT_EQ(alarm->type, platform::MsgDlgType::Warning);
            EXPECT_EQ(alarm->milliseconds, 1250u);
            EXPECT_EQ(alarm->value, "200,200");
        }
        if (const platform::DialogRequest *shutdown = request(kShutdownText)) {
            EXPECT_EQ(shutdown->type, platform::MsgDlgType::Error);
            EXPECT_EQ(shutdown->buttons, unsigned(platform::mbOK));
            EXPECT_EQ(shutdown->value, "200,200");
            EXPECT_TRUE(shutdown->stayOnTop);
        }
        EXPECT_EQ(caption(), c.shutdown ? "Start" : "Stop");
        EXPECT_EQ(form->StartBtn->text(), c.shutdown ? "Start Voltage Monitoring" : "Stop Voltage Monitoring");
        if (c.alarm || c.shutdown) {
            EXPECT_EQ(form->ComboBox1->currentText(), "BATA");
            EXPECT_EQ(form->Edit1->text(), c.failedReading ? "  0.00" : c.alarm ? " 92.00" : " 89.00");
        }
        // The alarm sounds at every tick; after a shutdown nothing more.
        dialogs.clear();
        pass(2500);
        EXPECT_EQ(dialogs.shown().size(), c.alarm ? 1 : 0);
    }
}

TEST_F(Battery, OnlySpectrometersReadInTheTickAreChecked)
{
    startUp();
    writeAlarmFile({"BATA 1 94.17 90.00", "BATB 1 94.17 90.00"});
    form->show();
    // BATB's channel is not active: its battery is not read, so it says nothing.
    global.ChannelActive[1] = 0;
    virt::SetAnalogInput("BATB", 5, 0.0f);
    startMonitoring();
    core::StartStopbuttonClick(false);
    pass(2600);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(caption(), "Stop");
    EXPECT_EQ(calls(QStringList{"QVX_GetAnalogIn"}).size(), 1);
}

TEST_F(Battery, ATickDuringTheAlarmsOfTheLastDoesNothing)
{
    startUp();
    writeAlarmFile({"BATA 1 94.17 90.00", "BATB 1 94.17 90.00"});
    kit::WriteFileBytes(dir.file("ringout.wav"), "RIFF");
    form->show();
    virt::SetAnalogInput("BATA", 5, 4.6f);
    virt::SetAnalogInput("BATB", 5, 4.6f);
    // A tick arriving while the first alarm is up.
    int sounded = 0;
    platform::SetSoundPlayer([this, &sounded](const QString &) {
        if (sounded++ == 0)
            form->Timer1Timer();
    });
    virt::ClearCallLog();
    form->Timer1Timer();
    EXPECT_EQ(calls(QStringList{"QVX_GetAnalogIn"}).size(), 2) << "one reading per spectrometer";
    EXPECT_EQ(dialogs.shown(), QStringList({kAlarmText, kAlarmText}));
    EXPECT_EQ(sounded, 2);
}

// A time series of any kind, running or paused, ends as its Exit ends it before the message;
// nothing measures after it.
TEST_F(Battery, TheShutdownEndsATimeSeriesWithoutStartingAMeasurement)
{
    startUp();
    writeAlarmFile({"BATA 1 94.17 90.00"});
    form->show();
    using modestest::SeriesKind;
    struct Case {
        const char *name;
        SeriesKind kind;
        bool paused;
    };
    const Case cases[] = {{"History.dat", SeriesKind::History, false},
                          {"Paused.dat", SeriesKind::History, true},
                          {"CooTime.dat", SeriesKind::Colour, false},
                          {"IrrTime.dat", SeriesKind::Irradiance, false}};
    for (const auto &[name, kind, paused] : cases) {
        SCOPED_TRACE(name);
        modestest::HistorySeries series;
        ASSERT_TRUE(series.start(dir.file(name), kind));
        ASSERT_EQ(caption(), "Start");
        pass(20);
        if (paused) {
            series.form->StartPauseButtonClick();
            ASSERT_FALSE(core::global.TimeSeriesIdle);
        }
        startMonitoring();
        virt::SetAnalogInput("BATA", 5, 1.0f);
        qsizetype linesAtMessage = -1;
        dialogs.then(kShutdownText, [&](const platform::DialogRequest &) {
            series.expectEnded();
            linesAtMessage = series.lines();
            virt::ClearCallLog();
        });
        pass(2500);
        ASSERT_GT(linesAtMessage, 36) << "the series wrote rows until the shutdown";
        pass(200);
        series.expectEnded();
        EXPECT_EQ(series.lines(), linesAtMessage) << "no row after the shutdown";
        EXPECT_EQ(caption(), "Start");
        EXPECT_TRUE(calls(QStringList{"QVX_Measure"}).isEmpty());
        EXPECT_TRUE(calls(QStringList{"QVX_PrepareMeasure"}).isEmpty());
        EXPECT_EQ(dialogs.unanswered(), 0u);
        virt::SetAnalogInput("BATA", 5, 5.0f);
    }
}

// A store-to-RAM recording ends before the message as its Stop ends it: its device back to normal
// scans, and no block comes after it.
TEST_F(Battery, TheShutdownEndsAStoreToRamRecordingAsItsStopDoes)
{
    startUp();
    writeAlarmFile({"BATA 1 94.17 90.00"});
    form->show();
    modes::TStoreToRamF ram;
    ASSERT_EQ(modes::StoreToRamF, &ram);
    ram.show();
    ram.NrofRamscans->setText("100");
    ram.EdtIntTime->setText("100");  // 10 s
    ram.StartButton1->click();
    ASSERT_FALSE(ram.StartButton1->isEnabled()) << "recording";
    startMonitoring();
    virt::SetAnalogInput("BATA", 5, 1.0f);
    dialogs.then(kShutdownText, [&](const platform::DialogRequest &) {
        EXPECT_EQ(virt::PreparedConfig("BATA")->StoreToRam, 0);
        EXPECT_TRUE(ram.StartButton1->isEnabled());
    });
    pass(2500);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    pass(12000);
    EXPECT_EQ(global.StoreToRamCount, 0) << "no block after the shutdown";
    EXPECT_EQ(ram.NrofRamscans->text(), "100");
}

} // namespace voltagealarm_test
