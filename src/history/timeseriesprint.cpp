/*
 * Prints the time series charts, one chart per page, either straight to the printer or, when the
 * print dialog chose an output file, into a file of its own per page beside that file. The charts
 * are switched to black on white before printing and back to their screen colours afterwards, also
 * when printing throws. printPage draws each page as a job of its own: the program line, the date
 * and the chart. A print to a file asks before replacing the files an earlier print left. It
 * deletes the earlier pages it did not write over only when every page printed and was written.
 * Failures are gathered and thrown together at the end: disk refusals as EInOutError, otherwise a
 * runtime_error naming the pages.
 */
#include "history/timeseriesprint.h"

#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/printfile.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace history {

namespace {

const QString kProgram = QStringLiteral("Quintelle 7.5.0   Kelmora");
const QColor kScreenText = Qt::yellow;

// Runs apply on each chart and skips null entries, so a set of charts with gaps can be recoloured.
void eachChart(const TimeSeriesCharts &charts, const std::function<void(platform::Chart &)> &apply)
{
    for (platform::Chart *chart : charts)
        if (chart)
            apply(*chart);
}

void setLineSeries(platform::Chart &chart, const QColor &color)
{
    // A chart without series still gets its other colours changed; only series 0 is restyled as
    // the line.
    if (chart.seriesCount() == 0)
        return;
    platform::ChartSeries &line = chart.series(0);
    line.setColor(color);
    line.setPenStyle(platform::PenStyle::Solid);
    line.setPenWidth(1);
}

// Text with its top left corner at p.
void textOut(QPainter &painter, QPoint p, const QString &text)
{
    // drawText places text by its baseline, so adding the font's ascent puts the top of the text
    // at p.y.
    painter.drawText(QPoint(p.x(), p.y() + painter.fontMetrics().ascent()), text);
}

// One job onto page: begins, draws the header and the chart, ends. A printer's job is aborted when
// the chart fails. False when the page did not print.
bool printPage(platform::Chart &chart, QPaintDevice &page, QPrinter *printer)
{
    QPainter painter;
    if (!painter.begin(&page))
        return false;
    bool printed = true;
    try {
        const int w = page.width();
        const int h = page.height();
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        painter.setPen(Qt::black);
        textOut(painter, QPoint(0, 0), kProgram);
        // The date sits near the right edge: on a page 2000 wide it starts at 2000 - 100 - 100 =
        // 1800.
        textOut(painter, QPoint(w - w / 20 - 100, 0), kit::DateToStr(kit::Now().date()));
        // The chart leaves a margin of a fortieth on the left, right and top and a twentieth at
        // the bottom: a 2000 by 1400 page gives the rectangle from (50, 35) to (1950, 1330).
        chart.paintTo(painter, QRect(QPoint(w / 40, h / 40), QPoint(w - w / 40, h - h / 20)));
    } catch (const std::exception &) {
        if (printer)
            printer->abort();
        printed = false;
    }
    // end() runs even after a failure so the painter lets go of the page; a printer left in the
    // Error or Aborted state also counts as not printed.
    if (!painter.end() ||
        (printer && (printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted)))
        printed = false;
    return printed;
}

QString jobFileName(const QString &fileName, int page)
{
    const QFileInfo info(fileName);
    // "out/run.pdf" with page 3 gives "out/run-3.pdf"; a name without a suffix gets no dot.
    const QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(page)
        + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    return info.dir().filePath(name);
}

// The files an earlier print to fileName left: "<name>-<page>.<suffix>" of any page, in the order
// of their pages.
QStringList earlierPrintFiles(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Both the base name and the suffix are escaped so their dots match literally; the page number
    // may not start with 0.
    const QRegularExpression page(QLatin1Char('^') + QRegularExpression::escape(info.completeBaseName())
                                  + QStringLiteral("-[1-9][0-9]*") + QRegularExpression::escape(suffix) + QLatin1Char('$'));
    QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([&page](const QString &name) { return !page.match(name).hasMatch(); });
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Ordering by length first sorts page numbers numerically: "run-9.pdf" comes before
        // "run-10.pdf".
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// A print to a file replaces the whole of an earlier print to it, after the question. False when
// the user keeps it.
bool replaceEarlierPrint(const QString &fileName, const QStringList &names)
{
    // An empty list, as with no earlier print or a print to the printer, replaces without asking.
    return names.isEmpty() ||
           platform::MessageDlg(QStringLiteral("Files of an earlier print already exist in ") +
                                    QFileInfo(fileName).dir().absolutePath() + QStringLiteral(": ") +
                                    names.join(QStringLiteral(", ")) + QStringLiteral(". Replace them?"),
                                platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) == platform::mrYes;
}

// The pages of the earlier print that the new one did not write over: none stays beside them.
void removeEarlierPrint(const QString &fileName, const QStringList &names, const QStringList &written)
{
    const QDir folder = QFileInfo(fileName).dir();
    // Pages written over are recognised by file name; the first page that cannot be deleted throws
    // and leaves the later ones in place.
    for (const QString &name : names)
        if (!written.contains(name) && !platform::RemoveFile(folder.filePath(name)))
            throw platform::EInOutError(QStringLiteral("Cannot delete \"%1\"").arg(folder.filePath(name)));
}

} // namespace

void SetTimeSeriesPrintColors(const TimeSeriesCharts &charts)
{
    eachChart(charts, [](platform::Chart &chart) {
        chart.setGradientVisible(false);
        chart.setBackgroundColor(Qt::white);
        chart.setTitleColor(Qt::black);
        chart.leftAxis().setForegroundColor(Qt::black);
        chart.bottomAxis().setForegroundColor(Qt::black);
        setLineSeries(chart, Qt::black);
    });
}

void RestoreTimeSeriesScreenColors(const TimeSeriesCharts &charts)
{
    eachChart(charts, [](platform::Chart &chart) {
        chart.setGradientVisible(true);
        chart.setBackgroundColor(Qt::white);
        chart.setTitleColor(kScreenText);
        chart.leftAxis().setForegroundColor(kScreenText);
        chart.bottomAxis().setForegroundColor(kScreenText);
        setLineSeries(chart, Qt::red);
    });
}

QString PagesNotPrintedText(const std::vector<int> &pages)
{
    QStringList numbers;
    for (const int page : pages)
        numbers << QString::number(page);
    return (pages.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ")) + numbers.join(QStringLiteral(", "))
        + QStringLiteral(" could not be printed.");
}

void PrintTimeSeriesCharts(const TimeSeriesCharts &charts, int count, QPrinter &printer)
{
    // A count outside 0 .. the number of charts is clamped; with 0 no dialog is shown and nothing
    // prints.
    count = std::clamp(count, 0, int(charts.size()));
    std::vector<int> failed;
    QStringList refused;  // the disk's refusals of page files
    SetTimeSeriesPrintColors(charts);
    try {
        printer.setPageOrientation(QPageLayout::Landscape);
        platform::PrintPages pages{1, count, 1, count};
        if (count > 0 && platform::PrintDialog(&printer, pages, core::global.DataDir)) {
            // The file the dialog chose, if any: each job gets a file of its own beside it, made in
            // memory and written whole.
            const QString fileName = printer.outputFileName();
            const QStringList earlier = fileName.isEmpty() ? QStringList() : earlierPrintFiles(fileName);
            // For a print to the printer the file name is empty, so earlier is empty and print is
            // true.
            const bool print = replaceEarlierPrint(fileName, earlier);
            QStringList written;
            for (int page = pages.from; print && page <= pages.to; ++page) {
                platform::Chart *chart = charts[static_cast<std::size_t>(page - 1)];
                // Without a file name each page is a job on the printer itself; a missing chart
                // counts as a failed page.
                if (!chart || fileName.isEmpty()) {
                    if (!chart || !printPage(*chart, printer, &printer))
                        failed.push_back(page);
                    continue;
                }
                // The page is drawn in memory first, so a page that fails to draw writes no file.
                platform::FilePrint file(printer);
                if (!printPage(*chart, file.pages(), nullptr)) {
                    failed.push_back(page);
                    continue;
                }
                const QString job = jobFileName(fileName, page);
                try {
                    file.write(job);
                    written << QFileInfo(job).fileName();
                } catch (const platform::EInOutError &e) {
                    // A refused write keeps the disk's message and goes on with the next page.
                    refused << e.message();
                }
            }
            // The earlier print goes only once every page of the new one is whole.
            if (print && failed.empty() && refused.isEmpty())
                removeEarlierPrint(fileName, earlier, written);
        }
    } catch (...) {
        // The screen colours come back before any exception leaves, including one from removing
        // the earlier print.
        RestoreTimeSeriesScreenColors(charts);
        throw;
    }
    RestoreTimeSeriesScreenColors(charts);
    // Disk refusals are thrown as an I/O error, with the pages that did not print put in front of
    // them.
    if (!refused.isEmpty()) {
        if (!failed.empty())
            refused.prepend(PagesNotPrintedText(failed));
        throw platform::EInOutError(refused.join(u'\n'), platform::IoDiskWriteError);
    }
    if (!failed.empty())
        throw std::runtime_error(PagesNotPrintedText(failed).toStdString());
}

} // namespace history
