#pragma once
// The L*a*b* chart's results files: the L*a*b* results file (one header, then one line per saved
// colour), the LCh results file, "chart.ini" and the RTF report. Lines are fields padded with
// blanks, no separator; a text longer than its field is written whole unless said otherwise.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace colour {

// Rewrites the file with the header line and an empty line.
void WriteLabResultsHeader(const QString &fileName);

// What one line of the L*a*b* results file holds.
struct LabResultsValues {
    QDateTime when;
    QString comment;
    float L = 0, a = 0, b = 0, H = 0, C = 0, X = 0, Y = 0, Z = 0;
    QString productId;
    QString LRef, aRef, bRef;  // the reference edits' texts
    double dL = 0, da = 0, db = 0;
    QString channel, illuminant, observer;
};
// Every field ends in a blank: the comment and the ProductID are cut to one character less than
// their width and a blank when they fill it; any other text or value that fills its width is
// written whole, a blank after it.
QString LabResultsLine(const LabResultsValues &v);

// One line added at the end of an existing results file. The file is written whole, so a disk
// that fails leaves it as it was rather than with half a line.
void AppendResultsLine(const QString &path, const QString &line);

// The LCh results file's header and one of its lines (nothing cut).
QString LchResultsHeader();
QString LchResultsLine(const QDateTime &when, const QString &comment, float L, float C, float H,
                       const QString &LDescription, const QString &CDescription, const QString &HDescription);

// "chart.ini" in the program directory: the results file and the LCh database.
void SaveChartIni();

// The results file's saturation log: its name with the extension ".sat".
QString SaturationLogName(const QString &resultsFile);

// The report: title, the chart's and the table's pictures scaled to 90 %, and the comment.
QByteArray LabReportBytes(const QByteArray &chartJpeg, const QByteArray &tableJpeg, const QString &comment);

// The name typed in the file-name dialog up to its last '.'.
QString NameBeforeLastDot(const QString &typed);
// "yyyyMMddhhmmss" of the moment.
QString TimeStampName(const QDateTime &when);

} // namespace colour
