#include "irradiance/TIrradSelectOutputForm.h"
#include "irradiance_fixture.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace irroutput_test {

using core::global;
using irradiance::IrrOutputRows;
using irradiance::TIrradSelectOutputForm;

// The main chart's series titled "live1" .. "live8" and "graph1" .. "graph12", its bottom axis
// 200.7 .. 1100.9 nm; channels 0 and 2 active, saved graph 3 shown.
class IrrOutput : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        mainwindow::CreateMainChartSeries(chart);
        mainwindow::SetMainChart(&chart);
        for (int ch = 0; ch < 8; ++ch)
            mainwindow::ChannelSeries(ch)->setTitle(QStringLiteral("live%1").arg(ch + 1));
        for (int slot = 0; slot < 12; ++slot)
            mainwindow::DisplaySeries(slot)->setTitle(QStringLiteral("graph%1").arg(slot + 1));
        // A fresh file takes its default range from this axis: 200.7 and 1100.9 come out as 201
        // and 1100, both inside the axis.
        chart.bottomAxis().setMinMax(200.7, 1100.9);
        // With channels 0 and 2 active and saved graph 3 shown, the spectrum combos hold live1,
        // live3 and graph4, in that order.
        global.ChannelActive = {1, 0, 1, 0, 0, 0, 0, 0};
        global.SavedGraphShown[3] = 1;
        // The rows are global, so they are cleared to keep one test's settings out of the next.
        IrrOutputRows = {};
    }
    void TearDown() override
    {
        // The chart dies with the fixture, so the global pointer to it is cleared before anything
        // else is torn down.
        mainwindow::SetMainChart(nullptr);
        IrradianceFixture::TearDown();
    }

    // A file ending in CRLF leaves an empty last entry, which the expected lists include.
    QStringList ini() const { return QString::fromLatin1(bytes(dir.file("irrout.ini"))).split("\r\n"); }
    void okWith(const std::function<void()> &act)
    {
        // The answer is queued before the show, so the action runs while the dialog is modal. It
        // gives no result, and the tests rely on that closing the dialog with OK.
        dialogs.then("IrradSelectOutputForm", [act](const platform::DialogRequest &) { act(); });
        form.ShowIrrOutputSelection();
    }

    platform::Chart chart;
    TIrradSelectOutputForm form;
};

TEST(IrrOutputRange, FixedByTheQuantitysTextExactly)
{
    const QStringList &q = irradiance::IrrOutputQuantities();
    ASSERT_EQ(q.size(), 19);
    QString fixed;
    for (const QString &text : q)
        fixed += irradiance::IrrOutputFixedRange(text) ? 'F' : 'u';
    // Quantities 0–1 and 6–14 carry a fixed range; 2–5 and 15–18 keep the range the user types.
    EXPECT_EQ(fixed, "FFuuuuFFFFFFFFFuuuu");
}

TEST(IrrOutputPanel, HeightAndCloseButtonByTheLastTickedRow)
{
    struct Case {
        std::vector<int> rows;
        int height, closeTop;
    };
    // Height is 126 plus 24 per row up to the last ticked one, and the close button sits 70 above
    // the bottom. Rows {2, 5} give 126 + 5 × 24 = 246 and closeTop 176. Tick order is irrelevant,
    // so {3, 1} goes by row 3. Nothing ticked keeps the full 381 and no close button (-1).
    const Case cases[] = {{{}, 381, -1}, {{1}, 150, 80}, {{2, 5}, 246, 176}, {{10}, 366, 296}, {{3, 1}, 198, 128}};
    for (const Case &c : cases) {
        std::array<bool, irradiance::IrrOutputRowCount> ticked{};
        for (int n : c.rows)
            ticked[static_cast<std::size_t>(n - 1)] = true;
        const irradiance::IrrOutputPanelGeometry g = irradiance::IrrOutputPanelSize(ticked);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.closeTop, c.closeTop);
    }
    // The panel lands at (735, 404): its bottom at 404 + 246 = 650 meets the rectangle's bottom,
    // and its left edge is 165 in from the right edge at 900.
    EXPECT_EQ(irradiance::IrrOutputPanelPlace(QRect(100, 50, 800, 600), QSize(160, 246)), QPoint(735, 404));
}

TEST_F(IrrOutput, AFreshSettingsFolderGetsTenDisabledRowsOnTheFirstSpectrum)
{
    // Even a cancelled first show writes the file with the defaults.
    dialogs.then("IrradSelectOutputForm", {}, platform::mrCancel);
    form.ShowIrrOutputSelection();
    QStringList expected;
    for (int k = 0; k < 10; ++k)
        expected << "0" << "1";
    for (int k = 0; k < 10; ++k)
        expected << " 2.01000000000000E+0002" << " 1.10000000000000E+0003" << "0";
    expected << "";
    EXPECT_EQ(ini(), expected);
    // live1, live3 and graph4: only active channels and shown graphs are listed.
    EXPECT_EQ(form.ComboBox[0]->count(), 3);
    EXPECT_EQ(form.ComboBox[0]->itemText(2), "graph4");
    for (int k = 0; k < 10; ++k) {
        EXPECT_FALSE(form.CheckBox[k]->isChecked());
        EXPECT_EQ(form.ComboBox[k]->currentText(), "live1");
        // Quantity 0 has a fixed range, so the edits show 380 to 780 and stay disabled, whatever
        // range the file held.
        EXPECT_EQ(form.EditFrom[k]->text(), "380.00");
        EXPECT_FALSE(form.EditFrom[k]->isEnabled());
        EXPECT_DOUBLE_EQ(IrrOutputRows[k].ToWavelength, 780);
    }
    EXPECT_EQ(form.width(), 605);
    EXPECT_EQ(form.height(), 381);
    EXPECT_TRUE(form.CloseBtn->isHidden());
}

TEST_F(IrrOutput, RowsRoundTripWithEitherSeparatorAndTheRangeRule)
{
    // With either separator set, the edits take both "400,5" and "700.25".
    for (QChar separator : {u'.', u','}) {
        SCOPED_TRACE(QString(separator).toStdString());
        kit::formatSettings().DecimalSeparator = separator;
        QFile::remove(dir.file("irrout.ini"));
        okWith([&] {
            form.CheckBox[1]->setChecked(true);
            form.ComboBox[1]->setCurrentText("graph4");
            form.ComboBoxOut[1]->setCurrentIndex(2);  // µWatt/cm²: the range is the user's
            form.SetIrrOutputSetupView(true);
            EXPECT_TRUE(form.EditFrom[1]->isEnabled());
            EXPECT_EQ(form.EditFrom[1]->text(), QString("380") + separator + "00") << "the range the row held";
            form.EditFrom[1]->setText("400,5");
            form.EditTo[1]->setText("700.25");
            form.CheckBox[4]->setChecked(true);
            form.ComboBox[4]->setCurrentText("live3");
            form.ComboBoxOut[4]->setCurrentIndex(15);
            form.SetIrrOutputSetupView(true);
        });
        const QStringList lines = ini();
        // graph4 is series 12: live channels take 1–8 and saved graphs follow from 9.
        EXPECT_EQ(lines.mid(2, 2), (QStringList{"1", "12"}));
        // live3 is series 3.
        EXPECT_EQ(lines.mid(8, 2), (QStringList{"1", "3"}));
        EXPECT_EQ(lines.mid(23, 3), (QStringList{" 4.00500000000000E+0002", " 7.00250000000000E+0002", "2"}));
        EXPECT_EQ(lines.mid(32, 3), (QStringList{" 3.80000000000000E+0002", " 7.80000000000000E+0002", "15"}))
            << "a quantity of another range: the range the row held";
        EXPECT_EQ(IrrOutputRows[1].Series, 12);
        EXPECT_DOUBLE_EQ(IrrOutputRows[1].FromWavelength, 400.5);
        // The panel: rows 2 and 5 ticked.
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.height(), 246);
        EXPECT_EQ(form.width(), 160);
        EXPECT_EQ(form.CloseBtn->y(), 176);
        EXPECT_FALSE(form.CloseBtn->isHidden());
        EXPECT_EQ(form.scrollPosition(), 540);
        // Only the ticked rows show their output field, and row 5's field stays empty.
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(!form.EditOut[k]->isHidden(), k == 1 || k == 4) << k;
        EXPECT_TRUE(form.EditOut[4]->text().isEmpty());
        // Once the panel is up, OK is disabled and the range edits are locked.
        EXPECT_FALSE(form.OKbtn->isEnabled());
        EXPECT_FALSE(form.EditFrom[1]->isEnabled());
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        form.CloseBtn->click();
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(IrrOutput, ARangeItCannotTakeKeepsTheDialogOpenAndADamagedFileIsSetAside)
{
    // Refused: a wavelength no float holds, a text, a range typed reversed. The dialog stays open
    // on it and nothing is taken or written; the next OK takes the range put right.
    okWith([] {});
    // The file as the plain OK above wrote it, for comparing after each refusal.
    const QStringList before = ini();
    struct Case {
        const char *from;
        const char *to;
        const char *told;
    };
    const Case cases[] = {
        {"1E39", "700", "1E39 is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"400", "bad", "bad is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"700", "400", "400 is not a valid value (above 700.00)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        form.hide();
        dialogs.clear();
        // The first answer enters the bad range and presses OK. The refusal brings the dialog
        // back, and the second answer cancels it, so no unanswered entry proves the second show.
        dialogs
            .then("IrradSelectOutputForm",
                  [&](const platform::DialogRequest &) {
                      form.CheckBox[1]->setChecked(true);
                      form.ComboBoxOut[1]->setCurrentIndex(2);  // the range is the user's
                      form.SetIrrOutputSetupView(true);
                      form.EditFrom[1]->setText(c.from);
                      form.EditTo[1]->setText(c.to);
                  })
            .then("IrradSelectOutputForm", {}, platform::mrCancel);
        form.ShowIrrOutputSelection();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(dialogs.shown().contains(QString::fromLatin1(c.told))) << dialogs.shown().join(" / ").toStdString();
        // Neither the refused OK nor the cancel after it writes the file.
        EXPECT_EQ(ini(), before);
        EXPECT_FALSE(form.isVisible());
    }
    dialogs.then("IrradSelectOutputForm", [&](const platform::DialogRequest &) {
        // The refused values were not kept.
        EXPECT_EQ(form.EditFrom[1]->text(), "380.00") << "the range in use";
        form.CheckBox[1]->setChecked(true);
        form.ComboBoxOut[1]->setCurrentIndex(2);
        form.SetIrrOutputSetupView(true);
        form.EditFrom[1]->setText("400");
        form.EditTo[1]->setText("700");
    });
    form.ShowIrrOutputSelection();
    form.hide();
    EXPECT_EQ(ini().mid(23, 2), (QStringList{" 4.00000000000000E+0002", " 7.00000000000000E+0002"}));

    // A file holding one, from elsewhere: kept aside, the dialog opens on the defaults.
    QStringList damaged = ini();
    // Row 1's from-wavelength, set beyond any float.
    damaged[23] = " 1.00000000000000E+0039";
    kit::WriteFileBytes(dir.file("irrout.ini"), damaged.join("\r\n").toLatin1());
    // Reading fails, the file is renamed with .damaged with its bytes intact, and this message is
    // shown.
    dialogs.answer("irrout.ini, kept as irrout.ini.damaged: Invalid numeric input");
    dialogs.then("IrradSelectOutputForm", {}, platform::mrCancel);
    form.ShowIrrOutputSelection();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(bytes(dir.file("irrout.ini.damaged")), damaged.join("\r\n").toLatin1());
    EXPECT_FALSE(form.CheckBox[1]->isChecked());
    EXPECT_EQ(form.ComboBoxOut[1]->currentIndex(), 0);
    // The defaults again, with quantity 0's fixed range starting at 380.
    EXPECT_DOUBLE_EQ(IrrOutputRows[1].FromWavelength, 380) << "Lux's range";
}

TEST_F(IrrOutput, RowsWhoseSpectrumIsGoneComeBackDisabledOnTheFirst)
{
    okWith([&] {
        form.CheckBox[0]->setChecked(true);
        form.ComboBox[0]->setCurrentText("live3");
        form.CheckBox[1]->setChecked(true);
        form.ComboBox[1]->setCurrentText("graph4");
    });
    form.hide();
    // live3 and graph4 leave the combos and graph6 joins them.
    global.ChannelActive[2] = 0;
    global.SavedGraphShown[3] = 0;
    global.SavedGraphShown[5] = 1;
    form.LoadIrrOutputSettings();
    for (int k : {0, 1}) {
        EXPECT_FALSE(form.CheckBox[k]->isChecked()) << k;
        EXPECT_EQ(form.ComboBox[k]->currentText(), "live1") << k;
        EXPECT_EQ(IrrOutputRows[k].Series, 1) << k;
    }
    // live1 and graph6.
    EXPECT_EQ(form.ComboBox[0]->count(), 2);
}

TEST_F(IrrOutput, WithNoSpectrumListedRowsStayDisabledAndAreWrittenOnSeriesOne)
{
    // No active channel and no shown graph leave every combo empty.
    global.ChannelActive = {};
    global.SavedGraphShown = {};
    okWith([&] {
        EXPECT_EQ(form.ComboBox[0]->count(), 0);
        form.CheckBox[3]->setChecked(true);
    });
    const QStringList lines = ini();
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(lines.mid(2 * k, 2), (QStringList{"0", "1"})) << k;
    EXPECT_FALSE(form.CheckBox[3]->isChecked());
    // With no ticked row there is no panel, and the full 381 height stays.
    EXPECT_EQ(form.height(), 381);
}

} // namespace irroutput_test
