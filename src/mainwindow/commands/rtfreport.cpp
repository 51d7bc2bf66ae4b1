/*
 * Builds the RTF report from the chart picture and the user's comment. The target path and comment
 * come from the report dialog, and the picture bytes come from the given function. The writer
 * gathers the header, the text and the picture and then saves everything to the chosen path.
 */
#include "mainwindow/commands/rtfreport.h"

#include "files/rtfwriter.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/chart/chart.h"
#include "platform/jpeg.h"
#include "state/global.h"


namespace mainwindow {

QByteArray MainChartJpeg()
{
    platform::Chart *chart = MainChart();
    // With no main chart the picture is an empty byte array.
    return chart ? platform::EncodeJpeg(chart->toImage(), 100) : QByteArray();
}

void SaveGraphtoRTF1Click(const std::function<QByteArray()> &picture)
{
    // A cancelled dialog returns here, before the picture is made or anything is written.
    const std::optional<files::RtfReportTarget> target = files::AskRtfReport(core::global.DataDir);
    if (!target)
        return;

    files::RtfWriter rtf;
    // A4 in landscape with margins of 850 twips.
    rtf.header({R"(\paperh11907 \paperw16839 \landscape)", R"(\margl850 \margr850 \margt850 \margb850)"});
    rtf.line(R"(\f0 \fs24 \b Quintelle Chart \b0)");
    rtf.line(R"(\par\par )");
    rtf.jpegPicture(picture(), R"(\picscalex65\picscaley65 )");
    rtf.line(R"(\par\par )" + target->comment);
    rtf.line("}");
    rtf.save(target->path);
}

} // namespace mainwindow
