/*
 * Tests the window that shows many saved spectra as a 3D surface and two 2D views. The helpers
 * write() and setAge() build files in the version-70 spectrum format with chosen contents and
 * modification times, and load() feeds their paths to a scripted file dialog before triggering the
 * window's load action. The Form3D fixture runs the window on its own in an empty data folder, and
 * Form3DProgram runs the whole program, loading scans saved by the store-to-RAM window through the
 * main menu. Each scripted answer must be queued before the action that asks for it, because the
 * tests check that none is left unanswered.
 */
#include "files/rtfwriter.h"
#include "files/spectrumfile70.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainmenu.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TForm3D.h"
#include "modes/TStoreToRamF.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/jpeg.h"
#include "platform/memory.h"
#include "platform/radiogroup.h"
#include "device_fixture.h"
#include "chart_values.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <memory>

namespace form3d_test {

using core::global;
using core::MainUi;
using modes::TForm3D;

namespace virt = platform::virt;

// A file of the format as a test wants it: pixels 10..13 unless given, the values per pixel
// from value(p) (one for mode 0, three otherwise), the trailer for mode 3.
struct GraphFile {
    // Serial number stored in the file; files with two different serials make the load ask which
    // serial to use.
    QByteArray serial = "GA";
    // Mode 0 stores one value per pixel and every other mode stores three; only mode 3 adds the
    // irradiance trailer.
    uint8_t mode = 0;
    int start = 10, stop = 13;
    // First wavelength coefficient. write() pairs it with a slope of 0.5, so pixel p lies at c0 +
    // 0.5 p: with the default 400, pixel 10 is at 405 nm.
    float c0 = 400;
    // Written as the scan timestamp; the window shows it divided by 100, so 100000 appears as
    // 1000.00.
    float stamp = 0;
    // Integration and calibration times for the header and trailer; the damaged-file test sets
    // them to 0 or infinity to get irradiance files the window rejects.
    float intTime = 5, calTime = 10;
    // By default each pixel's single value is its own pixel number, so the default file holds 10,
    // 11, 12, 13.
    std::function<std::vector<float>(int p)> value = [](int p) { return std::vector<float>{float(p)}; };
};

// Fills a SpectrumFileV70 from the description and writes it through a BinaryWriter that commits
// to the path.
void write(const QString &path, const GraphFile &g)
{
    files::SpectrumFileV70 f;
    f.SerialNumber = g.serial;
    f.Coefficients = {g.c0, 0.5f, 0, 0, 0};
    f.StartPixel = g.start;
    f.StopPixel = g.stop;
    f.Mode = g.mode;
    f.ScanTimestamp = g.stamp;
    // The value count depends only on the mode, whatever value() returns.
    f.ValuesPerPixel = g.mode == 0 ? 1 : 3;
    // The range is inclusive, so the default 10..13 writes four pixels.
    for (int p = g.start; p <= g.stop; ++p) {
        std::vector<float> v = g.value(p);
        if (f.ValuesPerPixel == 3 && v.size() == 1)
            v = {v[0], 1, 0};  // a reference (or calibration factor) of 1, no dark
        // Values are appended pixel after pixel, so the three values of a pixel stay together.
        f.Data.insert(f.Data.end(), v.begin(), v.end());
    }
    f.IntegrationTime = g.intTime;
    f.Averages = 1;
    // Only mode 3 files carry the trailer with the calibration time.
    f.IrradianceTrailer = g.mode == 3;
    f.CalibrationTime = g.calTime;
    kit::BinaryWriter out;
    files::WriteSpectrumFileV70(out, f);
    out.commit(path);
}

// Sets the modification time to a fixed base time plus the given minutes. The sort-by-age test
// orders files this way, and the File Date/Time edit shows the result, e.g. 03:05:05 for one
// minute.
void setAge(const QString &path, int minutes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)).addSecs(60 * minutes),
                              QFileDevice::FileModificationTime));
}

// The window on its own, in an empty folder, with one instrument for the spectrum file saves.
class Form3D : public testsupport::DeviceFixture {
protected:
    // The program state is reset and the main UI set up with one detected instrument "GA" before
    // the window is built. Dialog requests from the start-up are then cleared.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        testsupport::ResetProgramState();
        mainwindow::InitMainUi();
        detect({instrument("GA")});
        StartUp();
        // The data folder is the test's empty folder, with a trailing slash.
        global.DataDir = dir.path() + '/';
        form = std::make_unique<TForm3D>();
        form->show();
        // Tests count requests and shown boxes from here on, so anything the start-up or show()
        // asked is dropped.
        dialogs.clear();
    }
    // The window is destroyed before the base fixture tears down, and the memory limit that one
    // case sets is lifted.
    void TearDown() override
    {
        form.reset();
        platform::SetAvailableMemory(std::nullopt);
        DeviceFixture::TearDown();
    }
    // Full path of a file inside the test's folder.
    QString path(const QString &name) const { return dir.file(name); }
    // Loads the files through the menu item, with the filter the user picks (0: the offered).
    void load(const QStringList &names, int filter = 0)
    {
        QStringList paths;
        for (const QString &n : names)
            paths << path(n);
        // The file dialog answer, with the filter index the user picks, is queued before the
        // trigger that opens the dialog.
        dialogs.answerFiles("", paths, platform::mrOk, filter);
        form->btnLoad->trigger();
    }
    // Values of the spectrum series, which is the spectrum of the measurement currently shown.
    std::vector<double> spectrum() const { return testsupport::Values(form->FastLineSeries1->yValues()); }

    std::unique_ptr<TForm3D> form;
};

TEST_F(Form3D, EachKindReadsItsValuesTitlesAndCountsAxisFromSavedFiles)
{
    // Files saved by the program in each mode: dark 100, reference (irradiance: the calibration
    // factor) 1100 and 2, sample 200 + 100 f for file f, pixels 10..13; the irradiance
    // calibration at 10 ms, the files at 5 ms.
    core::MeasConfig &m = global.MeasConfigs[0];
    m.StartPixel = 10;
    m.StopPixel = 13;
    m.IntegrationTime = 5;
    global.HighResAdc = false;
    global.IntCalIntegrationTime[0] = 10;
    // Keeps SaveSpectrumFile from asking for comments, so no answer is needed per file.
    MainUi().setChecked(ui::SuppressSaveCommentsDialog1, true);
    // File extension per mode 0..3. The filter the window is given is the mode plus one.
    const char *ext[] = {"ROH", "ABS", "TRM", "IRR"};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        for (int f = 0; f < 3; ++f) {
            for (int p = 10; p <= 13; ++p) {
                // File f holds 200 + 100 f, so the last file (f = 2) holds 400.
                global.ScopeData[0][p] = 200 + 100 * f;
                global.DarkData[0][p] = 100;
                global.ReferenceData[0][p] = 1100;
                global.IntensityCalibration[0][p] = 2;
            }
            files::SaveSpectrumFile(path(QString("m%1f%2.%3").arg(mode).arg(f).arg(ext[mode])), 0);
        }
    }
    // A white tile of 0.5 at every pixel. It matters only in the case with the tile checked, where
    // transmittance 30 becomes 15.
    for (int p = 0; p < core::MaxPixels; ++p)
        global.WhiteTile[0][p] = 0.5;

    struct Case {
        int filter;
        bool tile;
        QString spectrumGroup, seriesGroup, rangeGroup, axis;
        double defaultMax;
        // Worked from file 2 (sample 400, dark 100, reference 1100): counts 400; absorbance
        // log10(1000 / 300); transmittance 300 / 1000 = 30 %.
        std::vector<double> last;  // values of measurement 3 at pixels 10..13
    };
    const Case cases[] = {
        {1, false, "2D Counts vs Wavelength", "2D Counts vs Measurement #", "Select Counts Range", "Counts", 17000,
         {400, 400, 400, 400}},
        {2, false, "2D Absorbance vs Wavelength", "2D Absorbance vs Measurement #", "Select Absorbance Range",
         "Absorbance [AU]", 5, std::vector<double>(4, std::log10(1000.0 / 300))},
        {3, false, "2D Transmittance vs Wavelength", "2D Transmittance vs Measurement #",
         "Select Transmittance Range", "Transmittance [%]", 110, {30, 30, 30, 30}},
        {3, true, "2D Transmittance vs Wavelength", "2D Transmittance vs Measurement #", "Select Transmittance Range",
         "Transmittance [%]", 110, {15, 15, 15, 15}},
        // (300 - 100) / 2 x 10 / 5 = 300 at most: the axis runs to 360.
        {4, false, "2D Irradiance vs Wavelength", "2D Irradiance vs Measurement #", "Select Irradiance Range",
         "Irradiance [uWatt/cm2]", 360, {300, 300, 300, 300}},
    };
    // The program's mode is absorbance, so the dialog offers filter 2 every time, while the filter
    // the user picks decides how the files are read.
    global.MeasMode = core::ModeAbsorbance;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spectrumGroup.toStdString() + (c.tile ? " with the white tile" : ""));
        MainUi().setChecked(ui::Tile1, c.tile);
        const int mode = c.filter - 1;
        // The files are given out of name order. The last measurement must still be f2, which the
        // check after scrolling to the bottom proves.
        load({QString("m%1f2.%2").arg(mode).arg(ext[mode]), QString("m%1f0.%2").arg(mode).arg(ext[mode]),
              QString("m%1f1.%2").arg(mode).arg(ext[mode])},
             c.filter);
        EXPECT_EQ(dialogs.requests().back().filterIndex, 2) << "the dialog offers the mode's kind";
        EXPECT_EQ(form->FileKind, c.filter);
        EXPECT_EQ(form->FileCount(), 3);
        EXPECT_EQ(form->SpectrumGroup->title(), c.spectrumGroup);
        EXPECT_EQ(form->SeriesGroup->title(), c.seriesGroup);
        EXPECT_EQ(form->CountsGroup->title(), c.rangeGroup);
        EXPECT_EQ(form->Chart_2D1->leftAxis().title(), c.axis);
        EXPECT_EQ(form->Chart_2D2->leftAxis().title(), c.axis);
        EXPECT_EQ(form->Chart_3D->leftAxis().title(), c.axis);
        EXPECT_NEAR(form->Chart_2D1->leftAxis().maximum(), c.defaultMax, 1e-9);
        // The upper range edit shows the axis maximum right-justified to seven characters.
        EXPECT_EQ(form->EdtUpCount->text(), QString::number(c.defaultMax).rightJustified(7));
        // Scrolls to the last measurement before the file name and spectrum are compared.
        form->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0);
        EXPECT_EQ(form->EdtFilename->text(), QString("m%1f2.%2").arg(mode).arg(ext[mode])) << "sorted by name";
        ASSERT_EQ(spectrum().size(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(spectrum()[i], c.last[i], 1e-6);
    }
}

TEST_F(Form3D, BothSortOrdersAndTheFileEditsOfEachMeasurement)
{
    // Loaded in this order, but shown sorted: by name ("C", "a", "b") or by age.
    const QStringList names{"b.ROH", "a.ROH", "C.ROH"};
    // Ages in minutes: C.ROH (1) is the oldest and a.ROH (9) the youngest.
    const int ages[] = {5, 9, 1};
    const float stamps[] = {12345, 7, 100000};
    for (int i = 0; i < 3; ++i) {
        GraphFile g;
        g.stamp = stamps[i];
        // File i holds 1000 i + p, so C.ROH (i = 2) shows 2010..2013.
        g.value = [i](int p) { return std::vector<float>{float(1000 * i + p)}; };
        write(path(names[i]), g);
        setAge(path(names[i]), ages[i]);
    }
    load(names);
    // Case-sensitive: "C" before "a".
    EXPECT_EQ(form->EdtFilename->text(), "C.ROH");
    EXPECT_EQ(form->EdtMeasNum->text(), "  1");
    // The timestamp 100000 divided by 100, two decimals, in eleven characters.
    EXPECT_EQ(form->EdtTimestamp->text(), "    1000.00");
    EXPECT_EQ(form->EdtFileAge->text(), "02/Jan/2026 03:05:05");
    EXPECT_EQ(spectrum(), (std::vector<double>{2010, 2011, 2012, 2013}));
    form->ScrollBar1Scroll(modes::ScrollCode::LineDown, 0);
    EXPECT_EQ(form->EdtFilename->text(), "a.ROH");
    // a.ROH's timestamp 7 appears as 0.07.
    EXPECT_EQ(form->EdtTimestamp->text(), QString(7, ' ') + "0.07");
    EXPECT_EQ(form->EdtMeasNum->text(), "  2");

    // Item 1 sorts by modification time, oldest first.
    form->SortOrderGroup->setItemIndex(1);
    load(names);
    EXPECT_EQ(form->EdtFilename->text(), "C.ROH") << "the oldest";
    form->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0);
    EXPECT_EQ(form->EdtFilename->text(), "a.ROH") << "the youngest";
    // The base time plus a.ROH's 9 minutes.
    EXPECT_EQ(form->EdtFileAge->text(), "02/Jan/2026 03:13:05");
}

TEST_F(Form3D, MeasurementNumbersNameTheFilesInTheViews)
{
    for (int f = 0; f < 5; ++f) {
        GraphFile g;
        // File f holds 100 f + p, so at pixel 10 the five files give 10, 110, 210, 310 and 410,
        // which are the series-chart values checked below.
        g.value = [f](int p) { return std::vector<float>{float(100 * f + p)}; };
        write(path(QString("s%1.ROH").arg(f)), g);
    }
    load({"s0.ROH", "s1.ROH", "s2.ROH", "s3.ROH", "s4.ROH"});
    EXPECT_EQ(form->Chart_2D2->bottomAxis().minimum(), 1);
    EXPECT_EQ(form->Chart_2D2->bottomAxis().maximum(), 5);
    EXPECT_EQ(form->Chart_2D2->bottomAxis().title(), "Measurement # (1/1)");
    EXPECT_EQ(form->Chart_3D->depthAxis().title(), "Measurement # (1/1)");
    EXPECT_EQ(testsupport::Values(form->FastLineSeries2->xValues()), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(testsupport::Values(form->FastLineSeries2->yValues()), (std::vector<double>{10, 110, 210, 310, 410}));
    EXPECT_EQ(form->EdtLowScan->text(), "      1");
    EXPECT_EQ(form->EdtUpScan->text(), "      5");
    // The pixel scroll bar covers the files' pixels 10..13.
    EXPECT_EQ(form->ScrollBar2->minimum(), 10);
    EXPECT_EQ(form->ScrollBar2->maximum(), 13);
    // Wavelengths from the files' coefficients: 400 + 0.5 p.
    EXPECT_EQ(testsupport::Values(form->FastLineSeries1->xValues()), (std::vector<double>{405, 405.5, 406, 406.5}));

    // Typed measurement numbers: the surface and both charts follow.
    form->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0);
    // The leading space, and the comma in the wavelength, are both accepted; 405,5 nm is pixel 11.
    form->EdtLowScan->setText(" 2");
    form->EdtUpScan->setText("3");
    form->EdtLowWav->setText("405,5");
    form->ZoomBtn->click();
    EXPECT_EQ(form->EdtLowScan->text(), "      2");
    EXPECT_EQ(form->EdtUpScan->text(), "      3");
    EXPECT_EQ(form->Chart_2D2->bottomAxis().minimum(), 2);
    EXPECT_EQ(form->Chart_2D2->bottomAxis().maximum(), 3);
    EXPECT_EQ(testsupport::Values(form->FastLineSeries2->xValues()), (std::vector<double>{2, 3}));
    EXPECT_EQ(form->ScrollBar1->minimum(), 1);
    EXPECT_EQ(form->ScrollBar1->maximum(), 2);
    // The shown measurement was 5, outside the zoomed 2..3, so the window moves to measurement 2,
    // the file s1.ROH.
    EXPECT_EQ(form->EdtMeasNum->text(), "  2") << "measurement 5 is outside: the lower end";
    EXPECT_EQ(form->EdtFilename->text(), "s1.ROH");
    EXPECT_EQ(testsupport::Values(form->FastLineSeries1->xValues()), (std::vector<double>{405.5, 406, 406.5}));
    EXPECT_EQ(form->Chart_2D1->bottomAxis().minimum(), 405.5);
    // The lowest pixel follows the typed wavelength 405.5 nm, which is pixel 11.
    EXPECT_EQ(form->ScrollBar2->minimum(), 11);
    EXPECT_EQ(form->edtpixel->text(), " 12");

    // A number that does not convert keeps that end's default, and is told; zooming the series
    // chart picks files by rounded measurement numbers.
    dialogs.clear();
    // 2.5 is not an integer and x is no number. Each end falls back to its default, 1 or 5, with
    // one box per bad edit.
    form->EdtLowScan->setText("2.5");
    form->EdtUpScan->setText("x");
    form->ZoomBtn->click();
    EXPECT_EQ(form->EdtLowScan->text(), "      1");
    EXPECT_EQ(form->EdtUpScan->text(), "      5");
    EXPECT_EQ(dialogs.shown(), QStringList({"2.5 is not a valid value (1 to 5).", "x is not a valid value (1 to 5)."}));
    // An upper number not above the lower is told; the edit then shows the last measurement.
    dialogs.clear();
    // The upper end must be above the lower one. A rejected upper end falls back to the last
    // measurement, 5.
    form->EdtLowScan->setText("4");
    form->EdtUpScan->setText("2");
    form->ZoomBtn->click();
    EXPECT_EQ(dialogs.shown(), QStringList({"2 is not a valid value (above 4)."}));
    EXPECT_EQ(form->EdtLowScan->text(), "      4");
    EXPECT_EQ(form->EdtUpScan->text(), "      5");
    // Zooming the series chart to 2.6..4.4 rounds to measurements 3 and 4.
    form->Chart_2D2->bottomAxis().setMinMax(2.6, 4.4);
    form->Chart_2D2Zoom();
    EXPECT_EQ(form->EdtLowScan->text(), "      3");
    EXPECT_EQ(form->EdtUpScan->text(), "      4");

    // A single file: the measurement axis 1..1.
    load({"s3.ROH"});
    EXPECT_EQ(form->FileCount(), 1);
    EXPECT_EQ(testsupport::Values(form->FastLineSeries2->xValues()), std::vector<double>{1});
    EXPECT_EQ(form->EdtUpScan->text(), "      1");
    // Paging, unzooming and typing a lower end of 3 with one file all leave its only measurement
    // shown.
    form->ScrollBar1Scroll(modes::ScrollCode::PageDown, 0);
    form->UnzoomBtn->click();
    form->EdtLowScan->setText("3");
    form->ZoomBtn->click();
    EXPECT_EQ(form->EdtFilename->text(), "s3.ROH");
    EXPECT_EQ(spectrum(), (std::vector<double>{310, 311, 312, 313}));
}

TEST_F(Form3D, SeveralSpectrometersAreChosenByTheQuestion)
{
    // GA and GB files alternate. The GB files hold p + 50, so the two serials can be told apart.
    write(path("a1.ROH"), {.serial = "GA"});
    write(path("b1.ROH"), {.serial = "GB", .value = [](int p) { return std::vector<float>{float(p + 50)}; }});
    write(path("a2.ROH"), {.serial = "GA"});
    write(path("b2.ROH"), {.serial = "GB", .value = [](int p) { return std::vector<float>{float(p + 50)}; }});
    const QStringList names{"a1.ROH", "b1.ROH", "a2.ROH", "b2.ROH"};
    // The prompt numbers each serial, and its default answer is 1.
    const QString prompt = "Select which Serial Number to use (1..2)\r\r1:  GA\r2:  GB\r";
    struct Case {
        QString answer;
        int result;
        QString first;  // file of measurement 1
    };
    // "2" with OK picks GB, whose first file is b1.ROH. A non-number with OK, or Cancel, leaves
    // the first serial, GA. Either way, two of the four files load.
    const Case cases[] = {{"2", platform::mrOk, "b1.ROH"},
                          {"two", platform::mrOk, "a1.ROH"},
                          {"2", platform::mrCancel, "a1.ROH"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        dialogs.clear();
        dialogs.answerFiles("", {path("a1.ROH"), path("b1.ROH"), path("a2.ROH"), path("b2.ROH")});
        dialogs.answer("Select which", c.result, c.answer);
        form->btnLoad->trigger();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(dialogs.requests()[1].text, prompt);
        EXPECT_EQ(dialogs.requests()[1].caption, "Multiple Serial Numbers Found !!");
        EXPECT_EQ(dialogs.requests()[1].value, "1");
        EXPECT_EQ(form->FileCount(), 2);
        EXPECT_EQ(form->EdtFilename->text(), c.first);
    }
    // An answer outside the list ends the load, whatever integer it is; the series shown stays.
    for (const auto &[answer, error] : {std::pair{"3", "List index out of bounds (2)"},
                                        std::pair{"-2147483648", "List index out of bounds (-2147483649)"}}) {
        SCOPED_TRACE(answer);
        dialogs.clear();
        // Only a1 and b1 are offered, and the two-file series from the last case above must stay.
        dialogs.answerFiles("", {path("a1.ROH"), path("b1.ROH")}).answer("Select which", platform::mrOk, answer);
        dialogs.answer("List index out of bounds");
        form->btnLoad->trigger();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(dialogs.shown().last().contains(error)) << dialogs.shown().last().toStdString();
        EXPECT_EQ(form->FileCount(), 2);
        EXPECT_EQ(form->EdtFilename->text(), "a1.ROH");
        EXPECT_EQ(form->FastLineSeries2->count(), 2);
    }
}

TEST_F(Form3D, DifferingCalibrationsAreWarnedOfOncePerFile)
{
    // Only the first coefficient differs. The four files draw two warnings, and the last file's
    // 399 is the one used.
    const float c0[] = {400, 400.2f, 400.25f, 399};
    for (int i = 0; i < 4; ++i)
        write(path(QString("w%1.ROH").arg(i)), {.c0 = c0[i]});
    const QString warning = "Warning! Different wavelength calibrations found!\r"
                            "The calibration of the last file selected are used!";
    dialogs.answerFiles("", {path("w0.ROH"), path("w1.ROH"), path("w2.ROH"), path("w3.ROH")});
    dialogs.answer(warning).answer(warning);
    form->btnLoad->trigger();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 3) << "the file dialog and two warnings";
    // Pixel 10 at 399 + 0.5 × 10 = 404 nm.
    EXPECT_EQ(form->FastLineSeries1->x(0), 399 + 0.5 * 10) << "the last file's";
}

TEST_F(Form3D, DamagedForeignAndMissingFilesAndEarlyEndsKeepTheSeriesShown)
{
    // Two plain files load first, so the later failing cases have a series to keep or replace.
    write(path("good1.ROH"), {});
    write(path("good2.ROH"), {.value = [](int p) { return std::vector<float>{float(p * 2)}; }});
    write(path("good3.IRR"), {.mode = 3});
    load({"good1.ROH", "good2.ROH"});
    ASSERT_EQ(form->FileCount(), 2);
    const std::vector<double> shown = spectrum();

    // 500 zero bytes: not a version-70 file.
    kit::WriteFileBytes(path("old.ROH"), QByteArray(500, '\0'));
    {
        // A version number followed by only 20 values: the file ends early.
        kit::BinaryWriter out;
        out.writeSingle(70);
        for (int i = 0; i < 20; ++i)
            out.writeSingle(1);
        out.commit(path("short.ROH"));
    }
    // Pixel numbers outside the instrument's range.
    write(path("range.ROH"), {.start = 3600, .stop = 3700});
    // Irradiance files with an integration time of 0 cannot be scaled; zeroscope.IRR is a mode-0
    // file read with the irradiance filter.
    write(path("zero.IRR"), {.mode = 3, .intTime = 0});
    write(path("zeroscope.IRR"), {.mode = 0, .intTime = 0});
    // A NaN value at pixel 12, and in the next file a NaN wavelength coefficient.
    write(path("nan.ROH"), {.value = [](int p) { return std::vector<float>{p == 12 ? NAN : float(p)}; }});
    write(path("nanc.ROH"), {.c0 = NAN});
    write(path("infcal.IRR"), {.mode = 3, .calTime = INFINITY});
    write(path("locked.ROH"), {});
    // Removing every permission should make the file unreadable; lockable records whether it
    // really does on this system.
    QFile(path("locked.ROH")).setPermissions(QFileDevice::Permissions{});
    const bool lockable = !QFile(path("locked.ROH")).open(QIODevice::ReadOnly);

    // Each file left out is named.
    auto wrong = [](const char *name) { return "Wrong File Format!\r" + QString(name); };
    struct Case {
        const char *what;
        QStringList names;
        int filter;
        QStringList shown;  // after the file dialog
        // FileCount after the load, including a series kept from before.
        int count;          // files shown afterwards
        // Runs before the load, e.g. to limit the memory reported as available.
        std::function<void()> before = [] {};
    };
    const std::vector<Case> cases = {
        {"a missing file", {"good1.ROH", "gone.ROH"}, 1,
         {"You have exceeded the capacity of the dialog box !\rPlease select less files !"}, 2},
        {"files of other formats left out", {"old.ROH", "good1.ROH", "short.ROH", "range.ROH"}, 1,
         {wrong("old.ROH"), wrong("range.ROH"), wrong("short.ROH")}, 1},
        {"irradiance files that cannot be scaled", {"zero.IRR", "good3.IRR", "zeroscope.IRR"}, 4,
         {wrong("zero.IRR"), wrong("zeroscope.IRR")}, 1},
        {"values that are not numbers", {"nan.ROH", "good1.ROH", "nanc.ROH"}, 1, {wrong("nan.ROH"), wrong("nanc.ROH")}, 1},
        {"an irradiance scale that is not a number", {"infcal.IRR", "good3.IRR"}, 4, {wrong("infcal.IRR")}, 1},
        {"nothing readable", {"old.ROH"}, 1, {wrong("old.ROH"), "List index out of bounds (0)"}, 1},
        {"too little memory", {"good1.ROH", "good2.ROH"}, 1, {"Not enough memory!"}, 1,
         [] { platform::SetAvailableMemory(1000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        dialogs.clear();
        QStringList paths;
        for (const QString &n : c.names)
            paths << path(n);
        dialogs.answerFiles("", paths, platform::mrOk, c.filter);
        for (const QString &text : c.shown)
            dialogs.answer(text);
        form->btnLoad->trigger();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // The first shown entry is the file dialog itself, so only the boxes after it are
        // compared.
        EXPECT_EQ(dialogs.shown().mid(1), c.shown);
        EXPECT_EQ(form->FileCount(), c.count);
        // Lifts the memory limit after every case, so the next case is not limited.
        platform::SetAvailableMemory(std::nullopt);
    }
    // What the early ends left: the last complete series, whole, and its views work.
    EXPECT_EQ(form->EdtFilename->text(), "good3.IRR");
    form->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0);
    form->ScrollBar2Scroll(modes::ScrollCode::Bottom, 0);
    form->UnzoomBtn->click();
    // After scrolling both bars to their ends and unzooming, the pixel edit still answers, so the
    // kept series is whole.
    EXPECT_EQ(form->edtpixel->text(), " 14");

    if (lockable) {
        dialogs.clear();
        // The read error box names the locked file; the load stops after good1.ROH.
        dialogs.answerFiles("", {path("good1.ROH"), path("locked.ROH")}).answer("locked.ROH");
        form->btnLoad->trigger();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(form->FileCount(), 1) << "the read error ended the load";
    }
    (void)shown;
}

TEST_F(Form3D, TheReportHoldsTheChartsTheShownFileAndTheEscapedComment)
{
    for (int f = 0; f < 2; ++f)
        write(path(QString("r%1.ROH").arg(f)), {.stamp = 250.0f * f});
    // r1.ROH gets the base time itself, which the report prints as its File Date/Time.
    setAge(path("r1.ROH"), 0);
    load({"r0.ROH", "r1.ROH"});
    // Measurement 2 (r1.ROH) is shown, so the report describes that file.
    form->ScrollBar1Scroll(modes::ScrollCode::LineDown, 0);
    // A file with a chart picture's name already exists. The report must not overwrite it, which
    // the check at the end proves.
    kit::WriteFileBytes(path("3DChart2.jpg"), "mine");

    dialogs.answer("Comments", platform::mrOk, "a\\b {c}").answer("", platform::mrOk, path("rep.doc"));
    form->SaveGraphsButton->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The same RTF picture bytes the report writer makes, from the chart's current image as a JPEG
    // at quality 100, so the whole report can be compared byte for byte.
    auto picture = [](const QImage &image) {
        files::RtfWriter rtf;
        rtf.jpegPicture(platform::EncodeJpeg(image, 100));
        return rtf.bytes();
    };
    const QByteArray expected =
        QByteArray("{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
                   "{\\fonttbl\r\n"
                   "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
                   "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
                   "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
                   "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
                   "\\paperw11907 \\paperh16839\r\n"
                   "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
                   "\\f0 \\fs24 \\b Quintelle 3D Charts \\b0\r\n"
                   "\\par a\\\\b \\{c\\}\r\n"
                   "\\par \r\n") +
        picture(form->Chart_3D->toImage()) + "\\par\\par \r\n" + picture(form->Chart_2D1->toImage()) +
        "\\par Measurement # :   2" + QByteArray(9, ' ') + "\r\n" +
        "Timestamp : " + QByteArray(7, ' ') + "2.50 ms\r\n"
        "\\par Filename : r1.ROH  \r\n"
        "File Date/Time : 02/Jan/2026 03:04:05\r\n"
        "\\par\\par \r\n" +
        picture(form->Chart_2D2->toImage()) +
        "\\par Pixel # :  11" + QByteArray(6, ' ') + "\r\n" +
        "Wavelength : " + form->edtwavelength->text().toLatin1() + " nm\r\n"
        "\\par \r\n"
        "}\r\n";
    QFile report(path("rep.doc.RTF"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), expected);
    QFile mine(path("3DChart2.jpg"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
}

// The whole program: scans recorded and saved in the store-to-RAM window, loaded again through
// "Display &3D Graph".
class Form3DProgram : public testsupport::DeviceFixture {
protected:
    // The forms the program created are freed before the base fixture tears down.
    void TearDown() override
    {
        mainwindow::FreeForms();
        DeviceFixture::TearDown();
    }
    // Runs events until ms milliseconds of the platform tick count have passed. The difference is
    // compared as a signed 32-bit value, so it still works when the counter wraps.
    static void pass(int ms)
    {
        const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
        while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
            platform::Delay(0);
    }
};

TEST_F(Form3DProgram, SavedScansLoadedThroughTheMenuItem)
{
    // The modes are registered and the instrument added before CreateForms, so the store-to-RAM
    // and 3D windows exist afterwards.
    modes::RegisterModes();
    ASSERT_TRUE(virt::AddInstrument(instrument("RP")));
    mainwindow::CreateForms();
    ASSERT_NE(modes::StoreToRamF, nullptr);
    ASSERT_NE(modes::Form3D, nullptr);
    modes::TStoreToRamF &ram = *modes::StoreToRamF;
    ram.show();
    // Twelve scans at 5 ms should end well within the 150 ms passed.
    ram.NrofRamscans->setText("12");
    ram.EdtIntTime->setText("5");
    ram.StartButton1->click();
    pass(150);
    ASSERT_EQ(ram.NrofRamscans->text(), "     12");
    // The save dialog's answer scan.roh becomes the numbered files scan00001.roh to scan00012.roh.
    dialogs.answer("", platform::mrOk, dir.file("scan.roh"));
    ram.SaveBtn->click();
    ram.close();

    QAction *item = nullptr;
    // Finds the menu item by its text, with the ampersand of its shortcut.
    for (QAction *a : mainwindow::Form1->findChildren<QAction *>())
        if (a->text() == "Display &3D Graph")
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    TForm3D &form = *modes::Form3D;
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "3D Display of Saved Graphs");
    QStringList paths;
    for (const QString &name : QDir(dir.path()).entryList({"scan*.roh"}, QDir::Files))
        paths << dir.file(name);
    ASSERT_EQ(paths.size(), 12);
    dialogs.answerFiles("", paths);
    form.btnLoad->trigger();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(form.FileCount(), 12);
    EXPECT_EQ(form.EdtFilename->text(), "scan00001.roh");
    form.ScrollBar1->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(form.EdtFilename->text(), "scan00012.roh");
    // The stored timestamp divided by 100 with two decimals, right-justified to eleven characters,
    // as the window shows it.
    EXPECT_EQ(form.EdtTimestamp->text(), QString::number(global.StoreToRamTimestamps[11] / 100.0, 'f', 2).rightJustified(11));
    const std::vector<double> &last = global.StoreToRamScans[11];
    EXPECT_EQ(testsupport::Values(form.FastLineSeries1->yValues()), last);
}

} // namespace form3d_test
