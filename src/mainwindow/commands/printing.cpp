/*
 * Prints the main chart on one landscape page with a header, the current wavelength, the date and
 * a line per active channel. PrintMainChart calls the start/stop handler before and after when
 * measuring, switches the chart to print colours and asks for a title and a printer. It then
 * paints either straight onto the page or into FilePrint pages written to the printer's output
 * file, and restores the screen colours before any failure propagates. PrintLayout places the
 * parts and printPage draws them; Printing stays set throughout.
 */
#include "mainwindow/commands/printing.h"

#include "core/acquisition/startstop.h"
#include "core/settings/displaysettings.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/printfile.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QPainter>
#include <QPrinter>

#include <exception>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace mainwindow {

using namespace core;

namespace {

const QString kProgram = QStringLiteral("Quintelle 7.5.0    Kelmora   ");
constexpr int kShownSlotsStyled = 6;

// Text with its top left corner at p.
void textOut(QPainter &painter, QPoint p, const QString &text)
{
    // drawText takes the baseline, so the ascent is added to put the text's top at p.
    painter.drawText(QPoint(p.x(), p.y() + painter.fontMetrics().ascent()), text);
}

void printPage(QPaintDevice &page, QPrinter *printer, const QString &title)
{
    const char *failure = "The chart could not be printed.";
    QPainter painter;
    // A page that cannot be painted fails before anything is drawn.
    if (!painter.begin(&page))
        throw std::runtime_error(failure);
    try {
        const Global &g = global;
        const PrintPageLayout layout = PrintLayout(QSize(page.width(), page.height()), g.NrOfChannels);
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        painter.setPen(Qt::black);
        textOut(painter, layout.header, PrintHeaderText(title));
        textOut(painter, layout.wavelength, PrintWavelengthText());
        textOut(painter, layout.date, PrintDateText());
        // An inactive channel's line place stays blank.
        for (int k = 0; k < MaxChannels; ++k)
            if (g.ChannelActive[k] == 1)
                textOut(painter, layout.channelLines[k], PrintChannelLine(k));
        if (platform::Chart *chart = MainChart())
            chart->paintTo(painter, layout.chart);
    } catch (...) {
        // Nothing of an unfinished page reaches the paper.
        if (printer)
            printer->abort();
        painter.end();
        throw;
    }
    // A painter that fails to end, or a printer left in its error state, also counts as failure.
    if (!painter.end() || (printer && printer->printerState() == QPrinter::Error))
        throw std::runtime_error(failure);
}

} // namespace

PrintPageLayout PrintLayout(QSize page, int nrOfChannels)
{
    const int w = page.width();
    const int h = page.height();
    // The chart's bottom leaves room for the channel lines: a twentieth of the height for up to 2
    // channels, a tenth for 3 or 4, a fifth beyond that. At height 2000 with 5 channels, bottom is
    // 2000 - 400 = 1600.
    int bottom = h - h / 20;
    if (nrOfChannels > 2)
        bottom = h - h / 10;
    if (nrOfChannels > 4)
        bottom = h - h / 5;
    PrintPageLayout layout;
    // Margins of a fortieth on the left, top and right: at width 4000 the chart starts at x 100
    // and is 3900 - 100 = 3800 wide.
    layout.chart = QRect(w / 40, h / 40, (w - w / 40) - w / 40, bottom - h / 40);
    layout.header = QPoint(0, 0);
    layout.wavelength = QPoint(0, static_cast<int>(kit::Round(0.02 * h)));
    // The date starts a fifteenth of the width from the right edge.
    layout.date = QPoint(w - w / 15, 0);
    for (int k = 0; k < MaxChannels; ++k)
        layout.channelLines[k] = QPoint(0, bottom + static_cast<int>(kit::Round(0.02 * k * h)));
    return layout;
}

QString PrintHeaderText(const QString &title)
{
    const Global &g = global;
    // The first display's serial number appears only in simulation mode while a saved graph is
    // shown.
    if (g.SimulationMode && g.SavedGraphDisplayed)
        return kProgram + QStringLiteral("S/N: ") + g.Displays[0].SerialNumber + QStringLiteral("  ") + title;
    return kProgram + title;
}

QString PrintWavelengthText()
{
    return QStringLiteral("Current Wavelength=") + MainUi().text(ui::EditWav) + QStringLiteral(" nm");
}

QString PrintDateText()
{
    return kit::DateToStr(kit::Now().date());
}

QString PrintChannelLine(int channel)
{
    const Global &g = global;
    const MeasConfig &config = ScanConfig(channel);
    // Panel 2 of the channel's status bar, then the integration time with two decimals, the
    // averages and the smoothing pixels.
    return g.ChannelNames[channel] + QStringLiteral(": ") + MainUi().panelText(StatusBarName(channel), 2)
        + QStringLiteral(" it=") + kit::FixedText(config.IntegrationTime, 2)
        + QStringLiteral(" av=") + QString::number(config.NrOfAverages)
        + QStringLiteral(" s=") + QString::number(g.SmoothingPixels[channel]);
}

QString ProposedPrintTitle()
{
    const QString panel = MainUi().panelText(StatusBarName(0), 5);
    // A title is proposed only when the thin-layer item is checked and panel 5 of the first status
    // bar has text; otherwise the proposal is empty.
    return MainUi().checked(ui::Thinlayermeasurement1) && !panel.isEmpty() ? panel : QString();
}

void SetPrintColors()
{
    platform::Chart *chart = MainChart();
    // A chart with fewer series than the main chart's full set is left untouched.
    if (!chart || chart->seriesCount() < MainChartSeriesCount)
        return;
    // Around the plot area the paper shows, and with it the texts the chart's frame overlaps.
    chart->setGradientVisible(false);
    chart->setBackgroundColor(Qt::transparent);
    chart->setBackWallColor(Qt::white);
    chart->setTitleColor(Qt::black);
    chart->leftAxis().setForegroundColor(Qt::black);
    chart->bottomAxis().setForegroundColor(Qt::black);
    if (!MainUi().checked(ui::PrintBlackandWhite1))
        return;

    // Live and saved-graph series and the four background curves in black.
    for (int i = 0; i < CurveFitSeries; ++i)
        chart->series(i).setColor(Qt::black);
    for (int i = MasterPcsSeries; i < MasterPcsSeries + 4; ++i)
        chart->series(i).setColor(Qt::black);
    for (int i = FirstDisplaySeries; i < CurveFitSeries; ++i)
        chart->series(i).setPenWidth(1);
    chart->series(MasterPcsSeries).setPenWidth(1);
    chart->series(MasterPcsSeries + 1).setPenWidth(1);
    chart->series(MasterPcsSeries).setPenStyle(platform::PenStyle::DashDot);
    chart->series(MasterPcsSeries + 1).setPenStyle(platform::PenStyle::DashDotDot);

    // The shown curves told apart by their line: the active channels first, then slots 0 .. 5.
    const Global &g = global;
    std::vector<platform::ChartSeries *> shown;
    for (int k = 0; k < MaxChannels; ++k)
        if (g.ChannelActive[k] == 1)
            shown.push_back(ChannelSeries(k));
    // Only the first six saved-graph slots are looked at, and only the first five shown curves get
    // a distinct style; any later curve keeps its style.
    for (int slot = 0; slot < kShownSlotsStyled; ++slot)
        if (g.SavedGraphShown[slot] == 1)
            shown.push_back(DisplaySeries(slot));
    const platform::PenStyle styles[] = {platform::PenStyle::Solid, platform::PenStyle::Dash, platform::PenStyle::Dot,
                                         platform::PenStyle::DashDot, platform::PenStyle::DashDotDot};
    for (std::size_t n = 0; n < shown.size() && n < std::size(styles); ++n)
        shown[n]->setPenStyle(styles[n]);
}

void RestoreChartColors()
{
    // Line settings are reloaded and the screen colours and pens reapplied, undoing
    // SetPrintColors.
    LoadLinesIni();
    ApplyChartSeriesLines();
    ApplyScreenChartColors();
    ApplyFixedSeriesPens();
}

void PrintMainChart(QPaintDevice &page)
{
    Global &g = global;
    const bool measuring = g.Measuring;
    g.Printing = true;
    // A failure is held back so that the colours, Printing and measurement are restored before it
    // propagates.
    std::exception_ptr failure;
    try {
        if (measuring)
            StartStopbuttonClick(false);
        SetPrintColors();
        // A page that is no QPrinter gets no orientation and is painted directly below.
        auto *printer = dynamic_cast<QPrinter *>(&page);
        if (printer)
            printer->setPageOrientation(QPageLayout::Landscape);
        // A cancelled box leaves the proposal.
        QString title = ProposedPrintTitle();
        platform::InputQuery(QStringLiteral("Comments"), QStringLiteral("Graph Title (max 80 characters):"), title);
        if (platform::PrintDialog(printer, g.DataDir)) {
            // With an output file the page is drawn into FilePrint's pages, with no printer to
            // abort, and then written to that file.
            if (printer && !printer->outputFileName().isEmpty()) {
                platform::FilePrint file(*printer);
                printPage(file.pages(), nullptr, title);
                file.write(printer->outputFileName());
            } else {
                printPage(page, printer, title);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    RestoreChartColors();
    g.Printing = false;
    if (measuring)
        StartStopbuttonClick(false);
    if (failure)
        std::rethrow_exception(failure);
}

void printbtnClick()
{
    // A high-resolution printer, so the layout's fractions apply to a large page in device pixels.
    QPrinter printer(QPrinter::HighResolution);
    PrintMainChart(printer);
}

} // namespace mainwindow
