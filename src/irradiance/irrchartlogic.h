#pragma once
// The irradiance chart without widgets: the ten radiometric lines and "radio.ini", the unit list
// of the irradiance graph, the line titles, the display colour of a wavelength and the per-scan
// evaluation of the chart channel (irradiance, the graph's values, the lines' integrals).
#include "state/kit/typedvalue.h"
#include "state/radioquantity.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace irradiance {

constexpr int RadioLineCount = 10;

// What a typed wavelength of a radiometric line's or the peak's range may be (nm).
kit::FieldRule RadioRangeRule();
// What a typed distance (m) or solid angle (sr) of the point source may be.
kit::FieldRule PointSourceRule();

// One radiometric result line.
struct radioparamrecord {
    int16_t quantity = core::RadioNone;
    QString name;
    QString unit;
    double From = 0;  // nm
    double To = 0;    // nm
};

// What the chart window keeps for the whole run: the lines, the graph's unit and the point
// source's geometry.
struct IrrChartState {
    std::array<radioparamrecord, RadioLineCount> RadioParams{};
    int16_t IrrChartUnit = 0;
    double EmitDistance = 1.0;                        // m
    double EmitSteradians = 4 * std::numbers::pi;     // sr
};
extern IrrChartState irrChart;

// The contents of "radio.ini" besides the lines' names and units.
struct RadioFile {
    std::array<int16_t, RadioLineCount> quantity{};
    std::array<double, RadioLineCount> from{}, to{};
    double peakFrom = 0, peakTo = 0;
    double distance = 0, steradians = 0;
    int16_t unit = 0;
    bool operator==(const RadioFile &) const = default;
};

// A new file for a channel whose pixels span wStart..wStop nm.
RadioFile DefaultRadioFile(double wStart, double wStop);
// Reads the file; a value past the end reads 0; a malformed number, one its field cannot hold or
// a real that is not finite throws platform::EInOutError.
RadioFile ReadRadioIni(const QString &path);
// Writes the file whole (35 lines); throws platform::EInOutError.
void WriteRadioIni(const QString &path, const RadioFile &file);

// The set-up's list of units for the irradiance graph, in order.
QStringList ChartUnitItems(bool radioShown, const core::RadioSetup &setup);
// The unit a list text selects: the code of the text, or current for a text that is no unit.
int16_t ChartUnitFromText(const QString &text, bool sphere, int16_t current);

// The line editor's list: "None" and the items the set-up offers.
QStringList LineEditorItems(const core::RadioSetup &setup);

// How line (0..9) shows: its title, and with details its range and unit (the value follows with
// the next scan). A line whose quantity the set-up does not offer is reset to None first.
struct RadioLineLabel {
    QString title;
    bool details = false;
    QString range;
    QString unit;
};
RadioLineLabel RelabelRadioLine(int line, radioparamrecord &record, const core::RadioSetup &setup);

// Approximate display colour of a wavelength (nm).
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};
Rgb WavelengthToRGB(double wavelength);

// A graph unit (code 0..13) as a factor on irradiance, or with photons on the photon flux
// (EnergyToPhotonFlux), for a fibre of the diameter in µm, the integration time in ms and a point
// source at the distance in m seen under the solid angle in sr. Codes 12 and 13 take the sample
// port's area of the sphere. Another code is not known (factor 1).
struct GraphUnitScale {
    double factor = 1;
    bool photons = false;
    bool known = true;
};
GraphUnitScale GraphUnitScaleOf(int16_t unit, double diameterUm, double timeMs, double distanceM, double steradians);

// The per-scan evaluation of the chart channel. Its working arrays live as long as it does and
// are cleared for every scan: a scan allocates nothing.
class IrradianceEvaluation {
public:
    IrradianceEvaluation();

    struct Request {
        uint8_t ch = 0;
        int16_t unit = 0;         // IrrChartUnit
        double distance = 1;      // m
        double steradians = 1;    // sr
        bool graph = false;       // the irradiance graph is shown: V is filled
        bool lines = false;       // the radiometric lines are shown: their values are computed
    };
    void run(const Request &request, const std::array<radioparamrecord, RadioLineCount> &lines);

    std::vector<double> WL, E, V;                  // by pixel, 0 outside the channel's pixels
    std::array<double, RadioLineCount> values{};   // each line's result (0 for a None line)
    int first = 0, last = -1;                      // the channel's pixels
    double areaM2 = 0;                             // the fibre's entrance area

    // The colour of the light of E with the observer byte; the dominant wavelength too when asked
    // and x, y are above 0.01 (else dw, cdw, purity 0 and s -1). A rendering index the library
    // cannot give is 0.
    struct Colour {
        double x = 0, y = 0, z = 0, X = 0, Y = 0, Z = 0, u = 0, v = 0, ct = 0, cri = 0;
        double dw = 0, cdw = 0, purity = 0;
        int16_t s = -1;  // the dominant-wavelength status: negative, no valid result
    };
    Colour colour(uint8_t observer, bool dominant) const;

    // The highest peak among values over [a, b] nm with n steps per pixel.
    struct Peak {
        double peakNm = 0, peakValue = 0, fwhm = 0, centreNm = 0, centreValue = 0, centroidNm = 0,
               centroidValue = 0;
    };
    Peak peak(const std::vector<double> &values, double a, double b, int16_t n) const;

    // The value of one line, the library call its quantity names over [a, b].
    double lineValue(int16_t quantity, double a, double b, double timeMs, double areaCm2, double areaM2,
                     double distanceCm, double steradians) const;
};

// The far end of the dominant-wavelength line from the white point through (x, y): the locus at
// dw, or for a negative dw the line of purples; none for a dw past the locus's rows.
std::optional<QPointF> DominantLineEnd(uint8_t observer, double x, double y, double dw);
// The sample's patch colour: black for a colour towards the purples.
QColor SampleColour(double x, double y, double dw, double purity);
// Steps per pixel of the peak call over pixels p1..p2.
int16_t PeakSteps(int p1, int p2);

// The first free numbered file next to the results file: its folder, its name without the last
// four characters in upper case, n = 1, 2, ... with at least four digits, then extension
// (".IRR" or ".JPG").
QString NextNumberedFileName(const QString &resultsFile, const QString &extension);

// The unit's label format for a graph whose maximum is M: exponent labels at or below 0.001 and
// from 1000000.
QString ChartWattsLabelFormat(double maximum);

} // namespace irradiance
