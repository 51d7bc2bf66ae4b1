#include "irradiance_fixture.h"
#include "irradiance/irrchartsettings.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

namespace irrchartsettings_test {

using core::global;

// Lines of "irrchart.ini" joined as the file holds them.
QByteArray fileOf(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

class IrrChartSettings : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        global.IntensityCalibrated[1] = true;
        global.IntensityCalibrated[2] = true;
        settings.UnlockTabs();
    }

    // The chart page brought to the front, as the user does.
    void showChartPage()
    {
        settings.PageControl1->setTabIndex(0);
        settings.PageControl1->selectTab(1);
    }

    QString path() const { return dir.file("irrchart.ini"); }
    QString data() const { return global.DataDir; }

    // A new file by the table: channel 1 (the first calibrated one), the data folder's results file.
    QStringList defaults() const
    {
        QStringList lines{"1", "0", "0", "0", "0", "0", "0", "1", "1", "1", data() + "irrchart.txt", "0", "1", "1"};
        for (int line = 15; line <= 25; ++line)
            lines << "0";
        lines << "1" << "0" << "1" << "0" << "0" << "0" << "1";
        for (int line = 33; line <= 40; ++line)
            lines << "1";
        lines << "0" << "0";
        return lines;
    }
};

TEST_F(IrrChartSettings, ANewFileHoldsTheDefaultsAndTheResultsFileItsHeader)
{
    showChartPage();
    EXPECT_EQ(bytes(path()), fileOf(defaults()));
    EXPECT_EQ(bytes(data() + "irrchart.txt"), QByteArray("IRRADIANCE MEASUREMENT RESULTS\r\n\r\n"));
    EXPECT_EQ(global.IrrResultsFile, data() + "irrchart.txt");
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("irrchart.txt"));
    EXPECT_EQ(settings.cbIrrchartChannel->currentText(), QStringLiteral("Slave1"));
    // The chromaticity diagram's box checks the colour values on the page, not in the file.
    EXPECT_TRUE(settings.chkColor->isChecked());
    EXPECT_FALSE(settings.grbColor->isHidden());
    EXPECT_TRUE(settings.chkDisplayChrom->isChecked());
    EXPECT_TRUE(settings.chkLumen3->isChecked());
    EXPECT_FALSE(settings.chkCRI->isChecked());
    EXPECT_EQ(settings.chkLux->text(), QString::fromUtf8("Illuminance [Lux] = [Lumens/m²]"));
}

TEST_F(IrrChartSettings, EveryLineComesBackAsItWasRead)
{
    write(data() + "mine.txt", "earlier results\r\n");
    // Every value the other way round from the defaults (the diagram unchecked, so that
    // "Colorimetry" stays as read); channel 2.
    QStringList lines = defaults();
    for (int i = 0; i < lines.size(); ++i)
        if (i + 1 != 11)
            lines[i] = lines[i] == "0" ? "1" : "0";
    lines[0] = "2";
    lines[10] = data() + "mine.txt";
    write(path(), fileOf(lines));
    showChartPage();
    EXPECT_EQ(settings.cbIrrchartChannel->currentText(), QStringLiteral("Slave2"));
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("mine.txt"));
    EXPECT_EQ(settings.rgDetectorType->itemIndex(), 1);
    EXPECT_EQ(settings.rgobserver->itemIndex(), 1);
    QFile::remove(path());
    settings.SaveIrrChartSettings();
    EXPECT_EQ(bytes(path()), fileOf(lines));
    EXPECT_EQ(bytes(data() + "mine.txt"), QByteArray("earlier results\r\n"));

    // Flags are bytes; the second "Centroid" line wins; a channel the list lacks takes its first.
    QStringList odd = lines;
    odd[0] = "7";
    odd[11] = "256";  // "Save Irradiance Spectrum": 0 as a byte
    odd[12] = "2";    // x
    odd[34] = "0";    // "Centroid [nm]" ...
    odd[38] = "1";    // ... and again
    write(path(), fileOf(odd));
    showChartPage();
    EXPECT_FALSE(settings.chkSaveIrrSpectrum->isChecked());
    EXPECT_TRUE(settings.chkSmallx->isChecked());
    EXPECT_TRUE(settings.chkCentroidnm->isChecked());
    EXPECT_EQ(settings.cbIrrchartChannel->currentText(), QStringLiteral("Slave1"));
    EXPECT_EQ(settings.GetIrrChartChannel(), 1);
}

TEST_F(IrrChartSettings, OlderShorterAndDamagedFiles)
{
    // A 40-line file (older) reads its last boxes unchecked.
    struct Case {
        const char *name;
        QStringList tail;  // lines 41 on
        bool jpg, cri;
    };
    const Case cases[] = {
        {"40 lines", {}, false, false},
        {"42 lines", {"1", "1"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.chkSaveToJPG->setChecked(!c.jpg);
        settings.chkCRI->setChecked(!c.cri);
        write(path(), fileOf(defaults().mid(0, 40) + c.tail));
        showChartPage();
        EXPECT_EQ(dialogs.shown(), QStringList());
        EXPECT_EQ(settings.chkSaveToJPG->isChecked(), c.jpg);
        EXPECT_EQ(settings.chkCRI->isChecked(), c.cri);
        EXPECT_TRUE(settings.chkFWHM->isChecked());
    }

    // Cut short before them, a line that is no number, an item index that names no item of its
    // group: the file is kept aside, told once naming its line, and the page shows the defaults (no
    // line of the file taken, neither before nor after it), which the file then holds.
    struct Damage {
        int line;
        const char *text;  // nullptr: the file ends before the line
        QString told;
    };
    const Damage damages[] = {{5, "abc", "line 5: \"abc\""}, {3, "2", "line 3: \"2\""}, {25, "-1", "line 25: \"-1\""},
                              {2, "5", "line 2: \"5\""},     {41, "x", "line 41: \"x\""}, {20, nullptr, "line 20 is missing"}};
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.told.toStdString());
        QStringList damaged = defaults();
        damaged[1] = "1";  // detector: Orbicel
        damaged[5] = "1";  // "Photometry"
        if (d.text)
            damaged[d.line - 1] = d.text;
        else
            damaged = damaged.mid(0, d.line - 1);
        write(path(), fileOf(damaged));
        QFile::remove(path() + ".damaged");
        settings.rgDetectorType->setItemIndex(1);
        settings.chkPhoto->setChecked(true);
        dialogs.clear();
        dialogs.answer(QStringLiteral("irrchart.ini, kept as irrchart.ini.damaged: "));
        showChartPage();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_TRUE(dialogs.requests()[0].text.contains(d.told)) << dialogs.requests()[0].text.toStdString();
        EXPECT_EQ(settings.rgDetectorType->itemIndex(), 0);
        EXPECT_TRUE(settings.rgOrbicel->isHidden());
        EXPECT_FALSE(settings.chkPhoto->isChecked());
        EXPECT_EQ(bytes(path() + ".damaged"), fileOf(damaged)) << "the file is kept whole";
        EXPECT_EQ(bytes(path()), fileOf(defaults()));
        showChartPage();
        EXPECT_EQ(dialogs.requests().size(), 1u) << "told once";
    }
}

// A results file whose name holds a carriage return (a name the system allows) is saved as it is
// and reads back; a name with a line feed, which would end its line, is not taken.
TEST_F(IrrChartSettings, TheResultsFileReadsBackAsItWasSaved)
{
    global.IrrResultsFile = data() + "irrchart.txt";
    const QString odd = data() + "run\r1.txt";
    write(odd, "IRRADIANCE MEASUREMENT RESULTS\r\n\r\n");
    dialogs.answerFiles("Enter or select Filename to save irradiance chart results", {odd});
    dialogs.answer("Measurement results will be appended (saved) to " + odd);
    settings.ChangeOutputBtnClick();
    EXPECT_EQ(global.IrrResultsFile, odd);
    settings.SaveIrrChartSettings();
    EXPECT_EQ(kit::ReadTextLines(path()).value(10), odd);
    global.IrrResultsFile.clear();
    showChartPage();
    EXPECT_EQ(global.IrrResultsFile, odd);

    const QString broken = data() + "run\n2.txt";
    dialogs.answerFiles("Enter or select Filename to save irradiance chart results", {broken});
    dialogs.answer(broken + " is not a valid value.");
    settings.ChangeOutputBtnClick();
    EXPECT_EQ(global.IrrResultsFile, odd);
    EXPECT_FALSE(QFile::exists(broken));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(IrrChartSettings, AResultsFileThatIsGoneGivesWayToTheDefault)
{
    QStringList lines = defaults();
    lines[10] = data() + "gone.txt";
    write(path(), fileOf(lines));
    showChartPage();
    EXPECT_EQ(dialogs.shown(), QStringList());
    EXPECT_EQ(global.IrrResultsFile, data() + "irrchart.txt");
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("irrchart.txt"));
    EXPECT_FALSE(QFile::exists(data() + "gone.txt"));
    EXPECT_EQ(bytes(data() + "irrchart.txt"), QByteArray("IRRADIANCE MEASUREMENT RESULTS\r\n\r\n"));

    // An existing default keeps its results.
    write(data() + "irrchart.txt", "old\r\n");
    showChartPage();
    EXPECT_EQ(bytes(data() + "irrchart.txt"), QByteArray("old\r\n"));
}

TEST_F(IrrChartSettings, WithoutCalibratedChannelsTheChoiceNamesNone)
{
    global.IntensityCalibrated = {};
    showChartPage();
    EXPECT_EQ(settings.cbIrrchartChannel->count(), 0);
    EXPECT_EQ(settings.GetIrrChartChannel(), 3);
    EXPECT_EQ(bytes(path()).left(3), QByteArray("3\r\n"));
    const core::HookRegistration registration = irradiance::InstallIrradianceHooks();
    EXPECT_EQ(core::hooks.GetIrrChartChannel(), 3);
    global.IntensityCalibrated[2] = true;
    showChartPage();
    EXPECT_EQ(core::hooks.GetIrrChartChannel(), 2);
}

} // namespace irrchartsettings_test
