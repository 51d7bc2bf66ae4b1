/*
 * Builds the output of the L*a*b* chart: the fixed-width lines of the L*a*b* and LCh results
 * files, "chart.ini", the RTF report and some names derived from file names. LabResultsLine or
 * LchResultsLine composes a line in full. AppendResultsLine then rewrites the file as its old
 * bytes plus that line. Widths are counted in characters, so the columns line up only while each
 * value fits its width.
 */
#include "colour/labresults.h"

#include "files/commentfiles.h"
#include "colour/lchtables.h"
#include "files/rtfwriter.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <cmath>

namespace colour {

using core::global;

namespace {

// WriteLabResultsHeader writes this as Latin-1. Its columns follow the order LabResultsLine
// writes: L, a, b, h, c, X, Y, Z, the ProductID, the references, the differences, then channel,
// illuminant and observer.
const char *const kLabResultsHeader =
    "Date            Time            Comments                                "
    "L         a         b         h         c         X         Y         Z         "
    "ReferenceColorProductID                 "
    "LRef      aRef      bRef      dL        da        db        dE        "
    "Channel   Illumin.  Observer";

const char *const kLchResultsHeader =
    " Date           Time                    Comments                      L         C         H            "
    "LDescription             CDescription             HDescription";

// Left-aligned in width, whole when longer.
QString padded(const QString &text, int width)
{
    // Because truncation is off, a longer text comes back unchanged and pushes every later column
    // to the right.
    return text.leftJustified(width, u' ', false);
}

// A text that fills its width is cut to one character less and a blank.
QString cut(const QString &text, int width)
{
    // With width 40, a 45-character comment becomes its first 39 characters and a blank. One of
    // exactly 40 characters also loses its last character, so a blank always separates it from the
    // next column.
    return text.size() >= width ? text.left(width - 1) + u' ' : padded(text, width);
}

// A value that fills its width is written whole, a blank after it.
QString field(const QString &text, int width)
{
    return text.size() >= width ? text + u' ' : padded(text, width);
}

QString fixedField(double x, int decimals)
{
    return kit::FloatToStrF(x, kit::FloatFormat::Fixed, 8, decimals);
}

} // namespace

void WriteLabResultsHeader(const QString &fileName)
{
    kit::WriteTextLines(fileName, {QString::fromLatin1(kLabResultsHeader), QString()});
}

QString LabResultsLine(const LabResultsValues &v)
{
    QString line = padded(kit::DateToStr(v.when.date()), 16) + padded(kit::TimeToStr(v.when.time()), 16) +
                   cut(v.comment, 40);
    // The floats are widened to double for fixedField. H is written before C, matching the
    // header's h and c.
    for (const float x : {v.L, v.a, v.b, v.H, v.C, v.X, v.Y, v.Z})
        line += field(fixedField(x, 2), 10);
    line += cut(v.productId, 40);
    for (const QString *text : {&v.LRef, &v.aRef, &v.bRef})
        line += field(*text, 10);
    for (const double d : {v.dL, v.da, v.db})
        line += field(fixedField(d, 2), 10);
    // dE is the Euclidean length of the three differences, with 3 decimals: dL = 3, da = 4, db = 0
    // gives 5.000.
    line += field(fixedField(std::sqrt(v.dL * v.dL + v.da * v.da + v.db * v.db), 3), 10);
    // The observer comes last and is not padded.
    return line + field(v.channel, 10) + field(v.illuminant, 10) + v.observer;
}

void AppendResultsLine(const QString &path, const QString &line)
{
    // FindFile returns the existing file whatever the case of its name, or an empty text. With no
    // such file, the line is written to path as the file's only content.
    const QString found = kit::FindFile(path);
    const QString target = found.isEmpty() ? path : found;
    const QByteArray bytes = found.isEmpty() ? QByteArray() : kit::ReadFileBytes(found);
    // The file is written in one call: the old bytes, the line in Windows-1252, and CR LF.
    kit::WriteFileBytes(target, bytes + kit::ToWindows1252(line) + "\r\n");
}

QString LchResultsHeader()
{
    return QString::fromLatin1(kLchResultsHeader);
}

QString LchResultsLine(const QDateTime &when, const QString &comment, float L, float C, float H,
                       const QString &LDescription, const QString &CDescription, const QString &HDescription)
{
    // Every field here is only padded, with 14 characters for date and time. A longer comment or
    // description widens its own column and shifts the rest.
    return padded(kit::DateToStr(when.date()), 14) + padded(kit::TimeToStr(when.time()), 14) + padded(comment, 40) +
           padded(fixedField(L, 2), 10) + padded(fixedField(C, 2), 10) + padded(fixedField(H, 2), 10) + padded(LDescription, 25) +
           padded(CDescription, 25) + HDescription;
}

void SaveChartIni()
{
    const core::Global &g = global;
    // The first line is the results file and the second the LCh database.
    kit::WriteTextLines(g.ProgramDir + QStringLiteral("chart.ini"), {g.LabResultsFile, LchDatabaseFile});
}

QString SaturationLogName(const QString &resultsFile)
{
    // ExtensionDot gives -1 for a name without an extension: "run.txt" and "run" both become
    // "run.sat".
    const qsizetype dot = files::ExtensionDot(resultsFile);
    return (dot < 0 ? resultsFile : resultsFile.left(dot)) + QStringLiteral(".sat");
}

QByteArray LabReportBytes(const QByteArray &chartJpeg, const QByteArray &tableJpeg, const QString &comment)
{
    // Both pictures share this scaling of 90 % in each direction.
    const QByteArrayView scale = R"(\picscalex90\picscaley90 )";
    files::RtfWriter rtf;
    // A4 in portrait with margins of 850 twips.
    rtf.header({R"(\paperw11907 \paperh16839)", R"(\margl850 \margr850 \margt850 \margb850)"});
    rtf.line(R"(\f0 \fs24 \b Quintelle L*A*B Chart \b0)");
    rtf.line(R"(\par\par )");
    rtf.jpegPicture(chartJpeg, scale);
    rtf.line(R"(\par\par )");
    rtf.jpegPicture(tableJpeg, scale);
    rtf.line(R"(\par\par )" + files::RtfEscape(comment));
    rtf.line("}");
    return rtf.bytes();
}

QString NameBeforeLastDot(const QString &typed)
{
    // "a.b.txt" gives "a.b"; a name without '.' is returned whole.
    const qsizetype dot = typed.lastIndexOf(u'.');
    return dot < 0 ? typed : typed.left(dot);
}

QString TimeStampName(const QDateTime &when)
{
    // Uses a 24-hour clock and 14 digits with no separators.
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace colour
