/*
 * Tests reading saved irradiance graphs in the version-60 and version-70 binary layouts, and the
 * irradiance chart window that shows up to two of them in slots 0 and 1. IrrSpec describes a
 * three-pixel file. version70 writes it through the spectrum-file writer and version60 item by
 * item, and either can end the file partway through the unit group. The fixture writes files into
 * the data folder, with an optional .ICM comment beside them, opens them by answering the scripted
 * file dialog, and reaches the pop-up commands by right-clicking a title line. The tests cover
 * values per unit, refusals that leave both slots untouched, titles and previews, the info window,
 * and the ASCII and workbook exports byte for byte.
 */
#include "irradiance_fixture.h"

#include "files/spectrumfile70.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrchartF.h"
#include "irradiance/irrsavedgraphs.h"
#include "platform/chart/chart.h"
#include "platform/ioerror.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/records.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <cmath>
#include <limits>
#include <numbers>

namespace irrsavedgraphs_test {

using core::global;
using irradiance::SavedIrrGraph;

// Three pixels 10..12 at 410..412 nm: (1100 - 100) / 2, a factor below 0.001, (300 - 100) / -4;
// calibration 20 ms over 10 ms doubles them: 1000, 0, -100 µW/cm²/nm.
struct IrrSpec {
    QByteArray serial = "NOPE";
    QByteArray name = "Lamp box";
    int channel = 1;
    uint8_t mode = 3;
    int start = 10;
    // Each group of three values is one pixel: count, divisor and the count taken off. Nine values
    // make three pixels.
    std::vector<float> triples{1100, 2, 100, 500, 0.0005f, 100, 300, -4, 100};
    float time = 10;
    float calibration = 20;
    int16_t unit = 0;
    // Units 8 to 11 use 2 m as 200 cm, squared to 40000.
    float distance = 2;
    float steradians = 0.5f;
    // A 1000 µm diameter is a 0.05 cm radius; units 1, 3, 5, 7, 12 and 13 scale by that area.
    int32_t diameter = 1000;
    uint8_t detector = 0;
    int groupItems = 5;  // of unit, distance, solid angle, diameter, detector type
};

QByteArray version70(const IrrSpec &s)
{
    files::SpectrumFileV70 f;
    f.SerialNumber = s.serial;
    f.FriendlyName = s.name;
    // These coefficients put pixel p at 400 + p nm, so pixels 10 to 12 sit at 410 to 412 nm.
    f.Coefficients = {400, 1, 0, 0, 0};
    f.StartPixel = s.start;
    // Nine values make three pixels, so the stop pixel is 10 + 3 − 1 = 12.
    f.StopPixel = s.start + static_cast<int>(s.triples.size() / 3) - 1;
    f.Mode = s.mode;
    f.Channel = s.channel;
    f.SmoothingPixels = 3;
    f.ValuesPerPixel = 3;
    f.Data = s.triples;
    f.IntegrationTime = s.time;
    f.Averages = 5;
    // Only an irradiance file (mode 3) carries the trailer.
    f.IrradianceTrailer = s.mode == 3;
    f.ColorTemperature = -2856;
    f.CalibrationTime = s.calibration;
    f.Unit = s.unit;
    f.Distance = s.distance;
    f.Steradians = s.steradians;
    f.FiberDiameter = s.diameter;
    f.DetectorType = s.detector;
    kit::BinaryWriter out;
    files::WriteSpectrumFileV70(out, f);
    QByteArray bytes = out.bytes();
    if (s.mode == 3)
        bytes.chop(4 * (5 - s.groupItems));
    return bytes;
}

// A version-60 file item by item: version, c0..c4, 9 serial codes, start, stop, mode, channel,
// the triples, colour temperature, calibration time, integration time, averages, smoothing and
// the optional unit group.
QByteArray version60(const IrrSpec &s, float version = 60)
{
    kit::BinaryWriter out;
    for (float v : {version, 400.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        out.writeSingle(v);
    for (int i = 0; i < 9; ++i)
        out.writeSingle(i < s.serial.size() ? static_cast<float>(s.serial[i]) : 0.0f);
    const int stop = s.start + static_cast<int>(s.triples.size() / 3) - 1;
    for (float v : {float(s.start), float(stop), float(s.mode), float(s.channel)})
        out.writeSingle(v);
    for (float v : s.triples)
        out.writeSingle(v);
    // Colour temperature, calibration time, integration time, 5 averages and 3 smoothing pixels,
    // in this order.
    for (float v : {2856.0f, s.calibration, s.time, 5.0f, 3.0f})
        out.writeSingle(v);
    const std::array<float, 5> group{float(s.unit), s.distance, s.steradians, float(s.diameter), float(s.detector)};
    // Only the first groupItems of unit, distance, solid angle, diameter and detector type are
    // written.
    for (int i = 0; i < s.groupItems; ++i)
        out.writeSingle(group[static_cast<std::size_t>(i)]);
    return out.bytes();
}

// Photon flux in µmol/s/m²/nm of E µW/cm²/nm at nm, from the physical constants.
double photons(double nm, double e)
{
    const double h = 6.62607015e-34, c = 299792458, avogadro = 6.02214076e23;
    // The factor 1e-2 turns µW/cm² into W/m². Dividing by hc/λ gives photons per second per m²,
    // dividing by Avogadro gives moles, and 1e6 gives µmol. At 410 nm, 1000 µW/cm² comes to about
    // 34.3.
    return e * 1e-2 * (nm * 1e-9) / (h * c) / avogadro * 1e6;
}

class SavedGraphs : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        // The saved-graph slots store their values in the spectrum arrays, so these are allocated
        // first.
        core::AllocateSpectrumArrays();
        global.IrrResultsFile = global.DataDir + QStringLiteral("irrchart.txt");
    }
    QString file(const QString &name, const QByteArray &bytes, const QString &comment = {})
    {
        const QString path = global.DataDir + name;
        write(path, bytes);
        // A null comment writes no .ICM, while an empty but non-null one writes an empty file.
        if (!comment.isNull())
            write(QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".ICM"),
                  kit::ToWindows1252(comment));
        return path;
    }
    void open(const QString &path)
    {
        // The answer is queued first, so the dialog the click opens returns this path.
        dialogs.answerFiles(QStringLiteral("Open Saved Irradiance Graph"), {path});
        chart.btnOpenClick();
    }
    // A right click on title line `line` of the irradiance graph, then the pop-up's command.
    void command(int line, QAction *action)
    {
        chart.ChartWattsClickTitle(line, Qt::RightButton, QPoint(20, 8));
        // The right click must open the pop-up. It is hidden again before the action runs, so no
        // menu stays up between commands.
        ASSERT_TRUE(chart.PopupMenu1->isVisible());
        chart.PopupMenu1->hide();
        action->trigger();
    }
    static std::optional<SavedIrrGraph> read(const QString &path) { return irradiance::ReadSavedIrrGraph(path); }

    irradiance::TirrchartF chart;
    irradiance::TIrrChartInfoF info;
};

TEST_F(SavedGraphs, EveryUnitOfBothVersionsFromTheStoredCountsAndGeometry)
{
    // Pixel 10: v = 1000 µW/cm²/nm at 410 nm; D = 1000 µm (radius 0.05 cm, 5e-4 m), T = 10 ms,
    // L = 2 m (200 cm), W = 0.5 sr.
    const double cm2 = std::numbers::pi * 0.05 * 0.05, m2 = std::numbers::pi * 5e-4 * 5e-4;
    const double p = photons(410, 1000);
    const struct {
        int16_t unit;
        double value;
    } cases[] = {
        {0, 1000},           {1, 1000 * cm2},          {2, 10},          {3, 10 * cm2},
        {4, p},              {5, p * m2},              {6, p * 0.01},    {7, p * m2 * 0.01},
        {8, 1000 * 40000.0}, {9, 1000 * 40000.0 * 0.01}, {10, 2e7},      {11, 2e5},
        {12, 1000 * cm2},    {13, 10 * cm2},           {20, 1000},
    };
    for (const auto &c : cases) {
        IrrSpec s;
        s.unit = c.unit;
        for (const bool old : {false, true}) {
            const auto g = read(file(QStringLiteral("u.irr"), old ? version60(s) : version70(s)));
            ASSERT_TRUE(g) << c.unit;
            EXPECT_EQ(g->Version, old ? 60 : 70);
            EXPECT_EQ(g->Unit, c.unit);
            // The tolerance is 0.1 % of the expected value.
            EXPECT_NEAR(g->value(10), c.value, std::abs(c.value) * 1e-3) << "unit " << c.unit << " version " << g->Version;
            EXPECT_EQ(g->value(11), 0.0) << "a factor below 0.001 shows 0";
            EXPECT_DOUBLE_EQ(g->wavelength(12), 412);
        }
    }
    // The sign and the ratio of the calibration time stay with every pixel.
    const auto g = read(file(QStringLiteral("u.irr"), version70(IrrSpec{})));
    // The negative divisor keeps its sign: (300 − 100) / −4 × 20 / 10 = −100.
    EXPECT_NEAR(g->value(12), -100, 1e-9);
    EXPECT_EQ(g->Averages, 5);
    EXPECT_EQ(g->Smoothing, 3);
}

TEST_F(SavedGraphs, AFileEndingInsideTheUnitGroupReadsAsUnitZero)
{
    for (const bool old : {false, true}) {
        for (int items = 0; items <= 5; ++items) {
            IrrSpec s;
            s.unit = 8;
            s.groupItems = items;
            const auto g = read(file(QStringLiteral("g.irr"), old ? version60(s) : version70(s)));
            ASSERT_TRUE(g);
            // Unit 8 counts only when all five group items are present. Fewer read as unit 0 and
            // leave pixel 10 at an unscaled 1000.
            EXPECT_EQ(g->Unit, items == 5 ? 8 : 0) << items << " items, version " << g->Version;
            EXPECT_NEAR(g->value(10), items == 5 ? 4e7 : 1000, 1e-3);
            // Distance is the second group item, so it is read whenever at least two items are
            // there.
            if (items >= 2) {
                EXPECT_EQ(g->Distance, 2) << "values read before the end are kept";
            }
        }
    }
}

TEST_F(SavedGraphs, DamagedOrForeignFilesChangeNothing)
{
    // Slot 0 holds a graph; every bad file leaves it, slot 1 and the data as they were.
    open(file(QStringLiteral("good.irr"), version70(IrrSpec{}), QStringLiteral("good one")));
    const std::vector<double> before = global.IrrSavedGraphData[1];
    const QStringList titles = chart.ChartWatts->titleLines();
    ASSERT_TRUE(chart.Series6->visible());

    auto with = [](auto change) {
        IrrSpec s;
        change(s);
        return s;
    };
    const QByteArray full = version70(IrrSpec{});
    const struct {
        const char *what;
        QByteArray bytes;
        bool message;  // a version message; else a refusal naming the file
    } cases[] = {
        {"short in the pixels", full.left(4 * 104), false},
        {"short before the trailer ends", full.left(full.size() - 4 * 6), false},
        {"version 71", [] { QByteArray b = version70(IrrSpec{}); const float v = 71; memcpy(b.data(), &v, 4); return b; }(), true},
        {"version 50", version60(IrrSpec{}, 50), true},
        {"NaN version", [] { QByteArray b = version70(IrrSpec{}); const float v = std::numeric_limits<float>::quiet_NaN(); memcpy(b.data(), &v, 4); return b; }(), true},
        {"a scope file", version70(with([](IrrSpec &s) { s.mode = 0; s.triples = {1, 2, 3}; })), false},
        {"an absorbance file", version70(with([](IrrSpec &s) { s.mode = 1; })), false},
        {"a version-60 reference file", version60(with([](IrrSpec &s) { s.mode = 2; })), false},
        {"pixels past the detector", version70(with([](IrrSpec &s) { s.start = 3647; })), false},
        {"channel 9", version70(with([](IrrSpec &s) { s.channel = 9; })), false},
        {"integration time 0", version70(with([](IrrSpec &s) { s.time = 0; })), false},
        {"version 60, integration time 0", version60(with([](IrrSpec &s) { s.time = 0; })), false},
        {"empty", QByteArray(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("bad.irr"), c.bytes);
        dialogs.clear();
        // A bad version is reported in a message and the open returns; every other case throws an
        // EInOutError naming the file.
        if (c.message) {
            dialogs.answerFiles(QStringLiteral("Open Saved Irradiance Graph"), {path})
                .answer(QStringLiteral("Graphic File: ") + path + QStringLiteral(" not in Quintelle 6.2 or higher format"));
            chart.btnOpenClick();
        } else {
            dialogs.answerFiles(QStringLiteral("Open Saved Irradiance Graph"), {path});
            try {
                chart.btnOpenClick();
                ADD_FAILURE() << "not refused";
            } catch (const platform::EInOutError &e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("bad.irr"))) << e.what();
            }
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // After each refusal, slot 1 stays hidden and empty, its preview title is taken back, and
        // slot 0 still reads 1000 at pixel 10.
        EXPECT_FALSE(chart.Series7->visible());
        EXPECT_EQ(chart.ChartWatts->titleLines(), titles) << "the preview is taken back";
        EXPECT_EQ(global.IrrSavedGraphData[1], before);
        EXPECT_EQ(global.IrrDisplays[1].FileName, QString());
        EXPECT_EQ(global.IrrSavedGraphData[0][10], 1000);
    }
}

TEST_F(SavedGraphs, TwoSlotsTheirTitlesPreviewAndRemove)
{
    const QString a = file(QStringLiteral("A.IRR"), version70(IrrSpec{}), QStringLiteral("lamp A"));
    const QString b = file(QStringLiteral("B.IRR"), version60(IrrSpec{}));
    const QString c = file(QStringLiteral("C.irr"), version70(IrrSpec{}), QStringLiteral("third"));
    EXPECT_FALSE(chart.Series6->visible());
    EXPECT_FALSE(chart.Series7->visible());
    // Slot 0 is blue and slot 1 green, in both the series and the title lines.
    EXPECT_EQ(chart.Series6->color(), QColor(Qt::blue));
    EXPECT_EQ(chart.Series7->color(), QColor(Qt::green));
    EXPECT_EQ(chart.ChartWatts->titleLineColor(0), QColor(Qt::blue));
    EXPECT_EQ(chart.ChartWatts->titleLineColor(1), QColor(Qt::green));

    // The dialog's selection previews the file in the free slot's title; cancel takes it back.
    QString preview;
    dialogs.then(QStringLiteral("Open Saved Irradiance Graph"), [&](const platform::DialogRequest &r) {
        EXPECT_EQ(r.caption, QStringLiteral("Open Saved Irradiance Graph"));
        EXPECT_EQ(r.filter, QStringLiteral("Graph - Irradiance Mode|*.irr"));
        EXPECT_EQ(QDir(r.value).absolutePath(), QDir(global.DataDir).absolutePath());
        // Selecting a file in the dialog previews it in slot 0's title; the cancel then takes the
        // preview back.
        r.selectionChanged({a});
        preview = chart.slotTitle(0);
    }, platform::mrCancel);
    chart.btnOpenClick();
    EXPECT_EQ(preview, QStringLiteral("A.IRR: lamp A"));
    EXPECT_TRUE(chart.ChartWatts->titleLines().isEmpty());
    EXPECT_FALSE(chart.Series6->visible());

    // The first free slot is 0, drawn at the file's wavelengths, the window expanded.
    open(a);
    ASSERT_TRUE(chart.Series6->visible());
    ASSERT_EQ(chart.Series6->count(), 3);
    EXPECT_EQ(chart.Series6->x(0), 410);
    EXPECT_EQ(chart.Series6->y(0), 1000);
    EXPECT_EQ(chart.Series6->y(2), -100);
    EXPECT_EQ(chart.Series6->title(), QStringLiteral("A.IRR"));
    // Opening a graph expands the window, so the button offers the small size.
    EXPECT_EQ(chart.btnSize->text(), QStringLiteral("Small Size"));
    EXPECT_EQ(global.IrrDisplays[0].FileName, a);
    EXPECT_EQ(global.IrrDisplays[0].SerialNumber, QStringLiteral("NOPE"));
    EXPECT_EQ(global.FileMode, core::ModeIrradiance);

    // B.IRR has no .ICM beside it, so its title ends after ": ".
    open(b);  // no comment file: an empty comment
    ASSERT_TRUE(chart.Series7->visible());
    EXPECT_EQ(chart.ChartWatts->titleLines(), (QStringList{"A.IRR: lamp A", "B.IRR: "}));
    EXPECT_EQ(global.IrrDisplays[1].Version, 60);

    // With both slots full, a third open shows this message and no file dialog.
    dialogs.answer(QStringLiteral("Maximum of two saved graphs are displayed. Disable one or more displayed graphs (by "
                                  "clicking with the right mouse button at the blue or green title) before adding a new graph"));
    chart.btnOpenClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Only a right click selects; Remove frees slot 0, and the next file goes there.
    chart.ChartWattsClickTitle(0, Qt::LeftButton, QPoint(20, 8));
    EXPECT_FALSE(chart.PopupMenu1->isVisible());
    EXPECT_EQ(chart.selectedSlot(), -1);
    command(0, chart.Delete1);
    EXPECT_FALSE(chart.Series6->visible());
    EXPECT_EQ(chart.Series6->count(), 0);
    // Slot 0's title stays as an empty line while slot 1 is still in use.
    EXPECT_EQ(chart.ChartWatts->titleLines(), (QStringList{"", "B.IRR: "}));
    EXPECT_EQ(chart.selectedSlot(), -1);
    // Slot 0 is free again, so C goes there.
    open(c);
    EXPECT_TRUE(chart.Series6->visible());
    EXPECT_EQ(chart.ChartWatts->titleLines(), (QStringList{"C.irr: third", "B.IRR: "}));
    command(1, chart.Delete1);
    command(0, chart.Delete1);
    // With both slots removed the title lines are empty.
    EXPECT_TRUE(chart.ChartWatts->titleLines().isEmpty());
}

TEST_F(SavedGraphs, ShowInfoForEachDetectorAndUnitGroup)
{
    // Secure block 2 carries SER2, so a version-70 file with that serial is named Slave2 whatever
    // its channel field.
    core::SetFixedText(global.SecureBlocks[2].SerialNumber, QStringLiteral("SER2"));
    const struct {
        const char *serial;
        int channelField;
        uint8_t detector;
        int16_t unit;
        bool old;
        QString channel, detectorLine, diameterLine, unitLine, geometry;
    } cases[] = {
        {"SER2", 0, 0, 0, false, "Slave2", "DetectorType: Diffrel or Fiber", "Diameter Diffrel or Fiber: 1000 micron",
         QStringLiteral("Irradiance [\u00B5Watt/cm\u00B2]"), ""},
        {"OTHER", 1, 1, 8, false, "Slave1", "DetectorType: Orbicel, source outside sphere",
         "Diameter sampleport Orbicel: 1000 micron", QStringLiteral("R.Intensity [\u00B5Watt/sr]"),
         "Distance: 2.000 meter"},
        {"OTHER", 1, 1, 10, false, "Slave1", "DetectorType: Orbicel, source outside sphere",
         "Diameter sampleport Orbicel: 1000 micron", QStringLiteral("Power (e) [\u00B5Watt]"),
         "Distance: 2.000 meter, Geometry: 0.500 sr"},
        {"OTHER", 1, 1, 12, false, "Slave1", "DetectorType: Orbicel, source inside sphere",
         "Diameter sampleport Orbicel: 1000 micron", QStringLiteral("Power (e) [\u00B5Watt]"), ""},
        // Version 60 keeps its channel field whatever the serial number.
        {"SER2", 0, 0, 9, true, "Master", "DetectorType: Diffrel or Fiber", "Diameter Diffrel or Fiber: 1000 micron",
         QStringLiteral("R.Energy [\u00B5Joule/sr]"), "Distance: 2.000 meter"},
    };
    // The geometry line shows distance for unit 8, distance and solid angle for unit 10, and
    // nothing for units 0 and 12. Detector 1 reads as outside the sphere for units 8 and 10 and
    // inside for 12.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel.toStdString() + " unit " + std::to_string(c.unit));
        IrrSpec s;
        s.serial = c.serial;
        s.channel = c.channelField;
        s.detector = c.detector;
        s.unit = c.unit;
        const QString path = file(QStringLiteral("info.irr"), c.old ? version60(s) : version70(s));
        open(path);
        // A different title here proves that Show Info sets the group box's title itself.
        info.GroupBox1->setTitle(QStringLiteral("Calibration settings"));
        command(0, chart.ShowInfo1);
        EXPECT_TRUE(info.isVisible());
        EXPECT_EQ(info.GroupBox1->title(), QStringLiteral("Measurement parameters"));
        EXPECT_EQ(info.lblSerialAndChannel->text(),
                  QStringLiteral("Spectrometer: ") + QLatin1String(c.serial) + QStringLiteral("  Channel: ") + c.channel);
        EXPECT_EQ(info.lblDetectorType->text(), c.detectorLine);
        EXPECT_EQ(info.lblDiameter->text(), c.diameterLine);
        EXPECT_EQ(info.lblDFRFile->text(), QStringLiteral("Intensity Measured in: ") + c.unitLine);
        EXPECT_EQ(info.lblLampFile->text(), QStringLiteral("Inttime: 10.000 ms, Avg: 5 Smoothing: 3"));
        EXPECT_EQ(info.lblSmoothing->text(), c.geometry);
        EXPECT_EQ(info.lblSaveFile->text(), QStringLiteral("Filename: "));
        EXPECT_EQ(info.lblSaveSpectrum->text(), path);
        EXPECT_EQ(info.lblSaveToJPG->text(), QString());
        info.hide();
        // Frees slot 0 so the next case opens there.
        command(0, chart.Delete1);
    }
}

TEST_F(SavedGraphs, AsciiTablesByteForByte)
{
    // The comma separator shows in the tables' numbers.
    kit::formatSettings().DecimalSeparator = u',';
    IrrSpec s;
    s.unit = 8;
    // Pixel 10 gives 1000 × 40000 = 4e7 for unit 8, and pixel 11's factor below 0.001 gives 0.
    s.triples = {1100, 2, 100, 500, 0.0005f, 100};  // 40000000 and 0
    const QString v70 = file(QStringLiteral("S70.IRR"), version70(s), QStringLiteral("caf\u00E9\r\nsecond line"));
    const QString v60 = file(QStringLiteral("S60.IRR"), version60(s));
    const QString tit = global.DataDir + QStringLiteral("S70.tit");
    // The old table is longer than the new one, so the check also proves the file is replaced
    // whole, not overwritten from its start.
    write(tit, "old table that is longer than the new one ......................................................"
               "...................................................................................................."
               "....................................................................................................");
    open(v70);
    open(v60);

    dialogs.answer(QStringLiteral("File saved to: ") + tit);
    command(0, chart.ConverttoASCII1);
    QByteArray name = "Lamp box";
    // Version 70 writes the name field's full 64 bytes, NUL padding included.
    name.append(QByteArray(64 - name.size(), '\0'));
    // The comment's é is written as 0xE9 and the micro sign as 0xB5, in Windows-1252.
    EXPECT_EQ(bytes(tit), QByteArray("caf\xE9\r\n"
                                     "Integration time: 10,00 ms\r\n"
                                     "Average: 5 scans\r\n"
                                     "Nr of pixels used for smoothing: 3\r\n"
                                     "Data measured with spectrometer name: ") +
                              name +
                              QByteArray("\r\n"
                                         "Wave   ;R.Intensity\r\n"
                                         "[nm]   ;[\xB5Watt/sr]\r\n"
                                         "410,00;4,000E+7\r\n"
                                         "411,00;0\r\n"));

    // Version 60: the whole integration time, the serial number's nine codes, ".txt" only.
    dialogs.answer(QStringLiteral("File saved to: ") + global.DataDir + QStringLiteral("S60.txt"));
    command(1, chart.ConverttoASCII1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // No "saved" message names a .tit file that was never written.
    EXPECT_EQ(dialogs.shown().filter(QStringLiteral("S60.tit")).size(), 0) << "no report of a file not written";
    EXPECT_EQ(bytes(global.DataDir + QStringLiteral("S60.txt")),
              QByteArray("\r\n"
                         "Integration time: 10 ms\r\n"
                         "Average: 5 scans\r\n"
                         "Nr of pixels used for smoothing: 3\r\n"
                         "Data measured with spectrometer serial number: NOPE") +
                  QByteArray(5, '\0') +
                  QByteArray("\r\n"
                             "Wave   ;R.Intensity\r\n"
                             "[nm]   ;[\xB5Watt/sr]\r\n"
                             "410,00;4,000E+7\r\n"
                             "411,00;0\r\n"));
    EXPECT_FALSE(QFile::exists(global.DataDir + QStringLiteral("S60.tit")));
    EXPECT_FALSE(QFile::exists(global.DataDir + QStringLiteral("Wrap.dat")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("Wrap.dat"))));
}

TEST_F(SavedGraphs, ConversionsRefuseAFileThatIsNoLongerIrradiance)
{
    const QString path = file(QStringLiteral("R.IRR"), version70(IrrSpec{}));
    open(path);
    const QString tit = global.DataDir + QStringLiteral("R.tit");
    write(tit, "kept");
    // The file is replaced by a reference spectrum after it was shown.
    IrrSpec reference;
    reference.mode = 2;
    write(path, version70(reference));
    chart.ChartWattsClickTitle(0, Qt::RightButton, QPoint(20, 8));
    chart.PopupMenu1->hide();
    // Each conversion reads the file again, and both refuse it now that it holds a reference
    // spectrum.
    EXPECT_THROW(chart.ConverttoASCII1Click(), platform::EInOutError);
    EXPECT_THROW(chart.ConverttoExcel1Click(), platform::EInOutError);
    EXPECT_EQ(bytes(tit), QByteArray("kept"));
    EXPECT_FALSE(QFile::exists(global.DataDir + QStringLiteral("R.xlsx")));
    // Only R.IRR and R.tit remain in the folder.
    EXPECT_EQ(QDir(global.DataDir).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no scratch file left";
}

TEST_F(SavedGraphs, WorkbookWrittenReadBackAndReplacedOnlyWhenConfirmed)
{
    const QString path = file(QStringLiteral("W.IRR"), version70(IrrSpec{}));
    const QString xlsx = global.DataDir + QStringLiteral("W.xlsx");
    open(path);
    dialogs.answer(QStringLiteral("File saved to: ") + xlsx);
    command(0, chart.ConverttoExcel1);
    // The conversion leaves slot 0's series titled with the full path.
    EXPECT_EQ(chart.Series6->title(), path);
    auto book = platform::xl::ReadXlsxFile(xlsx, QStringLiteral("W"));
    const platform::xl::Worksheet &sheet = book->Sheet(1);
    // Row 1 holds "X" and the path, rows 2 to 4 hold wavelength and value, and row 5 is empty.
    EXPECT_EQ(sheet.Value(1, 1).Text, QStringLiteral("X"));
    EXPECT_EQ(sheet.Value(1, 2).Text, path);
    const double expected[][2] = {{410, 1000}, {411, 0}, {412, -100}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_DOUBLE_EQ(sheet.Value(r + 2, 1).Number, expected[r][0]);
        EXPECT_NEAR(sheet.Value(r + 2, 2).Number, expected[r][1], 1e-9);
    }
    EXPECT_EQ(sheet.Value(5, 1).Kind, platform::xl::CellKind::Empty);

    // There already: No keeps it as it is, Yes replaces it whole.
    write(xlsx, "not a workbook");
    // Answering No leaves the existing file's bytes as they were.
    dialogs.answer(xlsx + QStringLiteral(" already exists. Overwrite?"), platform::mrNo);
    command(0, chart.ConverttoExcel1);
    EXPECT_EQ(bytes(xlsx), QByteArray("not a workbook"));
    dialogs.answer(xlsx + QStringLiteral(" already exists. Overwrite?"), platform::mrYes)
        .answer(QStringLiteral("File saved to: ") + xlsx);
    command(0, chart.ConverttoExcel1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(platform::xl::ReadXlsxFile(xlsx, QStringLiteral("W"))->Sheet(1).Value(2, 2).Number, 1000);
    // Only W.IRR and W.xlsx remain: the workbook was written without leaving anything beside it.
    EXPECT_EQ(QDir(global.DataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "no temporary folder left";
}

// A spectrum named with every byte a name may have but one (Cyrillic letters and ".IRR"),
// converted to a workbook: written under the name one byte longer (".xlsx"), the longest the
// folder takes, and nothing left beside it.
TEST_F(SavedGraphs, AWorkbookTakesTheLongestNameTheFolderTakes)
{
    const QString base(125, QChar(0x0436));  // two bytes each
    const QString path = file(base + QStringLiteral(".IRR"), version70(IrrSpec{}));
    const QString xlsx = global.DataDir + base + QStringLiteral(".xlsx");
    // 125 two-byte letters plus ".xlsx" make 250 + 5 = 255 bytes.
    ASSERT_EQ(QFile::encodeName(QFileInfo(xlsx).fileName()).size(), 255);
    open(path);
    dialogs.answer(QStringLiteral("File saved to: ") + xlsx);
    command(0, chart.ConverttoExcel1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(platform::xl::ReadXlsxFile(xlsx, base)->Sheet(1).Value(2, 2).Number, 1000);
    EXPECT_EQ(QDir(global.DataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "nothing left beside it";
}

} // namespace irrsavedgraphs_test
