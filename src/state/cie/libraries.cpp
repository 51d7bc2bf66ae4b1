/*
 * Routes each method of ColourLibrary and RadiometryLibrary to the free function that computes it,
 * and keeps one pointer per library that Colour() and Radiometry() dereference. The pointers start
 * at default instances defined here, so callers get a working object without any setup.
 * SetColourLibrary and SetRadiometryLibrary swap a pointer; passing nullptr brings back the
 * default. The value they return is nullptr while the default was active, so passing it back
 * restores the earlier state. Objects installed this way stay owned by the caller, and this file
 * never deletes them.
 */
#include "state/cie/libraries.h"

namespace cie
{

namespace
{

// The default instances have static storage in the unnamed namespace, so other files reach them
// only through Colour() and Radiometry(). They live for the whole program, so pointers to them
// never dangle.
ColourLibrary realColour;
RadiometryLibrary realRadiometry;
// Invariant: neither pointer is ever null. Both start at the defaults, and the setters replace
// nullptr with the default.
ColourLibrary *currentColour = &realColour;
RadiometryLibrary *currentRadiometry = &realRadiometry;

} // namespace

// The default uses the 2-degree observer. The status is passed through unchanged: 0 when computed,
// 1 for an illuminant index of 7 or more, which leaves all eight outputs 0.
int16_t ColourLibrary::GetAllParam(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b,
                                   float &h, float &C, float &X, float &Y, float &Z)
{
    return Huvetra_GetAllParam(transmittance, illuminant, L, a, b, h, C, X, Y, Z);
}

// This is the same computation as GetAllParam, but with the 10-degree observer's weights.
int16_t ColourLibrary::GetAll_10(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                                 float &C, float &X, float &Y, float &Z)
{
    return Huvetra_GetAll_10(transmittance, illuminant, L, a, b, h, C, X, Y, Z);
}

// Each radiometry method forwards its arguments unchanged and in the same order, and returns the
// function's status. A derived class that overrides one method replaces only that one call.
int16_t RadiometryLibrary::GetIrradiancePerCM2(const double *wl, const double *e, double a, double b, double &result)
{
    return Radio_GetIrradiancePerCM2(wl, e, a, b, result);
}

int16_t RadiometryLibrary::GetIrradiance(const double *wl, const double *e, double a, double b, double areaCm2,
                                         double &result)
{
    return Radio_GetIrradiance(wl, e, a, b, areaCm2, result);
}

int16_t RadiometryLibrary::GetEnergyPerCM2(const double *wl, const double *e, double a, double b, double timeMs,
                                           double &result)
{
    return Radio_GetEnergyPerCM2(wl, e, a, b, timeMs, result);
}

int16_t RadiometryLibrary::GetReceivedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                                             double timeMs, double &result)
{
    return Radio_GetReceivedEnergy(wl, e, a, b, areaCm2, timeMs, result);
}

int16_t RadiometryLibrary::GetPhotonFluxPerM2(const double *wl, const double *e, double a, double b, double &result)
{
    return Radio_GetPhotonFluxPerM2(wl, e, a, b, result);
}

int16_t RadiometryLibrary::GetPhotonFlux(const double *wl, const double *e, double a, double b, double areaM2,
                                         double &result)
{
    return Radio_GetPhotonFlux(wl, e, a, b, areaM2, result);
}

int16_t RadiometryLibrary::GetPhotonsPerM2(const double *wl, const double *e, double a, double b, double timeMs,
                                           double &result)
{
    return Radio_GetPhotonsPerM2(wl, e, a, b, timeMs, result);
}

int16_t RadiometryLibrary::GetPhotons(const double *wl, const double *e, double a, double b, double areaM2,
                                      double timeMs, double &result)
{
    return Radio_GetPhotons(wl, e, a, b, areaM2, timeMs, result);
}

int16_t RadiometryLibrary::GetRadiantIntensity(const double *wl, const double *e, double a, double b, double distanceCm,
                                               double &result)
{
    return Radio_GetRadiantIntensity(wl, e, a, b, distanceCm, result);
}

int16_t RadiometryLibrary::GetRadiantEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                            double distanceCm, double &result)
{
    return Radio_GetRadiantEnergy(wl, e, a, b, timeMs, distanceCm, result);
}

int16_t RadiometryLibrary::CalcEmittedPower(const double *wl, const double *e, double a, double b, double distanceCm,
                                            double steradians, double &result)
{
    return Radio_CalcEmittedPower(wl, e, a, b, distanceCm, steradians, result);
}

int16_t RadiometryLibrary::CalcEmittedEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                             double distanceCm, double steradians, double &result)
{
    return Radio_CalcEmittedEnergy(wl, e, a, b, timeMs, distanceCm, steradians, result);
}

// The method names differ from the functions they call here. LedEmittedPower goes to
// LED_GetEmittedPower, which gives E times areaCm2.
int16_t RadiometryLibrary::LedEmittedPower(const double *wl, const double *e, double a, double b, double areaCm2,
                                           double &result)
{
    return LED_GetEmittedPower(wl, e, a, b, areaCm2, result);
}

int16_t RadiometryLibrary::LedEmittedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                                            double timeMs, double &result)
{
    return LED_GetEmittedEnergy(wl, e, a, b, areaCm2, timeMs, result);
}

// The int is handed on as it is. The function it reaches ignores it.
int16_t RadiometryLibrary::GetLux(const double *wl, const double *e, int unused, double &lux)
{
    return Photo_GetLux(wl, e, unused, lux);
}

int16_t RadiometryLibrary::GetReceivedLumen(const double *wl, const double *e, int unused, double areaM2, double &lumen)
{
    return Photo_GetReceivedLumen(wl, e, unused, areaM2, lumen);
}

// This gives lux times areaM2, so the result is a flux in lumens, not an illuminance.
int16_t RadiometryLibrary::LedIlluminance(const double *wl, const double *e, int unused, double areaM2, double &lumen)
{
    return LED_GetIlluminance(wl, e, unused, areaM2, lumen);
}

int16_t RadiometryLibrary::CalcIlluminance(const double *wl, const double *e, int unused, double distanceM,
                                           double steradians, double &lumen)
{
    return Photo_CalcIlluminance(wl, e, unused, distanceM, steradians, lumen);
}

int16_t RadiometryLibrary::GetLuminousIntensity(const double *wl, const double *e, int unused, double distanceM,
                                                double &candela)
{
    return Photo_GetLuminousIntensity(wl, e, unused, distanceM, candela);
}

int16_t RadiometryLibrary::ColorOfLight(const double *wl, const double *e, int unused, uint8_t observer, double &x,
                                        double &y, double &z, double &X, double &Y, double &Z, double &u, double &v,
                                        double &ct)
{
    return Color_GetColorOfLightParam(wl, e, unused, observer, x, y, z, X, Y, Z, u, v, ct);
}

// The work array must have room for 14 doubles, because R1..R14 are written into it.
int16_t RadiometryLibrary::ColorRenderingIndex(const double *wl, const double *e, int unused, uint8_t observer,
                                               double *work, double &ra)
{
    return Color_GetColorRenderingIndex(wl, e, unused, observer, work, ra);
}

// This is the one call whose error statuses are negative, so a check for status != 0 catches them
// but a check for status > 0 does not.
int16_t RadiometryLibrary::LedParamFromxy(double x, double y, uint8_t observer, double &dw, double &cdw, double &purity)
{
    return LED_GetLedParamFromxy(x, y, observer, dw, cdw, purity);
}

int16_t RadiometryLibrary::LedPeak(const double *wl, const double *values, double a, double b, int16_t n,
                                   double &peakNm, double &peakValue, double &fwhm, double &centreNm,
                                   double &centreValue, double &centroidNm, double &centroidValue)
{
    return LED_GetLedPeak(wl, values, a, b, n, peakNm, peakValue, fwhm, centreNm, centreValue, centroidNm,
                          centroidValue);
}

// A reference kept across a later SetColourLibrary call still points to the old object. Callers
// that call Colour() each time follow the swap.
ColourLibrary &Colour()
{
    return *currentColour;
}

RadiometryLibrary &Radiometry()
{
    return *currentRadiometry;
}

// Example: with the default active, SetColourLibrary(&fake) returns nullptr. A later
// SetColourLibrary(nullptr) returns &fake and restores the default.
ColourLibrary *SetColourLibrary(ColourLibrary *library)
{
    // The previous pointer must be read before currentColour is overwritten. Mapping the default
    // to nullptr means the default's address never leaves this file.
    ColourLibrary *previous = currentColour == &realColour ? nullptr : currentColour;
    currentColour = library ? library : &realColour;
    return previous;
}

// This works the same way as SetColourLibrary: nullptr restores the default, and the answer is
// nullptr when the default was active before.
RadiometryLibrary *SetRadiometryLibrary(RadiometryLibrary *library)
{
    RadiometryLibrary *previous = currentRadiometry == &realRadiometry ? nullptr : currentRadiometry;
    currentRadiometry = library ? library : &realRadiometry;
    return previous;
}

} // namespace cie
