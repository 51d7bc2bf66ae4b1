#pragma once
// The irradiance functions of an irradiance time series: the value of a function for the
// channel's current scan (its irradiance row through the radiometry library), its texts in the
// window and the output file, and the axes of its chart.
#include <QString>
#include <cstdint>

namespace history {

class THisdrawForm;

// The value of irradiance function f by its parameter code: colour of light 0..12, radiometric
// 20..31 (integrated over the integration range, or a peak value of the peak range), photometric
// 40..43; -1 for any other code. FunctionSaturated[f] is set when a pixel of the code's range is
// saturated. Works on three rows kept between calls: allocates nothing.
void ComputeIrradianceValue(int f, double &value);

// While one lives, the values of channel ch's functions share one irradiance row and one colour
// of light per observer: a scan of an irradiance run works them out once for all its functions.
class IrradianceScanRows {
public:
    explicit IrradianceScanRows(uint8_t ch);
    ~IrradianceScanRows();
    IrradianceScanRows(const IrradianceScanRows &) = delete;
    IrradianceScanRows &operator=(const IrradianceScanRows &) = delete;
};

// The text after the five blanks of an irradiance function's description, and its line in the
// output file's header.
QString DescribeIrradianceFunction(int f);
QString IrradianceFileDescription(int f);

// Axes and titles of charts 1 .. ActiveFunctionCount for an irradiance run.
void SetupIrrCharts(THisdrawForm &w);

} // namespace history
