#pragma once
// A series of saved spectrum files of one spectrometer, as the 3D display of saved graphs loads
// and shows it: one value per file and detector pixel by the file kind (counts, absorbance,
// transmittance or irradiance), with the files' time stamps, dates and wavelengths.
#include "modes/seriesview.h"
#include "state/global.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace modes {

// The open dialog's filter index.
enum class GraphKind { Scope = 1, Absorbance = 2, Transmittance = 3, Irradiance = 4 };

extern const QString kGraphFileFilter;

struct GraphSeries {
    GraphKind kind = GraphKind::Scope;
    std::vector<std::array<double, core::MaxPixels>> spectra;  // [file][detector pixel]
    std::vector<uint32_t> timestamps;                          // 10 us ticks
    std::vector<QDateTime> dates;
    std::vector<double> wavelengths = std::vector<double>(core::MaxPixels);
    QStringList names;  // the file loaded as each measurement, without folder
    int startPixel = 0, stopPixel = 0;
    float intTime = 0, calIntTime = 0;
    std::array<float, 5> coefs{};
    double defaultMaxCount = 17000;
    int count() const { return static_cast<int>(spectra.size()); }
};

// The series on display (empty until a load completes).
extern GraphSeries SavedGraphs;

// Sorted as the window's sort order asks: 0 by name (case-sensitive, ordinal), 1 by file age
// (oldest first); an exchange sort, so names of equal keys may change places.
void SortFileList(QStringList &paths, int order);

// Reads the files as one series of the kind: asks which spectrometer when they come from several,
// warns of differing wavelength calibrations, leaves out files of another format. Nothing when
// the load ends early (a file that no longer exists, too little memory); an answer outside the
// list of serial numbers throws std::out_of_range, a file that cannot be read
// platform::EInOutError.
std::optional<GraphSeries> LoadGraphSeries(const QStringList &sortedPaths, GraphKind kind);

// The series as the view sees it: measurement numbers from 1 as the second coordinate.
class GraphSeriesSource : public SeriesSource {
public:
    explicit GraphSeriesSource(const GraphSeries &series) : m_series(series) {}
    int count() const override { return m_series.count(); }
    double value(int file, int pixel) const override;
    std::span<const double> wavelengths() const override { return m_series.wavelengths; }
    int lastTablePixel() const override { return m_series.stopPixel; }
    double coordinate(int file) const override { return file + 1; }
    int64_t scanAt(double measurement) const override;
    std::optional<int64_t> typedScan(const QString &text) const override;
    QString rangeText(int file) const override;
    QString scanText(int file) const override;
    QString coordinateTitle() const override { return QStringLiteral("Measurement #"); }

private:
    const GraphSeries &m_series;
};

} // namespace modes
