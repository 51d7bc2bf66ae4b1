#include "history/timeseriesprint.h"

#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace history {

namespace {

const QString kProgram = QStringLiteral("Quintelle 7.5.0   Kelmora");
const QColor kScreenText = Qt::yellow;

void eachChart(const TimeSeriesCharts &charts, const std::function<void(platform::Chart &)> &apply)
{
    for (platform::Chart *chart : charts)
        if (chart)
            apply(*chart);
}

void setLineSeries(platform::Chart &chart, const QColor &color)
{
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
    painter.drawText(QPoint(p.x(), p.y() + painter.fontMetrics().ascent()), text);
}

// One job: begins, draws the header and the chart, ends. False when the page did not print.
bool printPage(platform::Chart &chart, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool printed = true;
    try {
        const int w = printer.width();
        const int h = printer.height();
        painter.setFont(QFont(QStringLiteral("Arial"), 10));
        painter.setPen(Qt::black);
        textOut(painter, QPoint(0, 0), kProgram);
        textOut(painter, QPoint(w - w / 20 - 100, 0), kit::DateToStr(kit::Now().date()));
        chart.paintTo(painter, QRect(QPoint(w / 40, h / 40), QPoint(w - w / 40, h - h / 20)));
    } catch (const std::exception &) {
        printer.abort();
        printed = false;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted)
        printed = false;
    return printed;
}

QString jobFileName(const QString &fileName, int page)
{
    const QFileInfo info(fileName);
    const QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(page)
        + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    return info.dir().filePath(name);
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
    count = std::clamp(count, 0, int(charts.size()));
    std::vector<int> failed;
    QString fileName = printer.outputFileName();
    SetTimeSeriesPrintColors(charts);
    try {
        printer.setPageOrientation(QPageLayout::Landscape);
        platform::PrintPages pages{1, count, 1, count};
        if (count > 0 && platform::PrintDialog(&printer, pages, core::global.DataDir)) {
            // The file the dialog chose, if any: each job gets a file of its own beside it.
            fileName = printer.outputFileName();
            for (int page = pages.from; page <= pages.to; ++page) {
                platform::Chart *chart = charts[static_cast<std::size_t>(page - 1)];
                if (!fileName.isEmpty())
                    printer.setOutputFileName(jobFileName(fileName, page));
                if (!chart || !printPage(*chart, printer))
                    failed.push_back(page);
            }
        }
    } catch (...) {
        printer.setOutputFileName(fileName);
        RestoreTimeSeriesScreenColors(charts);
        throw;
    }
    printer.setOutputFileName(fileName);
    RestoreTimeSeriesScreenColors(charts);
    if (!failed.empty())
        throw std::runtime_error(PagesNotPrintedText(failed).toStdString());
}

} // namespace history
