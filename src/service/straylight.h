#pragma once
// The stray-light test without its window: the long-pass filters it knows, the thresholds and
// range of a device, the filter proposed for a range, the integrals and the report.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace service {

struct StrayFilter {
    QString name;
    int32_t filterWavelength;  // nm
    int32_t integrateTo;       // nm
};
// Filters 1 .. 5 at indexes 0 .. 4.
const std::array<StrayFilter, 5> &StrayFilters();
// The filter of number 1 .. 5; nullptr for any other number.
const StrayFilter *StrayFilterNumber(int number);

struct StrayThresholds {
    float saturationTarget;
    float chartMaximum;
    float chartMinimum;
};
StrayThresholds StrayThresholdsFor(bool highResAdc);

// The stop wavelength of the evaluated range: cut at 1170 nm for detector type 9, at 1100 nm for
// every type but 4.
double StrayStopWavelength(uint8_t detectorType, double stopWavelength);

// The filter (1 .. 5) nearest the middle of the range whose integrate-to wavelength lies above
// its start, the lower number on a tie; previous when none qualifies.
int DefaultStrayFilter(double startWavelength, double stopWavelength, int previous);

// Trapezoid integral of y over w from pixel first to pixel last (nothing when last <= first).
double TrapezoidIntegral(std::span<const double> w, std::span<const double> y, int first, int last);

struct StrayLightResult {
    bool valid = false;   // false: the limit pixel or the total leaves no result
    bool negativeSpan = false;  // the span ratio is negative or not a number (warned of)
    double left = 0;
    double total = 0;
    double span = 0;
    double percent = 0;
};
// The stray light of signal y (counts, over wavelengths w, both covering every pixel of the
// device) between the start and stop pixels, left of the limit pixel: left / total x 100 x
// (w[stop] - w[limit]) / (w[limit] - w[start]). No result for a limit pixel outside the arrays
// or at the start pixel, or a total of 0.
StrayLightResult ComputeStrayLight(std::span<const double> w, std::span<const double> y, int start, int stop,
                                   int limit);

// What the report shows.
struct StrayReport {
    QString serial;
    double startWavelength = 0;
    double stopWavelength = 0;
    double integrationTime = 0;  // ms
    uint32_t averages = 0;
    int32_t filterWavelength = 0;
    int32_t integrateTo = 0;
    double strayLight = 0;       // percent
    QDate date;
};
// The RTF report with the chart's JPEG picture.
QByteArray StrayLightReportBytes(const StrayReport &report, const QByteArray &jpeg);

} // namespace service
