/*
 * Loads a selection of saved spectrum files into one series for the 3D display of saved graphs,
 * and exposes that series to the display. LoadGraphSeries reads each path through readGraphFile
 * and collects the serial numbers it meets. chooseSerial picks one spectrometer and the other
 * files are dropped. The kept files' pixel ranges are then merged, the wavelength table is built
 * from the last file's calibration, and each file's sample, reference and dark values become one
 * spectrum of the requested kind. GraphSeriesSource reads a finished GraphSeries by reference, so
 * the series must outlive the source; SortFileList's order becomes the measurement order.
 */
#include "modes/graphseries.h"

#include "files/spectrumfile70.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/memory.h"
#include "state/formulas.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace modes {

// Four entries in the order of the GraphKind values 1 to 4, so the dialog's filter index matches
// the kind.
const QString kGraphFileFilter = QStringLiteral(
    "Graph - Scope Mode|*.ROH|Graph - Absorbance Mode|*.ABS|Graph - Transmittance / Reflectance Mode|*.TRM|"
    "Graph - Irradiance Mode|*.IRR");

GraphSeries SavedGraphs;

namespace {

const QString kWrongFormat = QStringLiteral("Wrong File Format!");

// A selected file as read: its block, or nothing when it is of another format.
struct GraphFile {
    QString path;
    std::optional<files::SpectrumFileV70> block;
    // Filled only once the block is known to be present; files without a block are never kept.
    QString serial;
};

QString serialText(const QByteArray &codes)
{
    // Takes the bytes up to the first NUL as Latin-1 text; with no NUL the whole array is used,
    // e.g. bytes A, B, 0, 0 give "AB".
    const qsizetype end = codes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? codes : codes.left(end));
}

// The file's block when it is a version-70 spectrum file the kind can show.
std::optional<files::SpectrumFileV70> readGraphFile(const QString &path, GraphKind kind)
{
    kit::BinaryReader in(path);  // a file that cannot be read ends the load
    try {
        // The leading single-precision number is the format version; any value other than exactly
        // 70 counts as another format, not an error.
        if (in.readSingle() != 70.0f)
            return std::nullopt;
        files::SpectrumFileV70 block = files::ReadChannelBlock(in, true, 7, path);
        // Values and wavelength coefficients that are not numbers show nothing.
        const auto finite = [](float v) { return std::isfinite(v); };
        if (!std::all_of(block.Data.begin(), block.Data.end(), finite) ||
            !std::all_of(block.Coefficients.begin(), block.Coefficients.end(), finite))
            return std::nullopt;
        // Irradiance values are scaled by the file's calibration and integration times.
        if (kind == GraphKind::Irradiance &&
            !(block.IntegrationTime > 0.0f && finite(block.IntegrationTime) && finite(block.CalibrationTime)))
            return std::nullopt;
        return block;
    } catch (const platform::EInOutError &) {
        return std::nullopt;
    }
}

// The serial number to load: the only one, or the user's choice among several.
QString chooseSerial(const QStringList &serials)
{
    // A single serial needs no question. An empty list keeps index 0 and throws below, which is
    // how a selection with no readable file ends.
    if (serials.size() == 1)
        return serials.front();
    int64_t index = 0;
    if (!serials.isEmpty()) {
        QString prompt = kit::Format(QStringLiteral("Select which Serial Number to use (1..%d)"), {serials.size()}) +
                         QStringLiteral("\r\r");
        for (qsizetype k = 0; k < serials.size(); ++k)
            prompt += kit::Format(QStringLiteral("%d:  %s"), {k + 1, serials[k]}) + QStringLiteral("\r");
        QString answer = QStringLiteral("1");
        // Cancelling picks the first serial, as does keeping the default text.
        if (!platform::InputQuery(QStringLiteral("Multiple Serial Numbers Found !!"), prompt, answer))
            answer = QStringLiteral("1");
        // Any integer may be typed: the index is taken in 64 bits. One that is none takes the first.
        const kit::TypedValue typed = kit::ReadTyped(answer, kit::FieldRule::WholeOf<int32_t>());
        // Typed 1-based numbers become 0-based: with three serials "3" gives index 2, while "0" or
        // "4" give -1 or 3 and throw below.
        index = typed.taken() ? typed.whole() - 1 : 0;
    }
    if (index < 0 || index >= serials.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    return serials[static_cast<qsizetype>(index)];
}

} // namespace

void SortFileList(QStringList &paths, int order)
{
    // Ages are read once and kept parallel to paths, so comparisons do not query the file system
    // again.
    std::vector<QDateTime> ages;
    if (order == 1)
        for (const QString &path : paths)
            ages.push_back(QFileInfo(path).lastModified());
    auto smaller = [&](qsizetype j, qsizetype i) {
        return order == 1 ? ages[j] < ages[i] : QString::compare(paths[j], paths[i], Qt::CaseSensitive) < 0;
    };
    // Each position i is settled by swapping in any later item that compares smaller, e.g. names
    // C, A, B become A, C, B at position 0 and A, B, C at position 1.
    for (qsizetype i = 0; i < paths.size(); ++i)
        for (qsizetype j = i + 1; j < paths.size(); ++j)
            if (smaller(j, i)) {
                paths.swapItemsAt(i, j);
                // Ages move with their paths to stay aligned; for name order the vector stays
                // empty.
                if (order == 1)
                    std::swap(ages[i], ages[j]);
            }
}

std::optional<GraphSeries> LoadGraphSeries(const QStringList &sortedPaths, GraphKind kind)
{
    // The serial numbers of the selection.
    std::vector<GraphFile> files;
    QStringList serials;
    for (const QString &path : sortedPaths) {
        // A path that no longer exists ends the whole load with nothing, even after earlier files
        // were read.
        if (!kit::FileExists(path)) {
            platform::MessageDlg(QStringLiteral("You have exceeded the capacity of the dialog box !\rPlease select less files !"),
                                 platform::MsgDlgType::Error, platform::mbOK);
            return std::nullopt;
        }
        GraphFile file{kit::FindFile(path), readGraphFile(kit::FindFile(path), kind), {}};
        // A file of another format is reported by name and skipped; the rest still load.
        if (!file.block) {
            platform::ShowMessage(kWrongFormat + QStringLiteral("\r") + QFileInfo(file.path).fileName());
            continue;
        }
        file.serial = serialText(file.block->SerialNumber);
        // Each serial is kept once, in the order first met, which is the order offered to the
        // user.
        if (!serials.contains(file.serial))
            serials << file.serial;
        files.push_back(std::move(file));
    }
    const QString serial = chooseSerial(serials);
    // Only the chosen spectrometer's files remain; since the serial came from the files, at least
    // one stays.
    std::erase_if(files, [&](const GraphFile &f) { return f.serial != serial; });

    // The pixel range and the wavelengths of the files of that spectrometer.
    GraphSeries series;
    series.kind = kind;
    // Starting at the largest pixel and at 0 lets the first file's range replace both; the result
    // is the union, e.g. 10..500 and 20..600 give 10..600.
    series.startPixel = core::MaxPixels - 1;
    series.stopPixel = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const files::SpectrumFileV70 &block = *files[k].block;
        // Only neighbouring files' first coefficients are compared, within 0.1, so the warning can
        // show once per differing pair.
        if (k > 0 && std::abs(block.Coefficients[0] - files[k - 1].block->Coefficients[0]) > 0.1f)
            platform::ShowMessage(QStringLiteral("Warning! Different wavelength calibrations found!\r"
                                                 "The calibration of the last file selected are used!"));
        // Each file overwrites the coefficients, so the last file's calibration is used.
        series.coefs = block.Coefficients;
        series.startPixel = std::min(series.startPixel, block.StartPixel);
        series.stopPixel = std::max(series.stopPixel, block.StopPixel);
    }
    for (int p = 0; p < core::MaxPixels; ++p) {
        const auto &c = series.coefs;
        // Horner form of c0 + c1·p + c2·p² + c3·p³ + c4·p⁴, e.g. coefficients 300 and 0.5 with the
        // rest 0 give 305 at pixel 10.
        series.wavelengths[static_cast<std::size_t>(p)] = c[0] + p * (c[1] + p * (c[2] + p * (c[3] + p * double(c[4]))));
    }

    // Per-file estimate for the three vectors, checked before resizing; a bad_alloc during the
    // resize is also caught, and both end the load with nothing.
    const uint64_t bytes = files.size() * (sizeof(std::array<double, core::MaxPixels>) + sizeof(uint32_t) + sizeof(QDateTime));
    if (!platform::FitsInMemory(bytes)) {
        platform::ShowMessage(QStringLiteral("Not enough memory!"));
        return std::nullopt;
    }
    try {
        series.spectra.resize(files.size());
        series.timestamps.resize(files.size());
        series.dates.resize(files.size());
    } catch (const std::bad_alloc &) {
        platform::ShowMessage(QStringLiteral("Not enough memory!"));
        return std::nullopt;
    }

    // The values.
    const core::Global &g = core::global;
    // Read once, so every file of the load is scaled the same way.
    const bool tile = core::MainUi().checked(ui::Tile1);
    double highest = 0;
    std::array<double, core::MaxPixels> sample{}, reference{}, dark{};
    for (std::size_t k = 0; k < files.size(); ++k) {
        const files::SpectrumFileV70 &block = *files[k].block;
        series.names << QFileInfo(files[k].path).fileName();
        // Rounded and clamped into 32 bits, so a negative time stamp stores 0.
        series.timestamps[k] = static_cast<uint32_t>(kit::RoundClamped(block.ScanTimestamp, 0, UINT32_MAX));
        series.dates[k] = QFileInfo(files[k].path).lastModified();
        // Set before this file's values are computed, so irradiance uses the file's own times;
        // afterwards the series keeps the last file's.
        series.intTime = block.IntegrationTime;
        series.calIntTime = block.CalibrationTime;
        // Pixels outside the file's own range are 0.
        sample.fill(0);
        reference.fill(0);
        dark.fill(0);
        // Data holds n values per pixel from the file's start pixel: with n = 3 they are sample,
        // reference and dark; with another n only the first is read and reference and dark stay 0.
        const int n = block.ValuesPerPixel;
        for (int p = block.StartPixel; p <= block.StopPixel; ++p) {
            const auto i = static_cast<std::size_t>(p - block.StartPixel) * static_cast<std::size_t>(n);
            const auto at = static_cast<std::size_t>(p);
            sample[at] = block.Data[i];
            if (n == 3) {
                reference[at] = block.Data[i + 1];
                dark[at] = block.Data[i + 2];
            }
        }
        std::array<double, core::MaxPixels> &values = series.spectra[k];
        values.fill(0);
        // Runs over the union range, so pixels outside this file's range get zero inputs.
        for (int p = series.startPixel; p <= series.stopPixel; ++p) {
            const auto at = static_cast<std::size_t>(p);
            switch (kind) {
            case GraphKind::Scope:
                values[at] = sample[at];
                break;
            case GraphKind::Absorbance:
                values[at] = core::AbsorbancePoint(sample[at], reference[at], dark[at]);
                break;
            case GraphKind::Transmittance:
                values[at] = core::TransmittancePoint(sample[at], reference[at], dark[at]) *
                             (tile ? g.WhiteTile[0][at] : 1.0);
                break;
            case GraphKind::Irradiance: {
                // A reference nearer 0 than 0.001 gives 0 instead of a division; readGraphFile
                // ensured the integration time is above 0. E.g. sample 120, dark 20, reference 50,
                // calibration 200, integration 100 give 2 × 2 = 4.
                const double v = std::abs(reference[at]) < 0.001 ? 0.0 : (sample[at] - dark[at]) / reference[at];
                values[at] = v * series.calIntTime / series.intTime;
                highest = std::max(highest, values[at]);
                break;
            }
            }
        }
    }
    switch (kind) {
    case GraphKind::Scope: series.defaultMaxCount = g.HighResAdc ? 66000 : 17000; break;
    case GraphKind::Absorbance: series.defaultMaxCount = 5; break;
    case GraphKind::Transmittance: series.defaultMaxCount = 110; break;
    // Leaves 20% headroom over the highest irradiance, e.g. 50 gives 60; with no positive value it
    // is 0.
    case GraphKind::Irradiance: series.defaultMaxCount = 1.2 * highest; break;
    }
    return series;
}

double GraphSeriesSource::value(int file, int pixel) const
{
    // Indices outside the series or the detector give 0 rather than failing.
    if (file < 0 || file >= m_series.count() || pixel < 0 || pixel >= core::MaxPixels)
        return 0;
    return m_series.spectra[static_cast<std::size_t>(file)][static_cast<std::size_t>(pixel)];
}

int64_t GraphSeriesSource::scanAt(double measurement) const
{
    // Measurement numbers count from 1: 2.6 rounds to 3 and gives file index 2.
    return kit::Round(measurement) - 1;
}

std::optional<int64_t> GraphSeriesSource::typedScan(const QString &text) const
{
    // A text that is not a 32-bit whole number gives nothing; "5" gives file index 4.
    const std::optional<double> measurement = TypedRangeValue(text, kit::FieldRule::WholeOf<int32_t>());
    if (!measurement)
        return std::nullopt;
    return static_cast<int64_t>(*measurement) - 1;
}

QString GraphSeriesSource::rangeText(int file) const
{
    // The 1-based measurement number, right-aligned in seven columns.
    return kit::Format(QStringLiteral("%7d"), {file + 1});
}

QString GraphSeriesSource::scanText(int file) const
{
    // The time stamp divided by 100 with two decimals in eleven columns, e.g. 12345 shows 123.45;
    // an index out of range shows 0.00.
    const double ticks = file >= 0 && file < m_series.count() ? m_series.timestamps[static_cast<std::size_t>(file)] : 0;
    return kit::Format(QStringLiteral("%11.2f"), {ticks / 100});
}

} // namespace modes
