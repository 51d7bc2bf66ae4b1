/*
 * Converts saved spectrum files into a spreadsheet workbook with one sheet per group of compatible
 * files. Single-channel files (ROH, ABS, TRM, IRR) group by serial number and calibration
 * coefficients, and multichannel files (the same extensions with X) group by merged name, point
 * count and wavelength axis. ConvertFilesToExcel resets the global ExcelStore and files every name
 * through AddFileToExcelStore. FinishExcelStore then sorts each group and builds its wavelength
 * column. ExcelConvertFiles creates the workbook with one sheet and a column A per group,
 * ExcelConvertGroup writes one column per file, and ExcelReleaseConvert hands the workbook over.
 * The groups must stay contiguous from slot 0, because filing, sheet creation and the conversion
 * loop all stop at or count from the first unused slot.
 */
#include "files/excelconvert.h"

#include "files/commentfiles.h"
#include "files/excelautomation.h"
#include "files/oldspectrumfiles.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/tickclock.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/rounding.h"
#include "state/radioquantity.h"

#include <QFileInfo>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace files {

TExcelStore ExcelStore;

namespace {

namespace xl = platform::xl;

// Each of the five coefficients must differ by less than this from the group's value for a
// single-channel file to join that group.
constexpr double kCoefficientTolerance = 0.001;
// The absolute differences of all axis points are summed, and the sum must stay below this value.
constexpr double kAxisTolerance = 0.01;

const QStringList kSingleExtensions = {QStringLiteral("ROH"), QStringLiteral("ABS"), QStringLiteral("TRM"),
                                       QStringLiteral("IRR")};

bool isSingleChannelFile(const QString &fileName)
{
    // The suffix is compared in upper case, so "a.roh" and "a.ROH" both count as single-channel
    // files.
    return kSingleExtensions.contains(QFileInfo(fileName).suffix().toUpper());
}

bool isMultichannelFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    // "ROHX" qualifies because "ROH" remains after the X is removed. A bare "X" leaves an empty
    // string and does not.
    return suffix.endsWith(u'X') && kSingleExtensions.contains(suffix.chopped(1));
}

double polynomial(const std::array<double, 5> &c, double p)
{
    // The pixel index p maps to a wavelength through a fourth-order polynomial, with c[0] as the
    // constant term.
    return c[0] + c[1] * p + c[2] * p * p + c[3] * p * p * p + c[4] * p * p * p * p;
}

template <typename Float>
std::array<double, 5> toDoubles(const std::array<Float, 5> &c)
{
    return {c[0], c[1], c[2], c[3], c[4]};
}

// A single-channel file with what filing and conversion take of it.
struct SingleFile {
    QString serial;
    std::array<double, 5> coefficients{};
    // Version-70 files carry no channel here, so the value stays 99. A group name gets a channel
    // label only when the index is below core::MaxChannels.
    int channel = 99;  // the stored channel index of a version-60 file
    ExcelSpectrum spectrum;
};

// Irradiance values by the radiometric quantity stored with the file.
double quantityValue(int code, double value, double wavelength, double t, double a1, double a2, double r,
                     double omega)
{
    const auto photon = [&] { return core::EnergyToPhotonFlux(wavelength, value); };
    // The code selects the factors applied to the calibrated value: codes 4 to 7 first convert to
    // photon flux. Codes 1 and 12, and 3 and 13, give the same result. Any other code, including 0
    // when the file ends early, leaves the value unchanged.
    switch (code) {
    case 1:
    case 12: return value * a1;
    case 2: return value * t;
    case 3:
    case 13: return value * a1 * t;
    case 4: return photon();
    case 5: return photon() * a2;
    case 6: return photon() * t;
    case 7: return photon() * t * a2;
    case 8: return value * r;
    case 9: return value * r * t;
    case 10: return value * r * omega;
    case 11: return value * r * t * omega;
    default: return value;
    }
}

std::optional<SingleFile> readSingleFile(const QString &fileName)
{
    kit::BinaryReader in(fileName);
    const float stored = in.readSingle();
    // NaN is refused before rounding, since rounding it gives no usable version.
    if (std::isnan(stored))
        RefuseSpectrumFile(fileName, QStringLiteral("its version is not a number"));
    // The version is rounded, so 68.6 counts as 69 and is read with the version-70 layout.
    const int64_t version = kit::Round(stored);
    // Versions below 59 produce a message and no data, which the filing functions report as
    // Refused. Versions above 70 throw.
    if (version < 59) {
        platform::ShowMessage(QStringLiteral("File ") + fileName + QStringLiteral(" not in Quintelle 6.x or higher format"));
        return std::nullopt;
    }
    if (version > 70)
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not a single-channel version").arg(static_cast<double>(stored)));

    SingleFile f;
    ExcelSpectrum &s = f.spectrum;
    uint8_t mode = 0;
    std::vector<float> samples;
    std::vector<float> seconds;  // reference or calibration factor
    std::vector<float> darks;
    double timeRatio = 1;        // irradiance: calibration integration time over the file's
    QByteArray serial;
    if (version <= 68) {
        // Read as version 60, the layout of the versions before 69.
        const OldSpectrumFile v = ReadOldSpectrumLayout(in, 60, fileName);
        // A reversed pixel range is refused, so n below is at least 1.
        if (v.StartPixel > v.StopPixel)
            RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is empty").arg(v.StartPixel).arg(v.StopPixel));
        f.channel = v.Channel;
        serial = v.SerialNumber;
        f.coefficients = toDoubles(v.Coefficients);
        s.StartPixel = static_cast<int16_t>(v.StartPixel);
        s.StopPixel = static_cast<int16_t>(v.StopPixel);
        mode = v.Mode;
        samples = v.Sample;
        seconds = v.Second;
        darks = v.Dark;
        timeRatio = v.TimeRatio;
        s.IntegrationTime = v.IntegrationTime;
        s.Averages = v.Averages;
        s.Smoothing = v.Smoothing;
    } else {
        const SpectrumFileV70 v = ReadChannelBlock(in, true, 2, fileName);
        serial = v.SerialNumber;
        f.coefficients = toDoubles(v.Coefficients);
        s.StartPixel = static_cast<int16_t>(v.StartPixel);
        s.StopPixel = static_cast<int16_t>(v.StopPixel);
        mode = v.Mode;
        // Data is interleaved ValuesPerPixel values per pixel. With 3 values these are sample,
        // second and dark. Otherwise only the first value of each pixel is taken, and second and
        // dark become 0.
        for (std::size_t i = 0; i < v.Data.size(); i += static_cast<std::size_t>(v.ValuesPerPixel)) {
            samples.push_back(v.Data[i]);
            seconds.push_back(v.ValuesPerPixel == 3 ? v.Data[i + 1] : 0.0f);
            darks.push_back(v.ValuesPerPixel == 3 ? v.Data[i + 2] : 0.0f);
        }
        // An integration time of zero leaves the ratio at 1 instead of dividing by it.
        if (v.IntegrationTime != 0)
            timeRatio = v.CalibrationTime / v.IntegrationTime;
        s.IntegrationTime = v.IntegrationTime;
        s.Averages = v.Averages;
        s.Smoothing = static_cast<int16_t>(v.SmoothingPixels);
    }
    const qsizetype zero = serial.indexOf('\0');
    // The stored serial is cut at its first NUL and decoded as Windows-1252.
    f.serial = platform::FromWindows1252(zero < 0 ? serial : serial.left(zero));

    // Irradiance files may end before the radiometric quantity and its geometry.
    int quantity = 0;
    double distance = 0;
    double omega = 0;
    int64_t diameter = 0;
    // The trailing block holds quantity, distance, solid angle, diameter and one more single,
    // which is read and discarded so that the whole block is consumed.
    if (mode == core::ModeIrradiance && !in.atEnd()) {
        quantity = static_cast<int>(ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("radiometric quantity")));
        distance = in.readSingle();
        omega = in.readSingle();
        diameter = ReadIntegerItem(in, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
                                   fileName, QStringLiteral("fibre diameter"));
        in.readSingle();
    }

    const double t = s.IntegrationTime * 0.001;
    const double a1 = std::numbers::pi * std::pow(static_cast<double>(diameter) * 5e-5, 2);
    const double a2 = std::numbers::pi * std::pow(static_cast<double>(diameter) * 5e-7, 2);
    const double r = std::pow(100.0 * distance, 2);
    const int n = s.StopPixel - s.StartPixel + 1;
    s.Values.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const double sample = samples[at];
        const double second = seconds[at];
        const double dark = darks[at];
        double &v = s.Values[at];
        switch (mode) {
        case core::ModeScope: v = sample; break;
        case core::ModeAbsorbance: v = core::AbsorbancePoint(sample, second, dark); break;
        case core::ModeTransmittance: v = core::TransmittancePoint(sample, second, dark); break;
        default: {
            // A second value near zero gives 0 instead of a division by it. Example: sample 1100,
            // dark 100, second 2 and timeRatio 0.5 give (1100 − 100) / 2 × 0.5 = 250.
            v = std::fabs(second) < 0.001 ? 0.0 : (sample - dark) / second;
            v = v * timeRatio;
            // The wavelength is evaluated at the absolute pixel StartPixel + i, not at the index
            // within the file.
            const double wavelength = polynomial(f.coefficients, s.StartPixel + i);
            v = quantityValue(quantity, v, wavelength, t, a1, a2, r, omega);
        }
        }
    }

    static const QString modeTexts[3] = {QStringLiteral("ADC Counts"), QStringLiteral("Absorbance"),
                                         QStringLiteral("% Transm/Refl.")};
    if (mode == core::ModeIrradiance) {
        QString name;
        QString unit;
        core::RadioParamName(static_cast<int16_t>(quantity), name);
        core::RadioParamUnit(static_cast<int16_t>(quantity), unit);
        s.ModeText = name + unit;
    } else {
        // modeTexts covers modes 0 to 2 only. The irradiance mode takes its text from the
        // radiometric name and unit instead.
        s.ModeText = modeTexts[mode];
    }
    static const QString commentExtensions[4] = {QStringLiteral("rcm"), QStringLiteral("acm"), QStringLiteral("tcm"),
                                                 QStringLiteral("icm")};
    const QString suffix = QFileInfo(fileName).suffix();
    // chopped keeps the dot, so "a.ROH" in mode 0 becomes "a.rcm". ReadCommentText finds the file
    // whatever the case of its name, and a missing file gives an empty comment.
    s.Comment = ReadCommentText(fileName.chopped(suffix.size()) + commentExtensions[mode]);
    return f;
}

// base, base_1, base_2, ...: the first that no group before slot g has as its name.
QString uniqueName(const TExcelStore &store, int g, const QString &base)
{
    QString name = base;
    // Only groups before slot g are checked. If "S1" is taken the result is "S1_1", and if that is
    // taken too it is "S1_2".
    for (int k = 1;; ++k) {
        const auto taken = std::any_of(store.begin(), store.begin() + g, [&](const xlconvert &x) { return x.Name == name; });
        if (!taken)
            return name;
        name = base + QStringLiteral("_%1").arg(k);
    }
}

// Adds the file to the first group that matches it, or opens one at the first free slot.
template <typename Matches, typename Open, typename Take>
FilingResult file(TExcelStore &store, const QString &fileName, Matches matches, Open open, Take take)
{
    for (int g = 0; g < ExcelStoreGroups; ++g) {
        xlconvert &group = store[static_cast<std::size_t>(g)];
        // Groups fill from slot 0 without gaps, so a free slot means no later group exists. The
        // file then opens a new group here with a fresh xlconvert.
        if (!group.Used) {
            group = xlconvert{};
            group.Used = 1;
            group.FileNames << fileName;
            open(group, g);
            return FilingResult::Filed;
        }
        if (!matches(group))
            continue;
        // A full matching group is flagged and the file is dropped, instead of being placed in
        // another group.
        if (group.FileCount() >= ExcelGroupFiles) {
            group.Full = true;
            return FilingResult::GroupFull;
        }
        group.FileNames << fileName;
        take(group);
        return FilingResult::Filed;
    }
    // Every slot is in use and none matches, so the file is not placed.
    return FilingResult::NoGroup;
}

FilingResult fileSingleChannel(TExcelStore &store, const QString &fileName)
{
    const std::optional<SingleFile> f = readSingleFile(fileName);
    // A file below version 59 ends here. Files refused for other reasons throw out of
    // readSingleFile.
    if (!f)
        return FilingResult::Refused;
    const ExcelSpectrum &s = f->spectrum;
    const auto matches = [&](const xlconvert &group) {
        if (group.Multichannel || group.Serial != f->serial)
            return false;
        for (std::size_t i = 0; i < 5; ++i)
            if (!(std::fabs(f->coefficients[i] - group.Coefficients[i]) < kCoefficientTolerance))
                return false;
        return true;
    };
    const auto take = [&](xlconvert &group) {
        // A joined file widens the group's pixel range to the union, so the sheet's wavelength
        // rows cover every file.
        group.StartPixel = std::min(group.StartPixel, s.StartPixel);
        group.StopPixel = std::max(group.StopPixel, s.StopPixel);
    };
    const auto open = [&](xlconvert &group, int g) {
        group.Serial = f->serial;
        const bool labelled = f->channel >= 0 && f->channel < core::MaxChannels;
        group.Name = uniqueName(store, g,
                                labelled ? f->serial + u'_' + core::global.ChannelLabels[static_cast<std::size_t>(f->channel)]
                                         : f->serial);
        group.Coefficients = f->coefficients;
        group.DeviceIndex = static_cast<uint8_t>(f->channel);
        group.StartPixel = s.StartPixel;
        group.StopPixel = s.StopPixel;
    };
    return file(store, fileName, matches, open, take);
}

FilingResult fileMultichannel(TExcelStore &store, const QString &fileName)
{
    TMergedHeader header;
    std::vector<float> axis;
    std::vector<float> values;
    int16_t count = 0;
    ReadMergedFile(fileName, header, axis, values, count);
    // The axis is resized to the point count, which both trims it and pads it with zeros, so its
    // length always equals count for the axis comparison.
    axis.resize(static_cast<std::size_t>(std::max<int16_t>(count, 0)));
    // A merged file of one channel is keyed by its serial followed by 'x', and a file of several
    // channels by its stored name cut to NameLength.
    const QString key = header.ChannelCount == 1 ? UpToZero(header.SerialNumbers[0]) + u'x'
                                                 : header.Name.left(header.NameLength);
    const auto matches = [&](const xlconvert &group) {
        if (!group.Multichannel || group.MergedName != key || group.MergedCount != count)
            return false;
        double difference = 0;
        for (std::size_t i = 0; i < axis.size(); ++i)
            difference += std::fabs(static_cast<double>(axis[i]) - group.MergedAxis[i]);
        return difference < kAxisTolerance;
    };
    const auto open = [&](xlconvert &group, int g) {
        group.Multichannel = true;
        group.Serial = UpToZero(header.SerialNumbers[0]);
        group.MergedName = key;
        group.Name = uniqueName(store, g, key);
        group.Coefficients = toDoubles(header.Coefficients[0]);
        group.DeviceIndex = 0;
        group.StartPixel = 0;
        group.StopPixel = static_cast<int16_t>(count - 1);
        group.MergedCount = count;
        group.MergedAxis = axis;
        group.MergedHeader = header;
    };
    // Matching files already share count and axis, so joining changes nothing on the group.
    return file(store, fileName, matches, open, [](xlconvert &) {});
}

// Multichannel groups of two or more channels have their own sheet layout.
bool multichannelLayout(const xlconvert &group)
{
    return group.Multichannel && group.MergedHeader.ChannelCount >= 2;
}

QStringList columnALabels(const xlconvert &group)
{
    // The single layout has six label rows, and its wavelengths start in row 7. Row 6 also carries
    // each file's comment in the file columns.
    if (!multichannelLayout(group))
        return {QStringLiteral("Filename-->"), QStringLiteral("Mode/Unit-->"), QStringLiteral("Int.time[ms]-->"),
                QStringLiteral("NrOfAverages-->"), QStringLiteral("Smoothing-->"), QStringLiteral("Wavelength[nm]")};
    QStringList labels = {QStringLiteral("Filename-->"), QStringLiteral("Mode/Unit-->"), QStringLiteral("NrOfChannels-->")};
    // Each channel adds six rows. With 2 channels, rows 4 to 9 describe C1, rows 10 to 15 describe
    // C2, row 16 holds "Wavelength[nm]", and values start in row 17.
    for (int j = 1; j <= group.MergedHeader.ChannelCount; ++j)
        for (const char *label : {" SN-->", " StartWav-->", " StopWav-->", " Int.time[ms]-->", " NrOfAverages-->",
                                  " Smoothing-->"})
            labels << QStringLiteral("C%1").arg(j) + QString::fromLatin1(label);
    labels << QStringLiteral("Wavelength[nm]");
    return labels;
}

void writeValues(xl::Worksheet &sheet, int column, int firstRow, const std::vector<double> &values)
{
    // An empty vector is skipped, because its range would end above its first row.
    if (values.empty())
        return;
    const int rows = static_cast<int>(values.size());
    sheet.GetRange(ExcelColumnLetters(column) + QString::number(firstRow),
                   ExcelColumnLetters(column) + QString::number(firstRow + rows - 1))
        .SetValues(values, rows, 1);
}

void writeColumnA(xl::Worksheet &sheet, const xlconvert &group, bool firstSheet)
{
    const QStringList labels = columnALabels(group);
    for (int i = 0; i < labels.size(); ++i)
        sheet.Cells(i + 1, 1).SetValue(labels[i]);
    xl::Range a = sheet.Cells(1, 1).EntireColumn();
    a.SetNumberFormat(QStringLiteral("0") + ExcelApp->International(3) + QStringLiteral("000"));
    // Column A is 18 wide only on the extra sheets of the multichannel layout, and 14 wide
    // otherwise.
    a.SetColumnWidth(multichannelLayout(group) && !firstSheet ? 18 : 14);
    sheet.GetRange(QStringLiteral("B1"), QStringLiteral("IV1")).SetColumnWidth(18);
    // The wavelengths start directly below the last label, in the same rows as the file values.
    writeValues(sheet, 1, static_cast<int>(labels.size()) + 1, group.Wavelengths);
}

void writeSingleChannelColumn(xl::Worksheet &sheet, const xlconvert &group, int column, const QString &fileName)
{
    const std::optional<ExcelSpectrum> s = ReadSpectrumForExcel(fileName);
    // A file that gives no spectrum leaves its column empty.
    if (!s)
        return;
    if (s->StartPixel < group.StartPixel || s->StopPixel > group.StopPixel)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is outside the sheet's %3..%4")
                                         .arg(s->StartPixel)
                                         .arg(s->StopPixel)
                                         .arg(group.StartPixel)
                                         .arg(group.StopPixel));
    sheet.Cells(1, column).SetValue(QFileInfo(fileName).fileName());
    sheet.Cells(2, column).SetValue(s->ModeText);
    sheet.Cells(3, column).SetValue(static_cast<double>(s->IntegrationTime));
    sheet.Cells(4, column).SetValue(static_cast<double>(s->Averages));
    sheet.Cells(5, column).SetValue(static_cast<double>(s->Smoothing));
    sheet.Cells(6, column).SetValue(s->Comment);
    // The values are offset by the file's start within the group. For a group covering pixels 100
    // to 2000, a file starting at pixel 150 begins in row 7 + 50 = 57, next to the wavelength of
    // pixel 150.
    writeValues(sheet, column, s->StartPixel - group.StartPixel + 7, s->Values);
}

void writeMultichannelColumn(xl::Worksheet &sheet, const xlconvert &group, int column, const QString &fileName)
{
    TMergedHeader h;
    std::vector<float> axis;
    std::vector<float> merged;
    int16_t count = 0;
    ReadMergedFile(fileName, h, axis, merged, count);
    // Only count values are taken, clamped to what the file holds.
    std::vector<double> values(merged.begin(), merged.begin() + std::clamp<int>(count, 0, static_cast<int>(merged.size())));
    const auto set = [&](int row, double value) { sheet.Cells(row, column).SetValue(value); };
    sheet.Cells(1, column).SetValue(QFileInfo(fileName).fileName());
    sheet.Cells(2, column).SetValue(h.UnitName);
    // Without the multichannel layout (one channel) the rows follow the single-channel layout,
    // using channel 0's configuration.
    if (!multichannelLayout(group)) {
        set(3, h.Configs[0].IntegrationTime);
        set(4, h.Configs[0].NrOfAverages);
        set(5, h.Configs[0].SmoothPixels);
        sheet.Cells(6, column).SetValue(h.Comment);
        writeValues(sheet, column, 7, values);
        return;
    }
    // The loop runs over the group's channel count, while row 3 shows the file's own count.
    const int channels = group.MergedHeader.ChannelCount;
    set(3, h.ChannelCount);
    for (int j = 0; j < channels; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const core::MeasConfig &c = h.Configs[k];
        const std::array<double, 5> coefficients = toDoubles(h.Coefficients[k]);
        const int row = 6 * j + 4;
        // The rows of channel j start at 6j + 4, matching the labels of columnALabels. The start
        // and stop wavelengths are rounded values of the polynomial at the channel's start and
        // stop pixels.
        sheet.Cells(row, column).SetValue(UpToZero(h.SerialNumbers[k]));
        set(row + 1, static_cast<double>(kit::Round(polynomial(coefficients, c.StartPixel))));
        set(row + 2, static_cast<double>(kit::Round(polynomial(coefficients, c.StopPixel))));
        set(row + 3, c.IntegrationTime);
        set(row + 4, c.NrOfAverages);
        set(row + 5, c.SmoothPixels);
    }
    // The comment lands in the "Wavelength[nm]" label row, as row 6 does in the single layout, and
    // the values start just below it.
    sheet.Cells(6 * channels + 4, column).SetValue(h.Comment);
    writeValues(sheet, column, 6 * channels + 5, values);
}

void showProgress(const ConversionProgress &p, const QString &caption, const QString &line)
{
    // Each progress widget is optional, and a null one is skipped.
    if (p.window)
        p.window->setWindowTitle(caption);
    if (p.label1)
        p.label1->setText(line);
}

void repaint(const ConversionProgress &p)
{
    if (p.window)
        p.window->repaint();
}

} // namespace

FilingResult AddFileToExcelStore(TExcelStore &store, const QString &fileName, uint8_t &groupCount)
{
    FilingResult result = FilingResult::Ignored;
    if (isSingleChannelFile(fileName))
        result = fileSingleChannel(store, fileName);
    else if (isMultichannelFile(fileName))
        result = fileMultichannel(store, fileName);
    else
        return result;
    // groupCount is the number of used groups and bounds the conversion loop in
    // ConvertFilesToExcel.
    groupCount = static_cast<uint8_t>(std::count_if(store.begin(), store.end(), [](const xlconvert &g) { return g.Used; }));
    return result;
}

void FinishExcelStore(TExcelStore &store)
{
    for (xlconvert &group : store) {
        if (!group.Used)
            continue;
        // The names are sorted so that files fill their columns in name order, whatever order they
        // were filed in.
        std::sort(group.FileNames.begin(), group.FileNames.end());
        group.Wavelengths.clear();
        if (group.Multichannel) {
            group.NrOfPoints = group.MergedCount;
            group.Wavelengths.assign(group.MergedAxis.begin(), group.MergedAxis.end());
        } else {
            // Single-channel groups get one wavelength row per pixel of their union range, for
            // example 1901 rows for pixels 100 to 2000.
            group.NrOfPoints = group.StopPixel - group.StartPixel + 1;
            for (int p = group.StartPixel; p <= group.StopPixel; ++p)
                group.Wavelengths.push_back(polynomial(group.Coefficients, p));
        }
    }
}

std::optional<ExcelSpectrum> ReadSpectrumForExcel(const QString &fileName)
{
    if (!isSingleChannelFile(fileName))
        return std::nullopt;
    std::optional<SingleFile> f = readSingleFile(fileName);
    if (!f)
        return std::nullopt;
    return std::move(f->spectrum);
}

void ExcelConvertFiles(TExcelStore &store)
{
    // Nothing is opened when no file was filed. MaxExcelSheets is still set below.
    if (store[0].Used) {
        ExcelStart();
        xl::Workbook &book = ExcelApp->AddWorkbook(xl::xlWBATWorksheet);
        ExcelWorkbook = &book;
        ExcelSheet = &ExcelApp->ActiveSheet();
        xlconvert &first = store[0];
        // The first group's sheet is the new workbook's active sheet, named from its full Name,
        // while ShortName keeps the first 15 characters.
        first.ShortName = first.Name.left(15);
        ExcelSheet->SetName(book.UniqueSheetName(first.Name, ExcelSheet));
        first.SheetName = ExcelSheet->Name();
        for (int w = 1; w <= book.WindowCount(); ++w)
            book.SetWindowState(w, xl::xlMaximized);
        first.WorkbookName = book.Name();
        writeColumnA(*ExcelSheet, first, true);
        first.NextColumn = 1;
        ExcelApp->SetScreenUpdating(true);
        // Each further group gets a sheet added after the previous group's sheet. The loop stops
        // at the first unused slot, since the groups are contiguous.
        for (std::size_t g = 1; g < store.size() && store[g].Used; ++g) {
            xlconvert &group = store[g];
            group.WorkbookName = book.Name();
            xl::Worksheet &previous = book.Sheet(store[g - 1].SheetName);
            group.ShortName = group.Name.left(15);
            ExcelSheet = &book.AddSheet(nullptr, &previous);
            ExcelSheet->SetName(book.UniqueSheetName(group.ShortName, ExcelSheet));
            group.SheetName = ExcelSheet->Name();
            writeColumnA(*ExcelSheet, group, false);
        }
    }
    xlauto.MaxExcelSheets = 16;
}

void ExcelConvertGroup(xlconvert &group)
{
    if (!ExcelApp)
        return;
    ExcelApp->SetScreenUpdating(true);
    ExcelWorkbook = &ExcelApp->WorkbookItem(group.WorkbookName);
    ExcelSheet = &ExcelWorkbook->Sheet(group.SheetName);
    for (int k = 0; k < group.FileCount(); ++k) {
        // The k-th sorted file goes into column k + 2, and column A holds the labels. NextColumn
        // ends at the last column written.
        group.NextColumn = k + 2;
        const QString &name = group.FileNames[k];
        if (isMultichannelFile(name))
            writeMultichannelColumn(*ExcelSheet, group, group.NextColumn, name);
        else
            writeSingleChannelColumn(*ExcelSheet, group, group.NextColumn, name);
    }
}

void ExcelReleaseConvert()
{
    // The first group's workbook is handed over when there is one. Otherwise the release only
    // drops the references.
    ExcelRelease(ExcelStore[0].WorkbookName.isEmpty() ? QStringList() : QStringList{ExcelStore[0].WorkbookName});
}

void ConvertFilesToExcel(const QStringList &fileNames, const ConversionProgress &progress)
{
    // Each conversion starts from an empty store, so groups of an earlier run do not carry over.
    ExcelStore = TExcelStore{};
    showProgress(progress, QStringLiteral("Reading files"), QStringLiteral("Sorting files"));
    if (progress.label2)
        progress.label2->clear();
    if (progress.label1)
        progress.label1->setVisible(true);
    if (progress.window)
        progress.window->show();
    repaint(progress);

    const auto hide = [&progress] {
        if (progress.window)
            progress.window->hide();
    };
    uint8_t groupCount = 0;
    bool full = false;
    bool withoutGroup = false;
    // A file that throws while being read stops the run. The progress window is hidden and the
    // error passes on without opening a spreadsheet.
    try {
        for (int i = 0; i < fileNames.size(); ++i) {
            const FilingResult r = AddFileToExcelStore(ExcelStore, fileNames[i], groupCount);
            full = full || r == FilingResult::GroupFull;
            withoutGroup = withoutGroup || r == FilingResult::NoGroup;
            showProgress(progress, QStringLiteral("Reading files"),
                         QStringLiteral("Sorting file ") + QFileInfo(fileNames[i]).fileName());
            repaint(progress);
            // The pause happens once every ten files (i = 0, 10, 20, …).
            if (i % 10 == 0)
                platform::Delay(1);
        }
    } catch (...) {
        hide();
        throw;
    }
    if (full)
        platform::MessageDlg(QStringLiteral("Maximum of 255 files per sheet exceeded\r"
                                            "Only first 255 files will be opened in Excel"),
                             platform::MsgDlgType::Information, platform::mbOK);
    if (withoutGroup)
        platform::MessageDlg(QStringLiteral("Maximum of 16 sheets exceeded\r"
                                            "Files that fit none of the first 16 sheets will not be opened in Excel"),
                             platform::MsgDlgType::Information, platform::mbOK);
    FinishExcelStore(ExcelStore);

    showProgress(progress, QStringLiteral("Convert to Excel"), QStringLiteral("Opening Excel "));
    repaint(progress);
    try {
        ExcelConvertFiles(ExcelStore);
        for (std::size_t g = 0; g < groupCount; ++g)
            ExcelConvertGroup(ExcelStore[g]);
    } catch (...) {
        hide();
        // What was written so far stays, as the sheets of an open workbook would.
        try {
            ExcelReleaseConvert();
        } catch (const std::exception &) {
        }
        throw;
    }
    hide();
    ExcelReleaseConvert();
}

} // namespace files
