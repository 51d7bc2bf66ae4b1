/*
 * Holds the pieces the text exports share. ExportTable gathers lines as Windows-1252 with CR LF
 * and writes them in one go, refusing a target that is the source or the comment file. The name
 * helpers derive the target and comment extensions for modes 0..3, and the line builders form the
 * header, heading and JCAMP-DX lines. checkGrid judges an equidistant grid: EquidistantGridFault
 * words its fault, EquidistantIntervalRule turns it into a rule for the typed interval, and
 * CheckedEquidistantGrid builds a grid only when there is no fault. EquidistantGridPoints then
 * walks that grid with the same stepping the check counted.
 */
#include "files/textexport.h"

#include "files/commentfiles.h"
#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace files {

namespace {

// Offset in nm subtracted from the stop to give the grid's limit, used alike in checkGrid,
// EquidistantIntervalRule and CheckedEquidistantGrid.
constexpr double kGridTolerance = 0.001;

// Paths are compared as absolute paths and without case, so a relative or differently cased name
// of the same file still matches.
bool samePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

QString number(double x)
{
    // Seven significant digits for message numbers: 0.1 stays 0.1 and 123456789 becomes
    // 1.234568e+08.
    return QString::number(x, 'g', 7);
}

void writeJcampHeader(ExportTable &out, uint8_t mode, const QString &fileName, int points, float firstX, float lastX,
                      bool multichannel)
{
    // Mode 3 shares mode 0's units; a mode above 3 falls back to index 0.
    static const QString units[4] = {QStringLiteral("ARBITRARY UNITS"), QStringLiteral("ABSORBANCE"),
                                     QStringLiteral("TRANSMITTANCE"), QStringLiteral("ARBITRARY UNITS")};
    // The title is the text of the mode's comment file, the one with x appended to its extension
    // for merged files.
    out.add(QStringLiteral("##TITLE= ") + ReadCommentText(ExportCommentFile(fileName, mode, multichannel)));
    out.add(QStringLiteral("##JCAMP-DX= 4.24"));
    out.add(QStringLiteral("##DATA TYPE= Quintelle"));
    out.add((multichannel ? QStringLiteral("##ORIGIN= Exported Quintelle Merged Data File: ")
                          : QStringLiteral("##ORIGIN= Exported Quintelle Data File: ")) +
            fileName);
    out.add(QStringLiteral("##OWNER="));
    out.add(QStringLiteral("##NPOINTS= ") + QString::number(points));
    out.add(QStringLiteral("##XUNITS= NANOMETERS"));
    out.add(QStringLiteral("##YUNITS= ") + units[mode < 4 ? mode : 0]);
    out.add(QStringLiteral("##FIRSTX= ") + kit::FloatToStr(firstX));
    out.add(QStringLiteral("##LASTX= ") + kit::FloatToStr(lastX));
    out.add(QStringLiteral("##XFACTOR= 1.0"));
    out.add(QStringLiteral("##YFACTOR=  1.0"));
    out.add(QStringLiteral("##XYDATA= (X++(Y..Y))"));
}

} // namespace

void ExportTable::add(const QString &line)
{
    // Each line is converted as it is added, so m_bytes is always ready to write.
    m_bytes += kit::ToWindows1252(line);
    m_bytes += "\r\n";
}

void ExportTable::add(const QStringList &lines)
{
    for (const QString &line : lines)
        add(line);
}

void ExportTable::commit(const QString &target, const QString &source, const QString &commentFile) const
{
    // An empty source or comment name is skipped, so a caller without one passes an empty string.
    for (const QString &kept : {source, commentFile})
        if (!kept.isEmpty() && samePath(target, kept))
            throw platform::EInOutError(
                QStringLiteral("Cannot write %1: it would overwrite %2, which the export reads").arg(target, kept));
    // The name check runs before any byte is written, so a refused target is left untouched.
    kit::WriteFileBytes(target, m_bytes);
}

QString WithExtension(const QString &fileName, const QString &extension)
{
    const qsizetype dot = ExtensionDot(fileName);
    // A negative dot index means there is no extension: with .tat, a.b.spc becomes a.b.tat and a
    // becomes a.tat.
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

QString ExportExtension(uint8_t mode)
{
    static const QString extensions[4] = {QStringLiteral(".trt"), QStringLiteral(".tat"), QStringLiteral(".ttt"),
                                          QStringLiteral(".tit")};
    // A mode above 3 gives an empty extension.
    return mode < 4 ? extensions[mode] : QString();
}

QString ExportCommentFile(const QString &fileName, uint8_t mode, bool multichannel)
{
    static const QString extensions[4] = {QStringLiteral(".rcm"), QStringLiteral(".acm"), QStringLiteral(".tcm"),
                                          QStringLiteral(".icm")};
    if (mode >= 4)
        return {};
    // For example, data.spc in mode 1 gives data.acm, or data.acmx when multichannel.
    return WithExtension(fileName, extensions[mode] + (multichannel ? QStringLiteral("x") : QString()));
}

QString IntegrationTimeLine(const QString &milliseconds)
{
    return QStringLiteral("Integration time: ") + milliseconds + QStringLiteral(" ms");
}

QString AveragesLine(int64_t averages)
{
    return QStringLiteral("Average: ") + QString::number(averages) + QStringLiteral(" scans");
}

QString SmoothingLine(int64_t pixels)
{
    return QStringLiteral("Nr of pixels used for smoothing: ") + QString::number(pixels);
}

QString SpectrometerNameLine(const QString &name)
{
    return QStringLiteral("Data measured with spectrometer name: ") + name;
}

QString TimestampLine(uint32_t ticks)
{
    return QStringLiteral("Timestamp [10 microsec ticks]") + QString::number(ticks);
}

QStringList FullColumnHeadings(uint8_t mode, bool photonCounts)
{
    static const QString wave = QStringLiteral("Wave   ;");
    static const QString nm = QStringLiteral("[nm]   ;");
    static const QString names = QStringLiteral("Wave   ;Dark     ;Ref      ;Sample   ;");
    static const QString units = QStringLiteral("[nm]   ;[counts] ;[counts] ;[counts] ;");
    switch (mode) {
    case 1:
        return {names + QStringLiteral("Absorbance"), units + QStringLiteral("[A.U.] ")};
    case 2:
        return {names + QStringLiteral("Transmittance"), units + QStringLiteral("[% transmittance] ")};
    case 3:
        // Photon counts add a column only in mode 3; other modes ignore the flag.
        if (photonCounts)
            return {names + QStringLiteral("Absolute Irradiance  ;Photon Counts"),
                    units + QStringLiteral("[µWatt/cm²/nm]       ;[µMol/s/m²/nm]")};
        return {names + QStringLiteral("Absolute Irradiance"), units + QStringLiteral("[µWatt/cm²/nm] ")};
    default:
        return {wave + QStringLiteral("Sample"), nm + QStringLiteral("[counts]")};
    }
}

QStringList ShortColumnHeadings(uint8_t mode, bool photonCounts)
{
    static const QString wave = QStringLiteral("Wave   ;");
    static const QString nm = QStringLiteral("[nm]   ;");
    switch (mode) {
    case 1:
        return {wave + QStringLiteral("Absorbance"), nm + QStringLiteral("[Abs.Units]")};
    case 2:
        return {wave + QStringLiteral("Transmittance"), nm + QStringLiteral("[% transmittance]")};
    case 3:
        if (photonCounts)
            return {wave + QStringLiteral("Absolute Irradiance  ;Photon Counts"),
                    nm + QStringLiteral("[µWatt/cm²/nm]       ;[µMol/s/m²/nm]")};
        return {wave + QStringLiteral("Absolute Irradiance"), nm + QStringLiteral("[µWatt/cm²/nm] ")};
    default:
        // Mode 0, and any mode above 3, use the full mode-0 headings, which hold only wavelength
        // and sample.
        return FullColumnHeadings(0, false);
    }
}

QStringList MergedColumnHeadings(uint8_t mode)
{
    QStringList lines = FullColumnHeadings(mode, false);
    for (QString &line : lines)
        line = line.section(u';', 0, 0) + u';' + line.section(u';', -1);
    return lines;
}

bool AsciiHeaderChecked()
{
    return core::MainUi().checked(ui::IncludeHeader1);
}

QString WavelengthText(double nm)
{
    return kit::FixedText(nm, 2);
}

QString EquidistantValueText(double value)
{
    return kit::FixedText(value, 4);
}

void WriteJcampHeader(ExportTable &out, uint8_t mode, const QString &fileName, int points, float firstX, float lastX)
{
    writeJcampHeader(out, mode, fileName, points, firstX, lastX, false);
}

void WriteJcampHeaderMerged(ExportTable &out, uint8_t mode, const QString &fileName, int points, float firstX,
                            float lastX)
{
    writeJcampHeader(out, mode, fileName, points, firstX, lastX, true);
}

QString JcampDataLine(double x, double y)
{
    return kit::SettingsReal(x) + u' ' + kit::SettingsReal(y);
}

QString JcampEndLine()
{
    return QStringLiteral("##END= ");
}

namespace {

// What spoils a grid, with the numbers its messages name.
struct GridCheck {
    enum Fault { None, NotFinite, NotAbove0, TooManyPoints, TooSmall } fault = None;
    float largest = 0;   // the grid point hardest to move (TooSmall)
    double spacing = 0;  // the least interval that moves it
};

GridCheck checkGrid(double start, double stop, double interval)
{
    // The start is checked as the float the walk begins from.
    const auto first = static_cast<float>(start);
    if (!std::isfinite(first) || !std::isfinite(stop) || !std::isfinite(interval))
        return {GridCheck::NotFinite};
    // Written as a negation, so 0 and negative intervals fail; NaN was refused above.
    if (!(interval > 0))
        return {GridCheck::NotAbove0};
    const double limit = stop - kGridTolerance;
    // The grid point that is hardest to move is the largest in magnitude the walk reaches: the
    // start, or the last four-byte float at or below the limit.
    float top = first;
    // Only when the limit lies above the start does the walk go past the start; otherwise the
    // start alone sets the spacing.
    if (limit > first) {
        top = static_cast<float>(limit);
        // The conversion may round up past the limit; one float step down keeps top at or below
        // it.
        if (top > limit)
            top = std::nextafter(top, -std::numeric_limits<float>::infinity());
    }
    const float largest = std::max(std::fabs(first), std::fabs(top));
    // The gap to the next float above the largest magnitude: near 1000 nm it is 2^-14, about
    // 6.1e-5 nm, so a smaller interval could fail to move that point.
    const double spacing =
        static_cast<double>(std::nextafter(largest, std::numeric_limits<float>::infinity())) - largest;
    if (interval < spacing)
        return {GridCheck::TooSmall, largest, spacing};
    // The exports hold a row per point: the walk is counted as they make it, up to the most a
    // table may hold.
    const EquidistantGrid grid{first, limit, interval};
    // The count starts at 1 for the final point above the limit, which EquidistantGridPoints also
    // emits; each point at or below the limit adds one.
    int points = 1;
    for (float x = first; !(x > limit); x = grid.next(x))
        if (++points > MaxEquidistantGridPoints)
            return {GridCheck::TooManyPoints};
    return {};
}

} // namespace

QString EquidistantGridFault(double start, double stop, double interval)
{
    const GridCheck c = checkGrid(start, stop, interval);
    switch (c.fault) {
    case GridCheck::None: return {};
    case GridCheck::NotFinite:
        return QStringLiteral("The equidistant grid needs finite numbers: start %1 nm, stop %2 nm, interval %3 nm.")
            .arg(number(start), number(stop), number(interval));
    case GridCheck::NotAbove0:
        return QStringLiteral("The equidistant interval must be above 0 nm; it is %1 nm.").arg(number(interval));
    case GridCheck::TooSmall:
        return QStringLiteral("The equidistant interval %1 nm is too small to step the grid at %2 nm; it must be "
                              "at least %3 nm.")
            .arg(number(interval), number(c.largest), number(c.spacing));
    case GridCheck::TooManyPoints:
        return QStringLiteral("The equidistant grid from %1 nm to %2 nm by %3 nm has more than %4 points.")
            .arg(number(start), number(stop), number(interval))
            .arg(MaxEquidistantGridPoints);
    }
    // Reached only for a fault value outside the enum.
    return {};
}

QString EquidistantIntervalRule(double start, double stop, double interval)
{
    const GridCheck c = checkGrid(start, stop, interval);
    // An interval too small for the grid's numbers that would also give too many points even in
    // exact steps breaks the point limit first.
    const bool tooManySteps =
        (stop - kGridTolerance - static_cast<float>(start)) / interval >= MaxEquidistantGridPoints;
    if (c.fault == GridCheck::TooManyPoints || (c.fault == GridCheck::TooSmall && tooManySteps))
        return QStringLiteral("at most %1 points from start to stop").arg(MaxEquidistantGridPoints);
    if (c.fault == GridCheck::TooSmall)
        return QStringLiteral("at least %1 nm near %2 nm").arg(number(c.spacing), number(c.largest));
    return {};
}

EquidistantGrid CheckedEquidistantGrid(double start, double stop, double interval)
{
    const QString fault = EquidistantGridFault(start, stop, interval);
    if (!fault.isEmpty())
        throw platform::EInOutError(fault);
    // The grid holds the same float start and limit that checkGrid walked, so its walk ends as the
    // check counted it.
    return {static_cast<float>(start), stop - kGridTolerance, interval};
}

std::vector<float> EquidistantGridPoints(const EquidistantGrid &grid)
{
    std::vector<float> points;
    // The point that passes the limit is pushed before the loop stops, so the last point lies
    // above the limit; a start already above it gives that one point only.
    for (float x = grid.Start;; x = grid.next(x)) {
        points.push_back(x);
        if (x > grid.Limit)
            break;
    }
    return points;
}

} // namespace files
