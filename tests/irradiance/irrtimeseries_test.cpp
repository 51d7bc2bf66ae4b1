/*
 * Tests the time-series page of the irradiance settings form and the files behind it.
 * Free-function tests pin three things: the caption of each code, how selections carry over when
 * the radiometric and photometric lists switch between the full kind and the inside-sphere kind,
 * and how a code maps to list selections per geometry. The fixture gives channel 0 its wavelengths
 * and configured pixels, and openPage opens the page as a user does, which writes "irrtime62.ini"
 * with the defaults. Form tests move values between global.IrrTimeFunctions and the widgets with
 * ShowIrrTimeFunction and StoreIrrTimeFunction; StoreIrrTimeFunction returns false and stores
 * nothing when a shown field does not convert.
 */
#include "core/settings/irrtimesettings.h"
#include "irradiance/irrtimefunctions.h"
#include "irradiance_fixture.h"
#include "mainwindow/window/launchers.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/radioquantity.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace irrtimeseries_test {

using core::global;
using irradiance::IrrTimeLists;
using irradiance::IrrTimeSelections;

// Channel 0's wavelengths 300 + 50 p nm over ten pixels, configured pixels 2 .. 8 (400 .. 700 nm);
// channels 1 and 2 active, so the first active one is 1.
class IrrTimeSeries : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        core::Global &g = global;
        // Only channel 0 gets wavelengths. Pixels 2 and 8 give 300 + 100 = 400 nm and 300 + 400 =
        // 700 nm, the default ranges written below.
        g.WavelengthData.assign(3, std::vector<double>(10));
        for (int p = 0; p < 10; ++p)
            g.WavelengthData[0][static_cast<std::size_t>(p)] = 300 + 50 * p;
        g.MeasConfigs[0].StartPixel = 2;
        g.MeasConfigs[0].StopPixel = 8;
        // With two active channels, the channel box holds two items.
        g.ChannelActive = {0, 1, 1, 0, 0, 0, 0, 0};
        g.IntensityCalibrated[1] = true;
        // Without unlocking, selectTab on the time-series page would be refused.
        settings.UnlockTabs();
    }

    QString ini() const { return QString::fromLatin1(bytes(dir.file("irrtime62.ini"))); }

    // The time-series page opened as the user opens it.
    void openPage()
    {
        // Starting from page 0 makes selectTab(2) an actual change, so the page's opening handler
        // runs.
        settings.PageControl1->setTabIndex(0);
        ASSERT_TRUE(settings.PageControl1->selectTab(2));
    }

    // Returns a reference into the global list, so assignments reach what the form shows and
    // stores.
    core::IrrTimeFunction &function(int i) { return global.IrrTimeFunctions[static_cast<std::size_t>(i)]; }
};

TEST(IrrTimeFunctionCaption, CodesOfEachGroupAndOutside)
{
    // Colour codes start at 0, radiometric codes at 20 and photometric codes at 40. Codes in the
    // gaps, past 43 or below -1 give an empty caption. Presetting "before" shows that the text is
    // replaced in each case.
    const std::pair<int16_t, const char16_t *> cases[] = {
        {-1, u"None"}, {0, u"x"}, {8, u"Color Temp."}, {12, u"CRI"}, {13, u""}, {19, u""}, {20, u"µWatt/cm²"},
        {28, u"µWatt/sr"}, {31, u"µJoule (e)"}, {32, u""}, {40, u"Lux"}, {43, u"Candela"}, {44, u""}, {-2, u""}};
    for (const auto &[code, caption] : cases) {
        QString text = QStringLiteral("before");
        core::GetIrrTimeFunctionCaption(code, text);
        EXPECT_EQ(text, QString::fromUtf16(caption)) << code;
    }
}

TEST(IrrTimeFunctionLists, SelectionsCarriedOverWhenTheListsChangeKind)
{
    struct Case {
        IrrTimeLists from, to;
        IrrTimeSelections before, after;
    };
    // Inside the sphere, the radiometric list holds only the two emitted items and the photometric
    // list holds one, so indexes 0, 1 and 0 there become 10, 11 and 2 in the full lists. Going
    // back, an item with no inside counterpart falls to index 0.
    const Case cases[] = {
        {IrrTimeLists::Inside, IrrTimeLists::Full, {-1, 0, -1}, {-1, 10, -1}},   // µWatt (e)
        {IrrTimeLists::Inside, IrrTimeLists::Full, {-1, 1, -1}, {-1, 11, -1}},   // µJoule (e)
        {IrrTimeLists::Inside, IrrTimeLists::Full, {-1, -1, 0}, {-1, -1, 2}},    // Lumen (e)
        {IrrTimeLists::Full, IrrTimeLists::Inside, {-1, 11, -1}, {-1, 1, -1}},   // µJoule (e) stays
        {IrrTimeLists::Full, IrrTimeLists::Inside, {-1, 3, -1}, {-1, 0, -1}},    // µJoule (r) -> µWatt (e)
        {IrrTimeLists::Full, IrrTimeLists::Inside, {-1, -1, 3}, {-1, -1, 0}},    // Candela -> Lumen (e)
        {IrrTimeLists::Full, IrrTimeLists::Inside, {4, -1, -1}, {4, -1, -1}},    // none stays none
        {IrrTimeLists::Full, IrrTimeLists::Full, {-1, 7, -1}, {-1, 7, -1}},      // same kind: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(irradiance::CarryOverSelections(c.from, c.to, c.before), c.after)
            << c.before.radio << " " << c.before.photo;
}

TEST(IrrTimeFunctionLists, CodesShownAndStoredPerGeometry)
{
    struct Case {
        int16_t code;
        uint8_t geometry;
        IrrTimeSelections shown;
    };
    // Geometry 2 puts the source inside the sphere. There, codes 30 and 31 show at radiometric
    // indexes 0 and 1 and code 42 at photometric index 0, while codes 25 and 40 have no item and
    // select nothing.
    const Case cases[] = {
        {0, 0, {0, -1, -1}},  {12, 2, {12, -1, -1}}, {20, 0, {-1, 0, -1}}, {31, 1, {-1, 11, -1}},
        {30, 2, {-1, 0, -1}}, {31, 2, {-1, 1, -1}},  {40, 0, {-1, -1, 0}}, {43, 1, {-1, -1, 3}},
        {42, 2, {-1, -1, 0}}, {25, 2, {-1, -1, -1}}, {40, 2, {-1, -1, -1}}, {15, 0, {-1, -1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(irradiance::SelectionsForCode(c.code, c.geometry), c.shown);
        const bool inside = c.geometry == 2;
        const bool selected = c.shown.colour >= 0 || c.shown.radio >= 0 || c.shown.photo >= 0;
        // 77 is the fallback returned when nothing is selected. A disabled function (first
        // argument true) stores -1 whatever is selected.
        EXPECT_EQ(irradiance::CodeForSelections(false, c.shown, inside, 77), selected ? c.code : 77);
        EXPECT_EQ(irradiance::CodeForSelections(true, c.shown, inside, 77), -1);
    }
    // Each of the three geometries survives the trip to hardware choices and back, and an unknown
    // geometry falls to {0, 1}.
    for (uint8_t geometry : {0, 1, 2})
        EXPECT_EQ(irradiance::GeometryForHardware(irradiance::HardwareForGeometry(geometry)), geometry);
    EXPECT_EQ(irradiance::HardwareForGeometry(9), (irradiance::IrrTimeHardware{0, 1}));
}

TEST_F(IrrTimeSeries, OpeningThePageCreatesTheDefaultsByteForByte)
{
    openPage();
    // Each function has 16 lines: channel 1 (the first active one), code -1, no peak, observer 0
    // and geometry 0, then the radiometric and peak ranges, distance and solid angle, display span
    // and unit, axis mode, and the Y ends 0 and 100.
    QStringList function{"1", "-1", "-1", "0", "0"};
    for (const char *real : {" 4.00000000000000E+0002", " 7.00000000000000E+0002", " 4.00000000000000E+0002",
                             " 7.00000000000000E+0002", " 1.00000000000000E+0000", " 1.25663706143592E+0001"})
        function << QString::fromLatin1(real);
    function << "1" << "1" << "0" << " 0.00000000000000E+0000" << " 1.00000000000000E+0002";
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << function;
    lines << "0" << "0" << global.DataDir + "IrrTime.dat" << "0" << "1";
    EXPECT_EQ(ini(), lines.join("\r\n") + "\r\n");
    // 133 = 8 functions x 16 lines + 5 closing lines; the trailing CRLF is added after the join.
    EXPECT_EQ(lines.size(), 133);
    // Shown: F1 disabled, its groups hidden, the backup box ticked, nothing saved.
    EXPECT_EQ(settings.rgEnable->itemIndex(), 1);
    EXPECT_EQ(settings.rgEnable->title(), "F1");
    EXPECT_TRUE(settings.rgIrrTimeColor->isHidden());
    EXPECT_TRUE(settings.gbradiotimeEmit->isHidden());
    EXPECT_TRUE(settings.chkIrrTimeCreateBackup->isChecked());
    EXPECT_TRUE(settings.lblIrrTimeSaveFileTo->isHidden());
    EXPECT_EQ(settings.cbIrrTimeChannel->count(), 2);
    EXPECT_FALSE(settings.btnSaveIrrTimeSettings->isHidden());
}

TEST_F(IrrTimeSeries, SettingsRoundTripAndAVanishedOutputFolder)
{
    openPage();
    core::IrrTimeFunction &f = function(3);
    // The fields are in the order Channel, Code, Peak, Observer, Geometry, the ranges, Distance,
    // SolidAngle, DisplaySpan, DisplayUnit, YAxisMode, YMin, YMax. The tiny and huge reals check
    // that the file's text keeps them.
    f = {2, 28, 4, 1, 1, 401.5, 702.25, -3e-7, 1e300, 2.5, 0.5, 17, 2, 1, -4.75, 1234.5};
    core::Global &g = global;
    g.IrrTimeSave = true;
    g.IrrTimeSaveEvery = 42;
    g.IrrTimeOutputFile = global.DataDir + "run.dat";
    g.IrrTimeNoDisplay = true;
    g.IrrTimeCreateBackup = false;
    core::SaveIrrTimeSettings();
    const core::IrrTimeSettings saved = core::CurrentIrrTimeSettings();

    // The defaults go into memory first, so every value checked after the load came from the file.
    core::TakeIrrTimeSettings(core::DefaultIrrTimeSettings(0));
    core::LoadIrrTimeSettings();
    const core::IrrTimeFunction &r = function(3);
    EXPECT_EQ(r.Channel, 2);
    EXPECT_EQ(r.Code, 28);
    EXPECT_EQ(r.Peak, 4);
    EXPECT_EQ(r.Observer, 1);
    EXPECT_EQ(r.Geometry, 1);
    EXPECT_DOUBLE_EQ(r.RadioFrom, 401.5);
    EXPECT_DOUBLE_EQ(r.RadioTo, 702.25);
    EXPECT_DOUBLE_EQ(r.PeakFrom, -3e-7);
    EXPECT_DOUBLE_EQ(r.PeakTo, 1e300);
    EXPECT_DOUBLE_EQ(r.Distance, 2.5);
    EXPECT_DOUBLE_EQ(r.SolidAngle, 0.5);
    EXPECT_EQ(r.DisplaySpan, 17);
    EXPECT_EQ(r.DisplayUnit, 2);
    EXPECT_EQ(r.YAxisMode, 1);
    EXPECT_DOUBLE_EQ(r.YMin, -4.75);
    EXPECT_DOUBLE_EQ(r.YMax, 1234.5);
    EXPECT_TRUE(g.IrrTimeSave);
    EXPECT_EQ(g.IrrTimeSaveEvery, 42);
    EXPECT_EQ(g.IrrTimeOutputFile, global.DataDir + "run.dat");
    EXPECT_TRUE(g.IrrTimeNoDisplay);
    EXPECT_FALSE(g.IrrTimeCreateBackup);
    // F3 was not touched, so it keeps its default code.
    EXPECT_EQ(function(2).Code, -1);

    // The output folder is gone: the data folder takes its place, with the message.
    g.IrrTimeOutputFile = dir.path() + "/gone/run.dat";
    core::SaveIrrTimeSettings();
    // The load meets the missing folder and reports it before going on.
    dialogs.answer("does no longer exist");
    core::LoadIrrTimeSettings();
    EXPECT_EQ(dialogs.shown().last(), "Directory to which output files were saved before (= " + dir.path() +
                                          "/gone/) does no longer exist. Default Pathname has been changed to: " +
                                          global.DataDir);
    // The folder is replaced by the data folder, and the file name is kept.
    EXPECT_EQ(g.IrrTimeOutputFile, global.DataDir + "run.dat");
    (void)saved;
}

// Its values after the end would read 0: every function's parameter "x", an axis of 0 .. 0.
TEST_F(IrrTimeSeries, ASettingsFileEndingEarlyIsKeptAsideAndTheDefaultsTaken)
{
    openPage();
    const QByteArray whole = bytes(dir.file("irrtime62.ini"));
    const QStringList lines = ini().split("\r\n");
    const QByteArray cut = lines.mid(0, 16).join("\r\n").toLatin1() + "\r\n";
    write(dir.file("irrtime62.ini"), cut);
    dialogs.answer(QStringLiteral("irrtime62.ini, kept as irrtime62.ini.damaged: Read beyond end of file \"%1\": line 17 is "
                                  "missing")
                       .arg(dir.file("irrtime62.ini")));
    core::LoadIrrTimeSettings();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(function(1).Code, -1);
    EXPECT_EQ(function(1).YMax, 100);
    EXPECT_TRUE(global.IrrTimeCreateBackup);
    // The short file is moved aside unchanged. The defaults, equal to what openPage wrote, are
    // written in its place.
    EXPECT_EQ(bytes(dir.file("irrtime62.ini.damaged")), cut);
    EXPECT_EQ(bytes(dir.file("irrtime62.ini")), whole);
}

TEST_F(IrrTimeSeries, ADefinitionWithANumberItsFieldCannotHoldIsRefusedWhole)
{
    openPage();
    // A code other than the default, so a partly taken file would show here.
    function(0).Code = 7;
    const int channel = function(0).Channel;
    core::SaveIrrTimeDefinitionFile(dir.file("good.ICF"));
    const QStringList good = QString::fromLatin1(bytes(dir.file("good.ICF"))).split("\r\n");
    // F2's channel (a byte), F2's code (16 bits), F3's lower range, F8's upper axis limit.
    const std::pair<int, const char *> damages[] = {{16, "256"}, {17, "32768"}, {32 + 5, "NaN"}, {7 * 16 + 15, "-Inf"}};
    // Indexes count from 0 with 16 lines per function: 16 is F2's channel, 17 its code, 32 + 5
    // F3's lower radiometric range, and 7 x 16 + 15 F8's YMax. The message names each one higher.
    for (const auto &[line, text] : damages) {
        SCOPED_TRACE(text);
        QStringList lines = good;
        // F1's channel is changed too, so the checks below show that even fields read before the
        // damage were not taken.
        lines[0] = QString::number(channel + 1);  // F1's channel, read before the damage
        lines[line] = text;
        write(dir.file("bad.ICF"), lines.join("\r\n").toLatin1());
        try {
            core::LoadIrrTimeDefinitionFile(dir.file("bad.ICF"));
            ADD_FAILURE() << "taken";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.ICF\", line %1").arg(line + 1))) << e.message().toStdString();
        }
        EXPECT_EQ(function(0).Channel, channel);
        EXPECT_EQ(function(0).Code, 7);
    }
}

TEST_F(IrrTimeSeries, ShowAndStoreKeepCodeAndGeometryPerList)
{
    openPage();
    struct Case {
        int16_t code;
        uint8_t geometry;
        int radioItems, photoItems;
        int colour, radio, photo;
        bool sphereShown;
    };
    // Geometry 2 gives lists of 2 radiometric items and 1 photometric item; other geometries give
    // the full 12 and 4. The sphere position is shown only for geometries 1 and 2.
    const Case cases[] = {
        {31, 2, 2, 1, -1, 1, -1, true},  {30, 2, 2, 1, -1, 0, -1, true},   {42, 2, 2, 1, -1, -1, 0, true},
        {42, 1, 12, 4, -1, -1, 2, true}, {43, 0, 12, 4, -1, -1, 3, false}, {25, 0, 12, 4, -1, 5, -1, false},
        {9, 1, 12, 4, 9, -1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        function(0) = {};
        function(0).Code = c.code;
        function(0).Geometry = c.geometry;
        function(0).Channel = 2;
        settings.ShowIrrTimeFunction();
        EXPECT_EQ(settings.rgIrrTimeRadio->count(), c.radioItems);
        EXPECT_EQ(settings.rgIrrTimePhoto->count(), c.photoItems);
        EXPECT_EQ(settings.rgIrrTimeColor->itemIndex(), c.colour);
        EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), c.radio);
        EXPECT_EQ(settings.rgIrrTimePhoto->itemIndex(), c.photo);
        EXPECT_EQ(!settings.rgIrrTimeOrbicel->isHidden(), c.sphereShown);
        EXPECT_EQ(settings.cbIrrTimeChannel->currentText(), "Slave2");
        // Wrong values are put in before storing, so the expectations below prove that Store takes
        // code, geometry and channel from the widgets.
        function(0).Code = -5;
        function(0).Geometry = 7;
        function(0).Channel = 0;
        ASSERT_TRUE(settings.StoreIrrTimeFunction());
        EXPECT_EQ(function(0).Code, c.code);
        EXPECT_EQ(function(0).Geometry, c.geometry);
        EXPECT_EQ(function(0).Channel, 2);
    }
    // "µJoule (e)" chosen with the source inside the sphere: code 31, geometry 2.
    function(0) = {};
    function(0).Code = 20;
    settings.ShowIrrTimeFunction();
    // Sphere detector, source inside, second radiometric item: stored as 31 with geometry 2, as
    // SelectionsForCode maps it.
    settings.rgIrrTimeDetectorType->button(1)->click();
    settings.rgIrrTimeOrbicel->button(0)->click();
    settings.rgIrrTimeRadio->button(1)->click();
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(function(0).Code, 31);
    EXPECT_EQ(function(0).Geometry, 2);
}

TEST_F(IrrTimeSeries, TheSpherePositionCarriesTheSelectionOver)
{
    openPage();
    // With geometry 1 the lists are full, so code 23 is radiometric index 3.
    function(0).Code = 23;  // µJoule (r)
    function(0).Geometry = 1;
    settings.ShowIrrTimeFunction();
    settings.rgIrrTimeOrbicel->button(0)->click();  // inside
    EXPECT_EQ(settings.rgIrrTimeRadio->count(), 2);
    // Index 3 has no inside counterpart, so index 0 is taken and the emitted group with the
    // distance is hidden.
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 0);
    EXPECT_TRUE(settings.gbradiotimeEmit->isHidden());
    settings.rgIrrTimeRadio->button(1)->click();
    settings.rgIrrTimeDetectorType->button(0)->click();  // bare fibre: full lists
    EXPECT_TRUE(settings.rgIrrTimeOrbicel->isHidden());
    EXPECT_EQ(settings.rgIrrTimeRadio->count(), 12);
    // Index 1 inside carries over to 11 in the full list.
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 11);
    EXPECT_FALSE(settings.gbradiotimeEmit->isHidden());
    EXPECT_FALSE(settings.edtIrrTimeSteradians->isReadOnly());
    // The sphere again: its position (inside) was kept.
    settings.rgIrrTimeDetectorType->button(1)->click();
    EXPECT_EQ(settings.rgIrrTimeRadio->count(), 2);
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 1);
    settings.rgIrrTimeOrbicel->button(1)->click();
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 11);
    // Candela, photometric index 3, makes the steradian field read only.
    settings.rgIrrTimePhoto->button(3)->click();  // Candela
    EXPECT_TRUE(settings.edtIrrTimeSteradians->isReadOnly());
    settings.rgIrrTimeOrbicel->button(0)->click();
    // Moved inside, Candela carries over to the single Lumen item, stored below as code 42.
    EXPECT_EQ(settings.rgIrrTimePhoto->count(), 1);
    EXPECT_EQ(settings.rgIrrTimePhoto->itemIndex(), 0);
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(function(0).Code, 42);
}

TEST_F(IrrTimeSeries, PeakFunctionsAndEnablePreselectingX)
{
    openPage();
    settings.rgEnable->button(0)->click();
    // Enabling preselects colour item 0, x, which is stored as code 0.
    EXPECT_EQ(settings.rgIrrTimeColor->itemIndex(), 0);
    EXPECT_FALSE(settings.rgIrrTimeColor->isHidden());
    EXPECT_TRUE(settings.edtIrrTimeRadioFrom->isReadOnly());
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(function(0).Code, 0);

    // A peak function drops the colour choice and selects the first radiometric item. The peak
    // range becomes editable, while the radiometric range stays read only.
    settings.rgIrrTimePeak->button(6)->click();  // FWHM: the first radiometric item with it
    EXPECT_EQ(settings.rgIrrTimeColor->itemIndex(), -1);
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 0);
    EXPECT_TRUE(settings.edtIrrTimeRadioFrom->isReadOnly());
    EXPECT_FALSE(settings.edtIrrTimePeakFrom->isReadOnly());
    settings.edtIrrTimePeakFrom->setText("450,5");
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    // Radiometric index 0 is code 20, and the comma in "450,5" is read as a decimal point.
    EXPECT_EQ(function(0).Code, 20);
    EXPECT_EQ(function(0).Peak, 6);
    EXPECT_DOUBLE_EQ(function(0).PeakFrom, 450.5);

    settings.rgIrrTimeColor->button(3)->click();
    // Choosing a colour item clears the peak selection, which is stored as -1.
    EXPECT_EQ(settings.rgIrrTimePeak->itemIndex(), -1);
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(function(0).Peak, -1);
    settings.rgEnable->button(1)->click();
    EXPECT_TRUE(settings.rgIrrTimeColor->isHidden());
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    // Once disabled, the function stores code -1 whatever was chosen.
    EXPECT_EQ(function(0).Code, -1);
}

TEST_F(IrrTimeSeries, AFieldThatDoesNotConvertKeepsTheUserOnTheFunction)
{
    openPage();
    settings.rgEnable->button(0)->click();
    // A colour function neither shows nor takes the distance.
    settings.edtIrrTimeDistance->setText("abc");
    ASSERT_TRUE(settings.gbradiotimeEmit->isHidden());
    // The hidden distance is not checked: Store succeeds, no message appears, and the previous
    // distance 1 stays.
    EXPECT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_DOUBLE_EQ(function(0).Distance, 1);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" / ").toStdString();

    settings.rgIrrTimeRadio->button(8)->click();  // per steradian: the distance shown
    ASSERT_FALSE(settings.gbradiotimeEmit->isHidden());
    settings.edtIrrTimeDistance->setText("abc");
    settings.edtIrrTimeYMax->setText("5");
    // Leaving the function with a bad distance is refused. The tab stays at 0, and the message
    // names the field's accepted range.
    EXPECT_FALSE(settings.TabControl1->selectTab(3));
    EXPECT_EQ(settings.TabControl1->tabIndex(), 0);
    EXPECT_EQ(dialogs.shown().last(), "abc is not a valid value (-3.4E+38 to 3.4E+38).");
    // Nothing of the function is stored, neither the choices nor the fields before it or after.
    EXPECT_EQ(function(0).Code, 0);
    // YMax stays 100 although 5 was typed, and the code stays 0 from the earlier store: a refusal
    // takes nothing of the function.
    EXPECT_DOUBLE_EQ(function(0).YMax, 100);

    settings.edtIrrTimeDistance->setText("2");
    // Once the field converts, the tab change goes through, and F4, never enabled, shows as off.
    ASSERT_TRUE(settings.TabControl1->selectTab(3));
    EXPECT_EQ(settings.rgEnable->title(), "F4");
    EXPECT_EQ(settings.rgEnable->itemIndex(), 1);
    EXPECT_DOUBLE_EQ(function(0).Distance, 2);
}

TEST_F(IrrTimeSeries, TheYRangeIsCheckedOnlyWhileTheAxisIsFixed)
{
    openPage();
    settings.rgEnable->button(0)->click();
    settings.rgIrrTimeYaxis->button(1)->click();
    settings.rgIrrTimeYaxisClick();
    settings.edtIrrTimeYmin->setText("50");
    settings.edtIrrTimeYMax->setText("10");
    // With the axis fixed, a YMin of 50 above a YMax of 10 is refused with a single message.
    EXPECT_FALSE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(dialogs.shown().size(), 1);

    // Autoscaled, the ends are neither typed nor taken.
    settings.rgIrrTimeYaxis->button(0)->click();
    settings.rgIrrTimeYaxisClick();
    // Autoscaled, the same ends pass, and YMax keeps 100.
    EXPECT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_DOUBLE_EQ(function(0).YMax, 100);
}

TEST_F(IrrTimeSeries, OkOnThePageKeepsTheFormOpenUntilTheFunctionIsStored)
{
    int started = -1;
    core::hooks.StartTimeSeries = [&](uint8_t mode) { started = mode; };
    // The first showing ends with a field that does not convert. The form comes up again with
    // nothing started, and the second callback fixes the field.
    dialogs
        .then("irrSettingsForm",
              [&](const platform::DialogRequest &) {
                  settings.PageControl1->selectTab(2);
                  settings.rgEnable->button(0)->click();
                  settings.edtIrrTimeRadioTo->setText("x1");
              })
        .then("irrSettingsForm", [&](const platform::DialogRequest &) {
            EXPECT_EQ(started, -1);
            EXPECT_TRUE(dialogs.shown().contains("x1 is not a valid value (-3.4E+38 to 3.4E+38)."));
            settings.edtIrrTimeRadioTo->setText("800");
        });
    mainwindow::AbsoluteIrradianceMeasurement1Click(entries);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // Started only once, after the second showing, with mode 2.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(function(0).Code, 0);
    EXPECT_DOUBLE_EQ(function(0).RadioTo, 800);
    // On OK, F1's code (index 1) and its upper radiometric range (index 6) are written to the
    // settings file.
    EXPECT_EQ(ini().section("\r\n", 1, 1), "0");
    EXPECT_EQ(ini().section("\r\n", 6, 6), " 8.00000000000000E+0002");
}

TEST_F(IrrTimeSeries, SaveEveryWarningsAndTheOutputFileDialog)
{
    openPage();
    settings.rbIrrTimeSaveYes->click();
    EXPECT_TRUE(global.IrrTimeSave);
    EXPECT_FALSE(settings.edtIrrTimeSaveEvery->isHidden());
    // For pasted text, a decimal comma or point is cut to the whole part with a message, while "7"
    // passes silently.
    const std::pair<const char *, int> typed[] = {{"2,5", 2}, {"10.5", 10}, {"7", 7}};
    for (const auto &[text, seconds] : typed) {
        if (QString(text) != "7")
            dialogs.answer("No decimals allowed");
        settings.edtIrrTimeSaveEvery->setText(text);  // pasted
        settings.edtIrrTimeSaveEveryChange();
        EXPECT_EQ(global.IrrTimeSaveEvery, seconds) << text;
        EXPECT_EQ(settings.edtIrrTimeSaveEvery->text(), QString::number(seconds));
    }
    EXPECT_TRUE(dialogs.shown().contains("No decimals allowed in field Save Every N seconds. 2,5 has been changed to 2"));
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Typed, it is taken when left: one message for a refused text, then the value in use.
    dialogs.clear();
    settings.edtIrrTimeSaveEvery->selectAll();
    // Typing does not validate; only editingFinished does, giving one message and restoring 7.
    QTest::keyClicks(settings.edtIrrTimeSaveEvery, "abc,5");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    emit settings.edtIrrTimeSaveEvery->editingFinished();
    EXPECT_EQ(dialogs.shown(), QStringList{"abc,5 is not a valid value (0 to 2147483647)."});
    EXPECT_EQ(global.IrrTimeSaveEvery, 7);
    EXPECT_EQ(settings.edtIrrTimeSaveEvery->text(), "7");

    // The output folder is gone: the data folder is offered; a name without ".dat" gets it.
    global.IrrTimeOutputFile = dir.path() + "/gone/IrrTime.dat";
    // The user is told the folder is missing, and the data folder is offered with the old name.
    // "run1.txt" lacks ".dat" and gets it appended.
    dialogs.answer("Default Pathname has been changed to: " + global.DataDir)
        .answerFiles("Enter Irradiance vs Time Output Filename", {global.DataDir + "run1.txt"});
    settings.btnIrrTimeChangeFilename->click();
    EXPECT_EQ(dialogs.requests().back().value, global.DataDir);
    EXPECT_EQ(dialogs.requests().back().fileName, "IrrTime.dat");
    EXPECT_EQ(global.IrrTimeOutputFile, global.DataDir + "run1.txt.dat");
    EXPECT_EQ(settings.lblIrrTimeSaveFileTo->text(), "To File: " + global.DataDir + "run1.txt.dat");

    // An existing file is kept when the user says No.
    write(global.DataDir + "old.Dat", "x");
    dialogs.answerFiles("Enter Irradiance vs Time Output Filename", {global.DataDir + "old.Dat"})
        .answer("old.Dat already exists. Overwrite?", platform::mrNo);
    settings.btnIrrTimeChangeFilename->click();
    EXPECT_EQ(global.IrrTimeOutputFile, global.DataDir + "run1.txt.dat");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(IrrTimeSeries, AChannelNamingNoChannelShowsTheFirstItemAndStoresTheChannelCount)
{
    openPage();
    function(0).Code = 1;
    // Channel 200 names no channel, so the box falls back to item 0.
    function(0).Channel = 200;
    settings.ShowIrrTimeFunction();
    EXPECT_EQ(settings.cbIrrTimeChannel->currentIndex(), 0);
    settings.cbIrrTimeChannel->setEditable(true);
    // Edit text that matches no item makes Store record 3.
    settings.cbIrrTimeChannel->setEditText("Nobody");
    ASSERT_TRUE(settings.StoreIrrTimeFunction());
    EXPECT_EQ(function(0).Channel, 3);
}

TEST_F(IrrTimeSeries, DefinitionFilesSavedLoadedAndRefused)
{
    openPage();
    settings.rgEnable->button(0)->click();
    settings.rgIrrTimeRadio->button(4)->click();
    // A name without an extension is saved as lamp.icf; the dialog proposes New.icf.
    dialogs.answerFiles("Enter Irradiance Function Definition Filename", {global.DataDir + "lamp"});
    settings.btnSaveIrrTimeSettings->click();
    EXPECT_EQ(dialogs.requests().back().fileName, "New.icf");
    const QString icf = QString::fromLatin1(bytes(global.DataDir + "lamp.icf"));
    ASSERT_EQ(icf.split("\r\n").size(), 134);
    EXPECT_EQ(icf.section("\r\n", 1, 1), "24");
    // Saving a definition leaves irrtime62.ini alone, so F1 there is still -1.
    EXPECT_EQ(ini().section("\r\n", 1, 1), "-1") << "the settings file is not written";

    // Not written while a range field does not convert.
    settings.edtIrrTimeRadioFrom->setText("abc");
    dialogs.answerFiles("Enter Irradiance Function Definition Filename", {global.DataDir + "bad.ICF"});
    settings.btnSaveIrrTimeSettings->click();
    EXPECT_FALSE(QFile::exists(global.DataDir + "bad.ICF"));
    settings.edtIrrTimeRadioFrom->setText("400");

    // Loaded into the functions and shown.
    function(0).Code = -1;
    settings.ShowIrrTimeFunction();
    // Loaded by the name LAMP, the saved function comes back as code 24, radiometric item 4.
    dialogs.answerFiles("Load Irradiance Function Definition Filename", {global.DataDir + "LAMP"});
    settings.btnLoadIrrTimeSettings->click();
    EXPECT_EQ(function(0).Code, 24);
    EXPECT_EQ(settings.rgIrrTimeRadio->itemIndex(), 4);

    // A file ending after F5: the message, and the settings file in force again.
    write(global.DataDir + "short.icf", icf.split("\r\n").mid(0, 80).join("\r\n").toLatin1() + "\r\n");
    // 80 lines hold only five functions. The load reports the format and falls back to the
    // settings file, where F1 is off.
    dialogs.answerFiles("Load Irradiance Function Definition Filename", {global.DataDir + "short.icf"})
        .answer("ICF file not in Quintelle 6.2 or higher format");
    settings.btnLoadIrrTimeSettings->click();
    EXPECT_EQ(function(0).Code, -1);
    EXPECT_EQ(settings.rgEnable->itemIndex(), 1);

    // For a missing name, the message shows it with ".icf" appended.
    dialogs.answerFiles("Load Irradiance Function Definition Filename", {global.DataDir + "none"})
        .answer("none.icf does not exist. Please select a file from the list to Load a Function Definition File");
    settings.btnLoadIrrTimeSettings->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(IrrTimeSeries, TheEnginesInfoShowsThePageDisabledUntilOkOrCancel)
{
    openPage();
    // Code 5 is saved to the file for F2 and then cleared in memory, so what Info shows must come
    // from the reload.
    function(1).Code = 5;
    core::SaveIrrTimeSettings();
    function(1).Code = -1;
    settings.PageControl1->setTabIndex(0);
    settings.TabControl1->setTabIndex(1);
    // The engine's Info reads "irrtime62.ini" again, then has the page show it.
    core::LoadIrrTimeSettings();
    // Info brings the time-series page forward with the colour choice, the no-display box and the
    // load button disabled, while the function tabs stay usable.
    entry.ShowIrrTimeInfo();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.PageControl1->tabIndex(), 2);
    EXPECT_EQ(settings.rgIrrTimeColor->itemIndex(), 5);
    EXPECT_FALSE(settings.rgIrrTimeColor->isEnabled());
    EXPECT_FALSE(settings.irrTimeNoDisplay->isEnabled());
    EXPECT_FALSE(settings.btnLoadIrrTimeSettings->isEnabled());
    EXPECT_TRUE(settings.TabControl1->isEnabled());
    // OK hides the form and enables the controls again.
    settings.okBtn->click();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(settings.rgIrrTimeColor->isEnabled());
    EXPECT_TRUE(settings.irrTimeNoDisplay->isEnabled());
}

// The engine's Info shows a run's functions: one whose instrument is absent (its channel beyond
// those in use) names none, and going through the tabs takes nothing back into them.
TEST_F(IrrTimeSeries, TheEnginesInfoNamesNoInstrumentForAnAbsentOneAndTakesNothingBack)
{
    global.NrOfChannels = 3;
    global.ChannelNames[1] = QStringLiteral("Right channel");
    global.ChannelNames[2] = QStringLiteral("Third");
    openPage();
    function(0).Code = 5;
    function(0).Channel = 2;
    function(1).Code = 5;
    // MaxChannels lies past every channel in use: the absent instrument.
    function(1).Channel = core::MaxChannels;
    settings.TabControl1->setTabIndex(1);
    entry.ShowIrrTimeInfo();
    // F2's channel is absent, so no item is current.
    EXPECT_EQ(settings.cbIrrTimeChannel->currentIndex(), -1);
    EXPECT_TRUE(settings.TabControl1->selectTab(0));
    EXPECT_EQ(settings.cbIrrTimeChannel->currentText(), "Third");
    // Moving between tabs only shows the functions; they keep channel 2 and MaxChannels.
    EXPECT_TRUE(settings.TabControl1->selectTab(1));
    EXPECT_EQ(function(0).Channel, 2);
    EXPECT_EQ(function(1).Channel, core::MaxChannels);
    settings.okBtn->click();
    EXPECT_FALSE(settings.isVisible());
}

} // namespace irrtimeseries_test
