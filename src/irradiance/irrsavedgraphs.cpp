/*
 * Reads a saved irradiance spectrum, choosing the version 70 or version 60 reader by the file's
 * leading float after rounding. Each reader refuses a mode other than irradiance, copies the
 * per-pixel sample, factor and dark arrays, and then reads the optional unit group.
 * SavedIrrGraph::value turns a pixel's three stored numbers into a value in the file's unit. The
 * ASCII table and workbook writers call wavelength and value for each pixel from StartPixel to
 * StopPixel.
 */
#include "irradiance/irrsavedgraphs.h"

#include "files/commentfiles.h"
#include "files/oldspectrumfiles.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "files/textexport.h"
#include "irradiance/irrchartlogic.h"
#include "platform/codepage.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "state/formulas.h"
#include "state/kit/binstream.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/radioquantity.h"
#include "state/global.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace irradiance {

namespace {

// The five optional items after the trailer: unit, distance, solid angle, diameter, detector
// type. The file may end before any of them: the unit is then 0 and the rest keep what they got.
void readUnitGroup(kit::BinaryReader &in, SavedIrrGraph &g, const QString &fileName)
{
    // Diameter and detector type are accepted over the full int32 range, from -2147483648 to
    // 2147483647.
    constexpr int64_t i32 = std::numeric_limits<int32_t>::max();
    int16_t unit = 0;
    int read = 0;  // items of the group read so far
    // Item `index` is there and every item before it was read.
    auto more = [&in, &read](int index) {
        // An item is read only if it is next in order and four bytes remain, so once one item is
        // missing every later one is skipped. For example, a file ending after the distance leaves
        // read at 2, which gives unit 0 but keeps the distance.
        if (read != index || in.remaining() < 4)
            return false;
        ++read;
        return true;
    };
    if (more(0))
        unit = static_cast<int16_t>(files::ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("unit")));
    if (more(1))
        g.Distance = in.readSingle();
    if (more(2))
        g.Steradians = in.readSingle();
    if (more(3))
        g.Diameter = files::ReadIntegerItem(in, -i32 - 1, i32, fileName, QStringLiteral("diameter"));
    if (more(4))
        g.DetectorType = files::ReadIntegerItem(in, -i32 - 1, i32, fileName, QStringLiteral("detector type"));
    // The unit counts only when all five items were read. Any shorter group yields unit 0.
    g.Unit = read == 5 ? unit : int16_t(0);
}

void refuseMode(const QString &fileName, int mode)
{
    files::RefuseSpectrumFile(fileName, QStringLiteral("it holds no irradiance spectrum (mode %1)").arg(mode));
}

SavedIrrGraph readVersion70(kit::BinaryReader &in, const QString &fileName)
{
    const files::SpectrumFileV70 f = files::ReadChannelBlock(in, true, 2, fileName);
    if (f.Mode != core::ModeIrradiance)
        refuseMode(fileName, f.Mode);
    SavedIrrGraph g;
    g.Version = 70;
    g.SerialNumber = f.SerialNumber;
    g.FriendlyName = f.FriendlyName;
    g.Coefficients = f.Coefficients;
    g.StartPixel = f.StartPixel;
    g.StopPixel = f.StopPixel;
    g.Mode = f.Mode;
    g.Channel = files::ChannelOfBlock(f);
    const auto n = static_cast<std::size_t>(g.pixels());
    g.Sample.resize(n);
    g.Factor.resize(n);
    g.Dark.resize(n);
    // Data holds three floats per pixel in the order sample, factor, dark, so pixel i starts at
    // index 3 * i.
    for (std::size_t i = 0; i < n; ++i) {
        g.Sample[i] = f.Data[3 * i];
        g.Factor[i] = f.Data[3 * i + 1];
        g.Dark[i] = f.Data[3 * i + 2];
    }
    g.IntegrationTime = f.IntegrationTime;
    // For example, a calibration time of 200 with an integration time of 100 gives a TimeRatio of
    // 2.
    g.TimeRatio = static_cast<double>(f.CalibrationTime) / f.IntegrationTime;
    g.Averages = f.Averages;
    g.Smoothing = f.SmoothingPixels;
    readUnitGroup(in, g, fileName);
    return g;
}

SavedIrrGraph readVersion60(kit::BinaryReader &in, const QString &fileName)
{
    files::OldSpectrumFile f = files::ReadOldSpectrumLayout(in, 60, fileName);
    if (f.Mode != core::ModeIrradiance)
        refuseMode(fileName, f.Mode);
    SavedIrrGraph g;
    g.Version = 60;
    g.SerialNumber = f.SerialNumber;
    g.Coefficients = f.Coefficients;
    g.StartPixel = f.StartPixel;
    g.StopPixel = f.StopPixel;
    // A stop before the start is refused, so pixels() is at least 1 before the arrays are used.
    if (g.StopPixel < g.StartPixel)
        files::RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 holds no pixel").arg(g.StartPixel).arg(g.StopPixel));
    g.Mode = f.Mode;
    g.Channel = f.Channel;
    g.Sample = std::move(f.Sample);
    // The layout's second array becomes the graph's factor array.
    g.Factor = std::move(f.Second);
    g.Dark = std::move(f.Dark);
    g.IntegrationTime = f.IntegrationTime;
    g.TimeRatio = f.TimeRatio;
    g.Averages = f.Averages;
    g.Smoothing = f.Smoothing;
    readUnitGroup(in, g, fileName);
    return g;
}

} // namespace

double SavedIrrGraph::wavelength(int pixel) const
{
    return static_cast<double>(files::BlockWavelength(Coefficients, pixel));
}

double SavedIrrGraph::value(int pixel) const
{
    // The arrays are indexed from StartPixel, so pixel must lie in StartPixel to StopPixel.
    const auto i = static_cast<std::size_t>(pixel - StartPixel);
    const double v = files::ModePointValue(core::ModeIrradiance, Sample[i], Factor[i], Dark[i], 1.0, TimeRatio);
    const GraphUnitScale scale =
        GraphUnitScaleOf(Unit, static_cast<double>(Diameter), IntegrationTime, Distance, Steradians);
    // An unknown unit scale leaves the irradiance unconverted. Photon units convert energy to
    // photon flux at the pixel's wavelength before the factor is applied.
    if (!scale.known)
        return v;
    return (scale.photons ? core::EnergyToPhotonFlux(wavelength(pixel), v) : v) * scale.factor;
}

QString SavedIrrGraph::serialText() const
{
    // The serial is decoded as Windows-1252 and then cut at its first zero.
    return files::UpToZero(platform::FromWindows1252(SerialNumber));
}

std::optional<SavedIrrGraph> ReadSavedIrrGraph(const QString &fileName)
{
    kit::BinaryReader in(fileName);
    const float version = in.readSingle();
    // A failed rounding leaves the optional empty, which matches neither version, so the function
    // returns nullopt.
    const std::optional<int64_t> rounded = kit::TryRound(version);
    if (rounded == 70)
        return readVersion70(in, fileName);
    if (rounded == 60)
        return readVersion60(in, fileName);
    return std::nullopt;
}

QString NotSavedIrrFormatText(const QString &fileName)
{
    return QStringLiteral("Graphic File: ") + fileName + QStringLiteral(" not in Quintelle 6.2 or higher format");
}

QString SavedIrrComment(const QString &fileName)
{
    return files::ReadCommentText(files::ExportCommentFile(fileName, core::ModeIrradiance));
}

QString SavedIrrAsciiName(const QString &fileName, int version)
{
    // Version 60 gets ".txt", and any other version gets ".tit".
    return files::WithExtension(fileName, version == 60 ? QStringLiteral(".txt") : QStringLiteral(".tit"));
}

QStringList SavedIrrAsciiLines(const SavedIrrGraph &g, const QString &comment)
{
    QStringList lines;
    lines << comment;
    const bool v60 = g.Version == 60;
    // Version 60 writes the integration time rounded to a whole number, and other versions write
    // it with two decimals.
    lines << files::IntegrationTimeLine(v60 ? QString::number(kit::Round(g.IntegrationTime))
                                            : kit::FixedText(g.IntegrationTime, 2));
    lines << files::AveragesLine(g.Averages);
    lines << files::SmoothingLine(g.Smoothing);
    // Version 60 lists the whole serial, zeros included. Other versions list the friendly name
    // instead.
    if (v60)
        lines << QStringLiteral("Data measured with spectrometer serial number: ") +
                     platform::FromWindows1252(g.SerialNumber);
    else
        lines << files::SpectrometerNameLine(platform::FromWindows1252(g.FriendlyName));
    QString name, unit;
    core::RadioParamName(g.Unit, name);
    core::RadioParamUnit(g.Unit, unit);
    lines << QStringLiteral("Wave   ;") + name;
    lines << QStringLiteral("[nm]   ;") + unit;
    // One "wavelength;value" line is written per pixel, after the two header lines of name and
    // unit.
    for (int p = g.StartPixel; p <= g.StopPixel; ++p)
        lines << files::WavelengthText(static_cast<float>(g.wavelength(p))) + QLatin1Char(';') +
                     kit::FormatValue(g.value(p));
    return lines;
}

std::optional<QString> ConvertIrrToAscii(const QString &fileName)
{
    const std::optional<SavedIrrGraph> g = ReadSavedIrrGraph(fileName);
    if (!g)
        return std::nullopt;
    // The comment file is located once and used twice: its text goes into the table, and its name
    // goes to commit along with the target and source.
    const QString commentFile = files::ExportCommentFile(fileName, core::ModeIrradiance);
    files::ExportTable table;
    table.add(SavedIrrAsciiLines(*g, files::ReadCommentText(commentFile)));
    const QString target = SavedIrrAsciiName(fileName, g->Version);
    table.commit(target, fileName, commentFile);
    return target;
}

QString SavedIrrWorkbookName(const QString &fileName)
{
    return files::WithExtension(fileName, QStringLiteral(".xlsx"));
}

void WriteSavedIrrWorkbook(const SavedIrrGraph &g, const QString &title, const QString &target)
{
    const QFileInfo info(target);
    platform::xl::Workbook book(info.completeBaseName(), true);
    platform::xl::Worksheet &sheet = book.ActiveSheet();
    sheet.Cells(1, 1).SetValue(QStringLiteral("X"));
    sheet.Cells(1, 2).SetValue(title);
    const auto n = static_cast<std::size_t>(g.pixels());
    // Values are stored row by row as pairs of wavelength and value, filling n rows by 2 columns
    // from A2. For example, 2048 pixels fill A2:B2049.
    std::vector<double> xy(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const int p = g.StartPixel + static_cast<int>(i);
        xy[2 * i] = g.wavelength(p);
        xy[2 * i + 1] = g.value(p);
    }
    sheet.GetRange(QStringLiteral("A2"), QStringLiteral("B%1").arg(n + 1)).SetValues(xy, static_cast<int>(n), 2);
    platform::xl::WriteXlsxFile(book, target, platform::xl::ExistingFile::Replace);
}

} // namespace irradiance
