/*
 * Writes the merged spectrum of a multichannel file as text. Every export reads through
 * readMerged, which pads the wavelength and value arrays with a closing 0, then builds its lines
 * in an ExportTable before one commit. The two ASCII tables share addHeader and commitTable, whose
 * target follows the extension's mode. The equidistant table and the JCAMP-DX file interpolate
 * linearly inside the segment between two neighbouring merged points with valueBetween.
 */
#include "files/mergedexports.h"

#include "files/mergedfile.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "files/textexport.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <algorithm>

namespace files {

namespace {

using core::global;

// The merged points of a file, and one more entry holding 0 that ends the last segment.
struct Merged {
    TMergedHeader header;
    std::vector<float> w;
    std::vector<float> v;
    int n = 0;
    uint8_t mode = 0;      // by the extension
    bool known = false;    // one of the four extensions
};

Merged readMerged(const QString &fileName)
{
    Merged m;
    int16_t count = 0;
    ReadMergedFile(fileName, m.header, m.w, m.v, count);
    // Only as many points as both arrays hold are used.
    m.n = static_cast<int>(std::min(m.w.size(), m.v.size()));
    // The closing entry lets w[k + 1] be read for the last point, k = n - 1. Because it is 0, no x
    // of 0 or more falls in that last segment.
    m.w.resize(static_cast<std::size_t>(m.n) + 1, 0.0f);
    m.v.resize(static_cast<std::size_t>(m.n) + 1, 0.0f);
    const int mode = MultichannelExtensionMode(fileName);
    m.known = mode >= 0;
    // An unknown extension gives scope mode 0 with known false.
    m.mode = static_cast<uint8_t>(std::max(mode, 0));
    return m;
}

// The value between points k and k + 1 at x, as four-byte floats.
float valueBetween(const Merged &m, int k, double x)
{
    const auto i = static_cast<std::size_t>(k);
    const float span = m.w[i + 1] - m.w[i];
    // A segment of 0.0001 or less, including the falling one into the closing 0, gives the left
    // value instead of dividing by it.
    if (span <= 0.0001f)
        return m.v[i];
    // Points 500 and 502 holding 10 and 20 give, at x 501, the fraction 0.5 and the value 15.
    const auto f = static_cast<float>((x - m.w[i]) / span);
    return static_cast<float>(m.v[i] + (static_cast<double>(m.v[i + 1]) - m.v[i]) * f);
}

// A field of the channel table: blanks up to 11 characters, none after a longer one.
QString field(const QString &text)
{
    // A text of up to 10 characters gets at least one blank after it. A longer text is kept whole
    // and pushes the later columns right.
    return text.size() <= 10 ? text.leftJustified(11, u' ') : text;
}

QStringList channelTable(const TMergedHeader &h)
{
    const int channels = std::min<int>(h.ChannelCount, static_cast<int>(h.DeviceNames.size()));
    int longest = 0;
    for (int k = 0; k < channels; ++k)
        longest = std::max<int>(longest, h.DeviceNameLengths[static_cast<std::size_t>(k)]);
    // The name column is 20 wide, or 3 more than the longest name from 20 characters on; a
    // 25-character name gives 28.
    const int width = longest < 20 ? 20 : longest + 3;
    QStringList lines{QStringLiteral("UserfriendlyName ").leftJustified(width, u' ') +
                      QStringLiteral("Serialnr   Startwav   Stopwav    Int.time   Averages   Smoothing ")};
    for (int k = 0; k < channels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const core::MeasConfig &c = h.Configs[i];
        auto wavelength = [&](int pixel) {
            return field(kit::FixedText(static_cast<float>(BlockWavelength(h.Coefficients[i], pixel)), 1));
        };
        lines << h.DeviceNames[i].left(h.DeviceNameLengths[i]).leftJustified(width, u' ') +
                     field(UpToZero(h.SerialNumbers[i])) + wavelength(c.StartPixel) + wavelength(c.StopPixel) +
                     field(kit::FixedText(c.IntegrationTime, 2)) + field(QString::number(c.NrOfAverages)) +
                     QString::number(c.SmoothPixels);
    }
    return lines;
}

void addHeader(ExportTable &out, const Merged &m)
{
    const TMergedHeader &h = m.header;
    out.add(h.Comment);
    out.add(QStringLiteral("Merged Groupname: ") + h.Name.left(h.NameLength));
    out.add(QStringLiteral("Nr Of Channels  : ") + QString::number(h.ChannelCount));
    // The count is the merged point count, not a stored value.
    out.add(QStringLiteral("Nr Of Datapoints: ") + QString::number(m.n));
    out.add(channelTable(h));
    out.add(QStringLiteral("Data:"));
    out.add(MergedColumnHeadings(m.mode));
}

// The table's target: the extension of the mode with an "x", or none. An existing file of the
// target's name is then the source's comment file and is never written over.
void commitTable(const ExportTable &out, const Merged &m, const QString &fileName)
{
    const QString target = WithExtension(fileName, m.known ? ExportExtension(m.mode) + u'x' : QString());
    out.commit(target, fileName, kit::FindFile(MergedCommentFileName(fileName)));
}

} // namespace

void ExportAsciiMerged(uint8_t, const QString &fileName)
{
    const Merged m = readMerged(fileName);
    ExportTable out;
    if (AsciiHeaderChecked())
        addHeader(out, m);
    for (int k = 0; k < m.n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        out.add(WavelengthText(m.w[i]) + u';' + kit::FormatValue(m.v[i]));
    }
    commitTable(out, m, fileName);
}

void ExportAsciiEquidistantMerged(uint8_t, const QString &fileName)
{
    const EquidistantGrid grid =
        CheckedEquidistantGrid(global.EquiStartWavelength, global.EquiStopWavelength, global.EquiInterval);
    const Merged m = readMerged(fileName);
    ExportTable out;
    if (AsciiHeaderChecked())
        addHeader(out, m);

    const std::vector<float> &w = m.w;
    float x = grid.Start;
    // Grid points below the first merged wavelength are stepped over first, stopping once the walk
    // passes the limit.
    while (x < w[0] && !(x > grid.Limit))
        x = grid.next(x);
    bool last = false;
    for (int k = 0; k < m.n && !last; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Once x is past the limit, last ends the loop after this segment.
        last = x > grid.Limit;
        // A segment that does not hold x writes nothing; x moves on only inside the segment that
        // holds it.
        if (!(w[i] <= x && x < w[i + 1]))
            continue;
        // Every grid point inside the segment is written, interpolated, until x reaches the next
        // merged wavelength or passes the limit.
        do {
            out.add(WavelengthText(x) + u';' + kit::FormatValue(valueBetween(m, k, x)));
            x = grid.next(x);
        } while (!(x >= w[i + 1] || x > grid.Limit));
    }
    commitTable(out, m, fileName);
}

void ExportJcampMerged(uint8_t, const QString &fileName)
{
    const Merged m = readMerged(fileName);
    const int n = m.n;
    // Without a point there is no X range, so the file is refused before anything is written.
    if (n < 1)
        throw platform::EInOutError(
            QStringLiteral("%1 cannot be exported to JCAMP-DX: it holds no point").arg(fileName));
    const std::size_t lastPoint = static_cast<std::size_t>(n - 1);
    const double firstX = m.w[0];
    const double lastX = m.w[lastPoint];
    // One point has no step: it is written as the first and as the last line.
    const double step = n > 1 ? (lastX - firstX) / (n - 1) : 0.0;

    ExportTable out;
    WriteJcampHeaderMerged(out, m.mode, fileName, n, m.w[0], m.w[lastPoint]);
    out.add(JcampDataLine(m.w[0], m.v[0]));
    double x = firstX;
    int segment = 0;
    // The interior lines hold n - 2 values of x at even steps. Points at 400, 405, 420 and 430
    // give step 10 and x values of 410 (segment 1) and 420 (segment 2).
    for (int k = 1; k <= n - 2; ++k) {
        x += step;
        // The first segment from the last one found that holds x; none past the last wavelength.
        int found = -1;
        // The search starts at the last segment found, which relies on x rising.
        for (int j = segment; j < n && !(x > lastX + 0.001); ++j) {
            const auto i = static_cast<std::size_t>(j);
            if (m.w[i] <= x && x < m.w[i + 1]) {
                found = j;
                break;
            }
        }
        // An x that no segment holds writes no line, so there can be fewer data lines than n.
        if (found < 0)
            continue;
        segment = found;
        out.add(JcampDataLine(x, valueBetween(m, found, x)));
    }
    out.add(JcampDataLine(m.w[lastPoint], m.v[lastPoint]));
    out.add(JcampEndLine());
    out.commit(WithExtension(fileName, QStringLiteral(".dx")), fileName, ExportCommentFile(fileName, m.mode, true));
}

} // namespace files
