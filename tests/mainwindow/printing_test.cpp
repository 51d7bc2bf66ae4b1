/*
 * Tests of printing the main chart: the page layout arithmetic, the header, wavelength, date and
 * channel texts, the black-and-white pens and their return to the screen pens, and printing to a
 * printer or a PDF file. Each print is driven by scripted dialogs that answer the title box first
 * and the "Print" dialog second. Placement is checked on TextPage, which keeps only the drawn
 * texts and their base-line points. Pixels are checked on white QImage pages compared against a
 * reference painting. The window's print commands are run on two virtual instruments to check that
 * a running measurement stops for the print and starts again, and that a print the disk refuses
 * under a file-size limit leaves the earlier file whole.
 */
#include "chart_fixture.h"
#include "file_size_limit.h"
#include "core/settings/displaysettings.h"
#include "mainwindow/commands/printing.h"
#include "mainwindow/window/TForm1.h"
#include "pixels.h"
#include "platform/application.h"
#include "platform/kr4107/virtualinstruments.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"

#include <QDir>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <climits>
#include <memory>

namespace printing_test {

using testsupport::ChangedArea;
using testsupport::CountPixels;
using testsupport::MainChartFixture;
using mainwindow::PrintMainChart;
using platform::PenStyle;
namespace virt = platform::virt;

// Every print asks this title box before the "Print" dialog, so each script queues its answer
// first.
const QString kTitlePrompt = QStringLiteral("Graph Title (max 80 characters):");

// A page of 300 dpi that keeps the texts drawn on it, with the point they were drawn at, and
// drops everything else.
class TextPage : public QPaintDevice {
public:
    struct Text {
        QPoint at; // left end of the base line
        QString text;
    };
    // m_engine only stores a reference to the page, so it can be bound to *this while the page is
    // still being built.
    explicit TextPage(QSize size) : m_size(size), m_engine(*this) {}
    ~TextPage() override = default;
    // paintEngine() is const but must hand out a non-const engine, which is why m_engine is
    // mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // Where text was drawn; (-1, -1) when it was not.
    QPoint where(const QString &text) const
    {
        // The first matching text wins, so a text drawn twice reports where it was drawn first.
        for (const Text &t : texts)
            if (t.text == text)
                return t.at;
        return {-1, -1};
    }
    std::vector<Text> texts;

protected:
    // The device reports 300 dpi, so millimetres are pixels × 25.4 / 300, written as × 254 / 3000
    // in integers: a width of 1100 gives 279400 / 3000 = 93 mm.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 3000;
        case PdmHeightMM: return m_size.height() * 254 / 3000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // With a pixel ratio of 1, the scaled ratio is the scale factor itself.
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    // Every draw call is accepted and discarded except drawTextItem, so a QPainter can render a
    // whole print page while only its texts are recorded.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextPage &page) : m_page(page) {}
        // begin() must return true, or QPainter refuses to paint on the device.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        // p is the left end of the base line, rounded to whole pixels; expectations therefore add
        // the font ascent to a text's top-left corner.
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            m_page.texts.push_back({p.toPoint(), item.text()});
        }
        Type type() const override { return User; }

    private:
        TextPage &m_page;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// A blank page to print on, and also the reference a page is compared with when nothing must be
// printed.
QImage WhitePage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// A pixel counts as coloured when its channels differ, so white, black and every grey count as
// uncoloured: (128,128,128) is not coloured, (255,0,0) is.
bool Coloured(QColor c) { return c.red() != c.green() || c.green() != c.blue(); }

// A snapshot of one series' pen. The defaulted == lets whole vectors of pens be compared, and
// PrintTo lets gtest print a mismatch readably.
struct Pen {
    QColor color;
    PenStyle style;
    int width;
    bool operator==(const Pen &) const = default;
    friend void PrintTo(const Pen &p, std::ostream *os)
    {
        *os << p.color.name().toStdString() << " style " << int(p.style) << " width " << p.width;
    }
};

class Printing : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // The pens of lines.ini and the fixed ones, as the window configuration leaves them.
        core::LoadLinesIni();
        mainwindow::ConfigureChart(true);
        refill();
        settle();
    }
    // The answers of one print: the title, then the print dialog.
    void script(const QString &title, int print = platform::mrOk)
    {
        dialogs.answer(kTitlePrompt, platform::mrOk, title);
        dialogs.answer(QStringLiteral("Print"), print);
    }
    // One Pen per series in index order, taken before and after a print to check that the screen
    // pens return.
    std::vector<Pen> pens()
    {
        std::vector<Pen> out;
        for (int i = 0; i < chart.seriesCount(); ++i)
            out.push_back({chart.series(i).color(), chart.series(i).penStyle(), chart.series(i).penWidth()});
        return out;
    }
    // SetPrintColors reads this menu check, as the black-and-white test shows by calling it with
    // the check off and then on.
    static void setBlackAndWhite(bool on) { core::MainUi().setChecked(ui::PrintBlackandWhite1, on); }
};

TEST(PrintLayout, ChartEndsHigherWithMoreChannelsAndTheSettingsLinesFollowIt)
{
    struct Case {
        QSize page;
        int channels;
        QRect chart;
        int line0, line1, line7;
    } const cases[] = {
        // 1100 x 850: margins 1100 / 40 = 27 and 850 / 40 = 21; lines 2 % of 850 = 17 apart.
        {{1100, 850}, 1, {27, 21, 1046, 787}, 808, 825, 927},   // bottom 850 - 850 / 20
        {{1100, 850}, 3, {27, 21, 1046, 744}, 765, 782, 884},   // 850 - 850 / 10
        {{1100, 850}, 5, {27, 21, 1046, 659}, 680, 697, 799},   // 850 - 850 / 5
        // 3508 x 2480: margins 87 and 62; 2 % of 2480 = 49.6, 14 % = 347.2.
        {{3508, 2480}, 2, {87, 62, 3334, 2294}, 2356, 2406, 2703},
        {{3508, 2480}, 4, {87, 62, 3334, 2170}, 2232, 2282, 2579},
        {{3508, 2480}, 8, {87, 62, 3334, 1922}, 1984, 2034, 2331},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels);
        // Traced for one channel on 1100 × 850: the chart bottom is 21 + 787 = 808 = 850 − 850/20,
        // and channel k's line is 808 + 17k.
        const mainwindow::PrintPageLayout layout = mainwindow::PrintLayout(c.page, c.channels);
        EXPECT_EQ(layout.chart, c.chart);
        EXPECT_EQ(layout.channelLines[0], QPoint(0, c.line0));
        EXPECT_EQ(layout.channelLines[1], QPoint(0, c.line1));
        EXPECT_EQ(layout.channelLines[7], QPoint(0, c.line7));
        EXPECT_EQ(layout.header, QPoint(0, 0));
        const bool small = c.page.width() == 1100;
        // The wavelength line sits 2 % down the page: 17 on 850, and 49.6 rounded to 50 on 2480.
        EXPECT_EQ(layout.wavelength, QPoint(0, small ? 17 : 50));
        EXPECT_EQ(layout.date, QPoint(small ? 1100 - 73 : 3508 - 233, 0));
    }
}

TEST_F(Printing, PageTextsFromTheSharedStateAndTheWindow)
{
    core::Global &g = core::global;
    g.Displays[0].SerialNumber = QStringLiteral("AB1234567");
    struct Header {
        bool simulation, savedGraphs;
        const char *text;
    } const headers[] = {
        {true, true, "Quintelle 7.5.0    Kelmora   S/N: AB1234567  Run 7"},
        {true, false, "Quintelle 7.5.0    Kelmora   Run 7"},
        {false, true, "Quintelle 7.5.0    Kelmora   Run 7"},
    };
    // In the cases shown, the serial number appears only when simulation mode and saved graphs are
    // both on.
    for (const Header &h : headers) {
        g.SimulationMode = h.simulation;
        g.SavedGraphDisplayed = h.savedGraphs;
        EXPECT_EQ(mainwindow::PrintHeaderText(QStringLiteral("Run 7")), h.text);
    }

    core::MainUi().setText(ui::EditWav, QStringLiteral("512.25"));
    EXPECT_EQ(mainwindow::PrintWavelengthText(), "Current Wavelength=512.25 nm");

    // The format settings and the clock are replaced only for the date check and put back
    // afterwards, so later checks and tests see the real ones.
    const kit::FormatSettings formats = kit::formatSettings();
    kit::formatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    kit::SetNowSource([] { return QDateTime(QDate(2024, 3, 7), QTime(23, 59)); });
    EXPECT_EQ(mainwindow::PrintDateText(), "07/03/2024");
    kit::SetNowSource(nullptr);
    kit::formatSettings() = formats;

    g.ChannelNames[1] = QStringLiteral("Probe B");
    core::MainUi().setPanelText(core::StatusBarName(1), 2, QStringLiteral("Amplitude: 1234.50"));
    g.SmoothingPixels[1] = 3;
    // The channel line joins the channel name, panel 2 of that channel's status bar and the
    // integration time with two decimals; 1234.567f prints as 1234.57.
    EXPECT_EQ(mainwindow::PrintChannelLine(1), "Probe B: Amplitude: 1234.50 it=2.50 av=16 s=3");
    g.MeasConfigs[1].IntegrationTime = 1234.567f;
    EXPECT_EQ(mainwindow::PrintChannelLine(1), "Probe B: Amplitude: 1234.50 it=1234.57 av=16 s=3");

    struct Proposal {
        bool thinLayer;
        const char *panel;
        const char *title;
    } const proposals[] = {{true, "d = 1.234 um", "d = 1.234 um"}, {false, "d = 1.234 um", ""}, {true, "", ""}};
    for (const Proposal &p : proposals) {
        core::MainUi().setChecked(ui::Thinlayermeasurement1, p.thinLayer);
        core::MainUi().setPanelText(core::StatusBarName(0), 5, QString::fromLatin1(p.panel));
        EXPECT_EQ(mainwindow::ProposedPrintTitle(), p.title);
    }
}

TEST_F(Printing, TextsStandAtTheirPlacesAndOnlyActiveChannelsHaveALine)
{
    core::Global &g = core::global;
    g.ChannelNames = {"Master", "Slave1", "Slave2", "Slave3", "Slave4", "Slave5", "Slave6", "Slave7"};
    g.NrOfChannels = 3;
    // Channel 1 is inactive, so it gets no line; channel 2 keeps the slot of its index, 765 + 2 ×
    // 17 = 799, and does not move up.
    g.ChannelActive[1] = 0;
    g.ChannelActive[2] = 1;
    core::MainUi().setText(ui::EditWav, QStringLiteral("600.00"));
    core::MainUi().setChecked(ui::Thinlayermeasurement1, true);
    core::MainUi().setPanelText(core::StatusBarName(0), 5, QStringLiteral("d = 2 um"));
    // The proposal stands when the box is cancelled.
    dialogs.answer(kTitlePrompt, platform::mrCancel, QStringLiteral("typed"));
    dialogs.answer(QStringLiteral("Print"));

    TextPage page({1100, 850});
    PrintMainChart(page);

    // The recorded points are base-line points, so each expected top-left is shifted down by the
    // ascent of the 10-point Arial measured on the 300 dpi page.
    const int ascent = QFontMetrics(QFont(QStringLiteral("Arial"), 10), &page).ascent();
    // Three channels: the chart ends at 850 - 85 = 765, channel k's line 17 k below it.
    const struct {
        QString text;
        QPoint topLeft;
    } expected[] = {
        {QStringLiteral("Quintelle 7.5.0    Kelmora   d = 2 um"), {0, 0}},
        {QStringLiteral("Current Wavelength=600.00 nm"), {0, 17}},
        {kit::DateToStr(kit::Now().date()), {1027, 0}},
        {mainwindow::PrintChannelLine(0), {0, 765}},
        {mainwindow::PrintChannelLine(2), {0, 799}},
    };
    for (const auto &e : expected)
        EXPECT_EQ(page.where(e.text), e.topLeft + QPoint(0, ascent)) << e.text.toStdString();
    EXPECT_EQ(page.where(mainwindow::PrintChannelLine(1)), QPoint(-1, -1));
}

TEST_F(Printing, TheChartFillsItsRectangleOfThePage)
{
    script(QStringLiteral("Run 7"));
    QImage page = WhitePage({1100, 850});
    PrintMainChart(page);

    // Two channels: from (27, 21) to (1073, 808). Below the header's two lines it is the chart
    // alone; the wavelength line shows through the chart's frame.
    const QRect rect(27, 21, 1046, 787);
    QImage alone = WhitePage({1100, 850});
    // The reference chart is painted in print colours, then the screen colours are restored so the
    // fixture's chart is left as it was.
    mainwindow::SetPrintColors();
    {
        QPainter painter(&alone);
        chart.paintTo(painter, rect);
    }
    mainwindow::RestoreChartColors();
    // The top moves to y = 40 and the bottom stays at 808. The header's two text lines overlap the
    // chart's top edge, so only the part below them is compared exactly.
    const QRect belowHeader = rect.adjusted(0, 40 - rect.top(), 0, 0);
    EXPECT_EQ(ChangedArea(page.copy(belowHeader), alone.copy(belowHeader)), QRect());
    // Requiring more than 1000 non-white pixels keeps the comparison from passing on two empty
    // pages.
    EXPECT_GT(CountPixels(page, rect, [](QColor c) { return c != Qt::white; }), 1000);
    // This strip runs from the chart's right edge (27 + 1046 = 1073) to the page edge, 27 pixels
    // wide.
    EXPECT_EQ(CountPixels(page, QRect(1073, 40, 27, 760), [](QColor c) { return c != Qt::white; }), 0)
        << "right of the chart";
}

TEST_F(Printing, BlackAndWhiteGivesTheShownCurvesDistinctLinesLaterSeriesKeepTheirs)
{
    core::Global &g = core::global;
    g.ChannelActive = {1, 0, 1, 0, 0, 1, 0, 0};
    g.SavedGraphShown = {0, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < chart.seriesCount(); ++i) {
        chart.series(i).setColor(Qt::blue);
        chart.series(i).setPenStyle(PenStyle::SmallDots);
        chart.series(i).setPenWidth(3);
    }
    const Pen kept{Qt::blue, PenStyle::SmallDots, 3};

    mainwindow::SetPrintColors();
    EXPECT_EQ(pens(), std::vector<Pen>(36, kept)) << "in colour the curves keep their pens";

    setBlackAndWhite(true);
    mainwindow::SetPrintColors();
    // Series 0–7 follow the channels and 8–19 the twelve saved-graph slots. The shown curves take
    // Solid, Dash, Dot, DashDot and DashDotDot in turn, and a sixth shown curve keeps its style.
    // In the cases checked, saved-graph series print at width 1.
    const std::vector<Pen> now = pens();
    // Shown in order: channels 0, 2, 5, then slots 1, 3; slot 4 is the sixth, slot 8 beyond 5.
    const std::pair<int, Pen> expected[] = {
        {0, {Qt::black, PenStyle::Solid, 3}},     {1, {Qt::black, PenStyle::SmallDots, 3}},
        {2, {Qt::black, PenStyle::Dash, 3}},      {5, {Qt::black, PenStyle::Dot, 3}},
        {7, {Qt::black, PenStyle::SmallDots, 3}}, {8, {Qt::black, PenStyle::SmallDots, 1}},
        {9, {Qt::black, PenStyle::DashDot, 1}},   {11, {Qt::black, PenStyle::DashDotDot, 1}},
        {12, {Qt::black, PenStyle::SmallDots, 1}}, {16, {Qt::black, PenStyle::SmallDots, 1}},
        {19, {Qt::black, PenStyle::SmallDots, 1}}, {20, kept},
        {21, {Qt::black, PenStyle::DashDot, 1}},  {22, {Qt::black, PenStyle::DashDotDot, 1}},
        {23, {Qt::black, PenStyle::SmallDots, 3}}, {24, {Qt::black, PenStyle::SmallDots, 3}},
        {25, kept},                               {35, kept},
    };
    for (const auto &[index, pen] : expected)
        EXPECT_EQ(now[index], pen) << "series " << index + 1;
}

TEST_F(Printing, BlackAndWhitePagesHaveNoColourColourPagesShowTheCurves)
{
    for (const bool blackAndWhite : {true, false}) {
        SCOPED_TRACE(blackAndWhite);
        setBlackAndWhite(blackAndWhite);
        script(QStringLiteral("Run 7"));
        QImage page = WhitePage({1100, 850});
        PrintMainChart(page);
        const int coloured = CountPixels(page, page.rect(), Coloured);
        if (blackAndWhite)
            EXPECT_EQ(coloured, 0);
        else
            EXPECT_GT(CountPixels(page, page.rect(), [](QColor c) { return c.red() > 200 && c.green() < 60; }), 100);
    }
}

TEST_F(Printing, ScreenColoursComeBackExactlyAfterAPrintAndAfterCancel)
{
    // The pens on the screen are those of lines.ini.
    core::Global &g = core::global;
    // The pens set here are saved to lines.ini, so the screen pens and lines.ini agree before the
    // print.
    g.ChartSeriesLines[0] = {core::ColorValue(QColor(0, 128, 0)), 2, 1, false};
    g.ChartSeriesLines[9] = {core::ColorValue(QColor(128, 0, 128)), 3, 0, true};
    g.SavedGraphShown[1] = 1;
    core::SaveLinesIni();
    mainwindow::ApplyChartSeriesLines();
    // Series 9 is made visible with data so that its pen shows in the screen image compared after
    // the print.
    chart.series(9).setVisible(true);
    chart.series(9).setData(std::vector<double>{300, 900}, std::vector<double>{8000, 9000});
    setBlackAndWhite(true);
    const std::vector<Pen> before = pens();
    const QImage screen = chart.toImage();

    for (const int answer : {platform::mrOk, platform::mrCancel}) {
        SCOPED_TRACE(answer);
        bool printColours = false;
        bool printing = false;
        dialogs.answer(kTitlePrompt, platform::mrOk, QStringLiteral("Run 7"));
        // The callback runs while the print dialog is open, recording whether printing is flagged
        // and whether the recolouring has already happened at that point.
        dialogs.then(
            QStringLiteral("Print"),
            [&](const platform::DialogRequest &) {
                printing = g.Printing;
                printColours = chart.series(0).color() == Qt::black;
            },
            answer);
        QImage page = WhitePage({1100, 850});
        PrintMainChart(page);
        EXPECT_TRUE(printing);
        EXPECT_TRUE(printColours) << "the title box and the print dialog come after the recolouring";
        EXPECT_FALSE(g.Printing);
        EXPECT_EQ(pens(), before);
        EXPECT_EQ(ChangedArea(chart.toImage(), screen), QRect());
        if (answer == platform::mrCancel) {
            // A cancelled print dialog leaves the page exactly as white as it started.
            EXPECT_EQ(page, WhitePage({1100, 850})) << "nothing printed";
        }
    }
}

TEST_F(Printing, APrinterTurnsLandscapeAndAPageItRefusesIsReported)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(dir.file(QStringLiteral("page.pdf")));
    QPrinter *shown = nullptr;
    QString fileFolder;
    core::global.DataDir = dir.file(QStringLiteral("data/"));
    dialogs.answer(kTitlePrompt, platform::mrOk, QStringLiteral("Run 7"));
    dialogs.then(QStringLiteral("Print"), [&](const platform::DialogRequest &r) {
        shown = r.printer;
        // For this dialog, the request's value carries the folder that a print to a file starts
        // in.
        fileFolder = r.value;
    });
    PrintMainChart(printer);
    EXPECT_EQ(shown, &printer);
    EXPECT_EQ(fileFolder, dir.file(QStringLiteral("data/"))) << "printing to a file starts in the data folder";
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QFile pdf(dir.file(QStringLiteral("page.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray document = pdf.readAll();
    EXPECT_TRUE(document.startsWith("%PDF"));
    // The file's page as the printer's: A4 across, 297 by 210 mm in points.
    const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const QRegularExpressionMatch page = mediaBox.match(QString::fromLatin1(document));
    ASSERT_TRUE(page.hasMatch());
    EXPECT_NEAR(page.captured(1).toDouble(), 297 / 25.4 * 72, 1);
    EXPECT_NEAR(page.captured(2).toDouble(), 210 / 25.4 * 72, 1);

    // A file the system cannot make: reported with its cause, and the screen comes back all the
    // same.
    printer.setOutputFileName(dir.file(QStringLiteral("missing/page.pdf")));
    const std::vector<Pen> before = pens();
    setBlackAndWhite(true);
    script(QStringLiteral("Run 7"));
    // The refusal names the path and the system's reason; the test expects this message to be
    // shown and answered.
    const QString refused =
        "Cannot write \"" + dir.file(QStringLiteral("missing/page.pdf")) + "\": No such file or directory";
    dialogs.answer(refused);
    platform::RunHandler([&] { PrintMainChart(printer); });
    EXPECT_TRUE(dialogs.shown().contains(refused));
    // Even after the failed write, the pens, the Printing flag and the file system are all as they
    // were before the print.
    EXPECT_EQ(pens(), before);
    EXPECT_FALSE(core::global.Printing);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing/page.pdf"))));
}

// --- the window's commands on virtual instruments ---------------------------------------------------

class PrintCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program state is reset before the instruments are declared and after the form is
        // destroyed, so no test inherits another's channels.
        testsupport::ResetProgramState();
        for (const char *serial : {"PRN0", "PRN1"}) {
            virt::InstrumentDeclaration s;
            s.serial = QString::fromLatin1(serial);
            s.name = QStringLiteral("Bench ") + s.serial;
            ASSERT_TRUE(virt::AddInstrument(s));
        }
        // The form is created after both instruments exist, and dialogs are cleared so that only
        // requests made by the test itself are counted.
        form = std::make_unique<mainwindow::TForm1>();
        dialogs.clear();
    }
    void TearDown() override
    {
        form.reset();
        testsupport::ResetProgramState();
    }
    // For example, "scanning scanning Stop": each instrument's state, then the caption of the
    // start/stop button.
    static QString runState()
    {
        QStringList parts;
        for (const char *serial : {"PRN0", "PRN1"})
            parts << (virt::State(QString::fromLatin1(serial)) == virt::MeasureState::Idle ? "idle" : "scanning");
        parts << core::MainUi().caption(ui::StartStopbutton);
        return parts.join(' ');
    }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<mainwindow::TForm1> form;
};

TEST_F(PrintCommand, ARunningMeasurementStopsForThePrintAndStartsAgain)
{
    form->runHandler(QStringLiteral("StartStopbuttonClick"));
    ASSERT_EQ(runState(), "scanning scanning Stop");
    for (const char *handler : {"printbtnClick", "Print1Click"}) {
        SCOPED_TRACE(handler);
        ASSERT_TRUE(form->connectedHandlers().contains(handler));
        QString during;
        // The state is sampled while the title box is open, which shows that the measurement has
        // already stopped by then.
        dialogs.then(kTitlePrompt, [&](const platform::DialogRequest &) { during = runState(); }, platform::mrCancel);
        dialogs.answer(QStringLiteral("Print"), platform::mrCancel);
        form->runHandler(QString::fromLatin1(handler));
        EXPECT_EQ(during, "idle idle Start");
        // After both dialogs are cancelled, both instruments scan again and the button reads Stop.
        EXPECT_EQ(runState(), "scanning scanning Stop");
        EXPECT_FALSE(core::global.Printing);
    }

    // Not measuring: nothing is started.
    form->runHandler(QStringLiteral("StartStopbuttonClick"));
    dialogs.answer(kTitlePrompt, platform::mrCancel);
    dialogs.answer(QStringLiteral("Print"), platform::mrCancel);
    QImage page = WhitePage({1100, 850});
    PrintMainChart(page);
    EXPECT_EQ(runState(), "idle idle Start");
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    // "(none)" tells a file that is missing apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

bool WholePdf(const QByteArray &bytes)
{
    // The header and the trailing end-of-file marker are both required, so a file cut off part-way
    // through writing fails the check.
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

// File, Print to a file that holds an earlier print, the disk refusing the new one (the process's
// file-size limit) from its first byte or half-way: the earlier print stays whole, nothing is left
// beside it, and the user is told why; once the disk takes it the new print replaces it whole.
TEST_F(PrintCommand, APrintToAFileTheDiskRefusesKeepsTheEarlierPrintWholeAndIsTold)
{
    const QString pdf = dir.file(QStringLiteral("chart.pdf"));
    // told: the message the print ends with, if any.
    const auto print = [&](const QString &title, const QString &told = {}) {
        dialogs.answer(kTitlePrompt, platform::mrOk, title);
        dialogs.then(QStringLiteral("Print"), [&](const platform::DialogRequest &r) {
            r.printer->setOutputFormat(QPrinter::PdfFormat);
            r.printer->setOutputFileName(pdf);
        });
        if (!told.isEmpty())
            dialogs.answer(told);
        form->menuItem(QStringLiteral("Print1"))->trigger();
    };
    print(QStringLiteral("Run 7"));
    const QByteArray earlier = bytesOf(pdf);
    ASSERT_TRUE(WholePdf(earlier)) << earlier.size() << " bytes";
    // Hidden files are listed too, so any leftover file written beside the PDF would change the
    // list.
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // A limit of 0 refuses the new print at its first byte, and half the earlier size refuses it
    // part-way through.
    for (const rlim_t limit : {rlim_t(0), rlim_t(earlier.size() / 2)}) {
        SCOPED_TRACE(limit);
        const QString told = "Cannot write \"" + pdf + "\": File too large";
        {
            // The limit ends at the closing brace, so the checks that follow and the final print
            // run without it.
            testsupport::FileSizeLimit refusing(limit);
            print(QStringLiteral("Run 8"), told);
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(dialogs.shown().contains(told));
        EXPECT_EQ(bytesOf(pdf), earlier);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files) << "nothing left beside it";
    }
    print(QStringLiteral("Run 8"));
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(WholePdf(bytesOf(pdf)));
    // The final print carries a different title, so its bytes differ from the earlier file.
    EXPECT_NE(bytesOf(pdf), earlier);
}

TEST_F(PrintCommand, TheResetFitsTheMasterCurveWithDegreeFourOnceShown)
{
    platform::ChartSeries &fit = form->Chart1->series(mainwindow::CurveFitSeries);
    // A different source and degree are set first, so that the reset's effect on both can be seen.
    fit.setCurveFit(nullptr, 2);
    fit.setVisible(true);
    core::CallHook(core::hooks.ResetCurveFitting);
    EXPECT_FALSE(fit.visible());
    EXPECT_EQ(fit.curveFitSource(), &form->Chart1->series(0));
    EXPECT_EQ(fit.curveFitDegree(), 4);

    // The master's curve a quartic: the fit is the curve itself.
    std::vector<double> x, y;
    for (int p = 0; p < 200; ++p) {
        x.push_back(400 + p);
        // The curve is an exact quartic, so a degree-4 fit reproduces it, here within 1e-6 at x =
        // 550.
        y.push_back(1000 + 2.0 * p - 0.03 * p * p + 1e-4 * p * p * p - 2e-7 * p * p * p * p);
    }
    form->Chart1->series(0).setData(x, y);
    form->Chart1->toImage();
    // Rendering computes no fit while the series is hidden; the fit appears only after it is made
    // visible and the chart is rendered again.
    EXPECT_EQ(fit.count(), 0) << "nothing fitted while hidden";
    fit.setVisible(true);
    form->Chart1->toImage();
    ASSERT_EQ(fit.count(), 200);
    EXPECT_NEAR(fit.y(150), y[150], 1e-6);
}

TEST_F(PrintCommand, TheReportCommandAsksForTheCommentThenTheFile)
{
    dialogs.answer(QStringLiteral("Comments to save with this measurement:"));
    // The second request is cancelled; it is checked to be a SaveFile dialog, and nothing is asked
    // after it.
    dialogs.answer({}, platform::mrCancel);
    form->runHandler(QStringLiteral("SaveGraphtoRTF1Click"));
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].kind, platform::DialogKind::SaveFile);
}

} // namespace printing_test
