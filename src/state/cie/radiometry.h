#pragma once
// The radiometry library: radiometric, photometric, colour-of-light and LED values of a spectrum.
//
// A spectrum is two arrays of 3648 doubles: wavelengths (nm, ascending over the channel's pixels
// and 0 elsewhere) and values at those pixels (irradiance in uW/cm2/nm unless a call says
// otherwise). Only pixels with a wavelength above 0 count; between pixels the spectrum is linear.
// The arrays are only read. Every call answers a status (StatusValid = 0 when its results are
// values) and writes every result: 0 where there is none. No call allocates.
//
// Ranges [a, b] are in nm; the parts of them outside the spectrum's wavelengths add nothing.
// Times are in ms, distances in cm for the radiometric and in m for the photometric calls.
// The integer argument some calls take first is not used.
#include <cstdint>

namespace cie {

constexpr int16_t StatusValid = 0;
constexpr int16_t StatusNoRange = 1;        // a > b (or NaN), or no part of [a, b] in the spectrum
constexpr int16_t StatusNoPixels = 2;       // fewer than two pixels with a wavelength
constexpr int16_t StatusNoLight = 3;        // nothing to divide by: no light where it is needed
constexpr int16_t StatusNotFinite = 4;      // NaN or an infinity in the values or arguments
constexpr int16_t StatusNoTemperature = 5;  // no colour temperature within the Planckian locus kept
constexpr int16_t StatusNoHalfMaximum = 6;  // the peak does not fall to half on both sides in range
// LED_GetLedParamFromxy answers negative statuses.
constexpr int16_t StatusWhitePoint = -1;     // x, y at the white point: no direction
constexpr int16_t StatusOutsideLocus = -2;   // x, y beyond the locus: purity above 1
constexpr int16_t StatusNoChromaticity = -3; // x or y NaN or infinite

// The colour temperatures the correlated colour temperature is found among, in K.
constexpr double LowestColourTemperature = 1000;
constexpr double HighestColourTemperature = 100000;

// Radiometric values: the integral over [a, b] of irradiance E, or of photon flux
// P = EnergyToPhotonFlux(nm, E) in umol/s/m2/nm, times the factors each call names. A spectrum
// without light gives 0 with StatusValid: no light is a value here.
int16_t Radio_GetIrradiancePerCM2(const double *wl, const double *e, double a, double b, double &result);  // uW/cm2
int16_t Radio_GetIrradiance(const double *wl, const double *e, double a, double b, double areaCm2,
                            double &result);  // E x area: uW received
int16_t Radio_GetEnergyPerCM2(const double *wl, const double *e, double a, double b, double timeMs,
                              double &result);  // E x 0.001 t: uJ/cm2
int16_t Radio_GetReceivedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                                double timeMs, double &result);  // uJ
int16_t Radio_GetPhotonFluxPerM2(const double *wl, const double *e, double a, double b, double &result);  // umol/s/m2
int16_t Radio_GetPhotonFlux(const double *wl, const double *e, double a, double b, double areaM2,
                            double &result);  // P x area: umol/s
int16_t Radio_GetPhotonsPerM2(const double *wl, const double *e, double a, double b, double timeMs,
                              double &result);  // P x 0.001 t: umol/m2
int16_t Radio_GetPhotons(const double *wl, const double *e, double a, double b, double areaM2, double timeMs,
                         double &result);  // umol
int16_t Radio_GetRadiantIntensity(const double *wl, const double *e, double a, double b, double distanceCm,
                                  double &result);  // E x r^2: uW/sr
int16_t Radio_GetRadiantEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                               double distanceCm, double &result);  // uJ/sr
int16_t Radio_CalcEmittedPower(const double *wl, const double *e, double a, double b, double distanceCm,
                               double steradians, double &result);  // E x r^2 x solid angle: uW
int16_t Radio_CalcEmittedEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                double distanceCm, double steradians, double &result);  // uJ
// A source inside an integrating sphere: E x the port's area.
int16_t LED_GetEmittedPower(const double *wl, const double *e, double a, double b, double areaCm2,
                            double &result);  // uW
int16_t LED_GetEmittedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                             double timeMs, double &result);  // uJ

// Photometric values over the whole spectrum: the illuminance 683 lm/W x the integral of
// E V(nm), E in W/m2/nm, in lux; and from it
int16_t Photo_GetLux(const double *wl, const double *e, int unused, double &lux);
int16_t Photo_GetReceivedLumen(const double *wl, const double *e, int unused, double areaM2,
                               double &lumen);  // lux x area
int16_t LED_GetIlluminance(const double *wl, const double *e, int unused, double areaM2,
                           double &lumen);  // the flux of a source inside the sphere: lux x area
int16_t Photo_CalcIlluminance(const double *wl, const double *e, int unused, double distanceM, double steradians,
                              double &lumen);  // a point source's flux: lux x d^2 x solid angle
int16_t Photo_GetLuminousIntensity(const double *wl, const double *e, int unused, double distanceM,
                                   double &candela);  // lux x d^2

// The colour of the light with the observer of the byte (0: 1931 2-degree, else 1964
// 10-degree): X, Y, Z on the photometric scale (Y in lux with the 2-degree observer), x, y, z,
// u, v of the CIE 1960 diagram and the correlated colour temperature (K) of CIE 15: the
// temperature whose point on that observer's Planckian locus lies nearest in (u, v).
// No light gives zeros and StatusNoLight; a temperature outside the locus kept gives ct 0 and
// StatusNoTemperature with the other results.
int16_t Color_GetColorOfLightParam(const double *wl, const double *e, int unused, uint8_t observer, double &x,
                                   double &y, double &z, double &X, double &Y, double &Z, double &u, double &v,
                                   double &ct);

// The general colour rendering index Ra of CIE 13.3 (always with the 2-degree observer: the
// observer byte is not used): the spectrum in 5 nm bands from 380 to 780 nm, the Planckian
// reference below 5000 K and CIE daylight from 5000 K up at its correlated colour temperature,
// the von Kries adaptation and the 1964 U*V*W* differences of the test colour samples.
// work[0..13] receive the special indices R1..R14 (0 when there is no index); Ra is the mean of
// R1..R8.
int16_t Color_GetColorRenderingIndex(const double *wl, const double *e, int unused, uint8_t observer, double *work,
                                     double &ra);

// Dominant and complementary wavelength (nm) and excitation purity of x, y against the
// equal-energy point (1/3, 1/3) on the observer's spectral locus (LocusFirstWavelength ..
// LocusLastWavelength, closed by the line of purples). A direction that meets the line of
// purples has no wavelength of its own: there dw is minus the complementary wavelength, and cdw
// minus the dominant one. A negative status at the white point or outside the locus.
int16_t LED_GetLedParamFromxy(double x, double y, uint8_t observer, double &dw, double &cdw, double &purity);

// The highest line among the pixels in [a, b], values in any unit. Between pixels the values
// follow a cubic through them, taken at n steps per pixel interval (n below 1 counts as 1) and
// linear between the steps. The peak is the highest of the steps beside the highest pixel; where
// the values fall to half of it on either side gives the FWHM (their distance) and the centre
// (their midpoint); the centroid is the value-weighted mean wavelength of the pixels. Each
// intensity is the value at its wavelength. A half maximum missing on a side gives FWHM and
// centre 0 with StatusNoHalfMaximum, the other results kept.
int16_t LED_GetLedPeak(const double *wl, const double *values, double a, double b, int16_t n, double &peakNm,
                       double &peakValue, double &fwhm, double &centreNm, double &centreValue, double &centroidNm,
                       double &centroidValue);

} // namespace cie
