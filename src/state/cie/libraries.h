/*
 * Declares one class per library, with virtual methods matching the free functions of
 * objectcolour.h and radiometry.h, though some are renamed (Led…, Calc…). It also declares the
 * accessors that hand out the current object and the setters that replace it. A replacement
 * derives from one of these classes and overrides only the calls it needs. The other calls keep
 * their default bodies, which compute the real values.
 */
#pragma once
// The colour and radiometry libraries as one interface each, for the callers that tests watch:
// the calls go to the current library object, which is the real one unless a test installs its
// own (a recording fake). Each method's default is the library call of the same name.
#include "state/cie/objectcolour.h"
#include "state/cie/radiometry.h"

#include <cstdint>

namespace cie {

// Neither method is pure, so the class can be instantiated as it is, and that is how the default
// instance exists.
class ColourLibrary {
public:
    // The virtual destructor lets a derived replacement be destroyed through a base pointer.
    virtual ~ColourLibrary() = default;
    // The transmittance array must hold 81 percent values, 380 to 780 nm in 5 nm steps. The eight
    // results arrive as floats in the order L, a, b, h, C, X, Y, Z.
    virtual int16_t GetAllParam(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                                float &C, float &X, float &Y, float &Z);
    virtual int16_t GetAll_10(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                              float &C, float &X, float &Y, float &Z);
};

// Each wl and e array is read as 3648 doubles. Every status is an int16_t with the values defined
// in radiometry.h.
class RadiometryLibrary {
public:
    virtual ~RadiometryLibrary() = default;
    virtual int16_t GetIrradiancePerCM2(const double *wl, const double *e, double a, double b, double &result);
    virtual int16_t GetIrradiance(const double *wl, const double *e, double a, double b, double areaCm2, double &result);
    virtual int16_t GetEnergyPerCM2(const double *wl, const double *e, double a, double b, double timeMs, double &result);
    virtual int16_t GetReceivedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                                      double timeMs, double &result);
    virtual int16_t GetPhotonFluxPerM2(const double *wl, const double *e, double a, double b, double &result);
    virtual int16_t GetPhotonFlux(const double *wl, const double *e, double a, double b, double areaM2, double &result);
    virtual int16_t GetPhotonsPerM2(const double *wl, const double *e, double a, double b, double timeMs, double &result);
    virtual int16_t GetPhotons(const double *wl, const double *e, double a, double b, double areaM2, double timeMs,
                               double &result);
    virtual int16_t GetRadiantIntensity(const double *wl, const double *e, double a, double b, double distanceCm,
                                        double &result);
    virtual int16_t GetRadiantEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                     double distanceCm, double &result);
    virtual int16_t CalcEmittedPower(const double *wl, const double *e, double a, double b, double distanceCm,
                                     double steradians, double &result);
    virtual int16_t CalcEmittedEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                      double distanceCm, double steradians, double &result);
    virtual int16_t LedEmittedPower(const double *wl, const double *e, double a, double b, double areaCm2,
                                    double &result);
    virtual int16_t LedEmittedEnergy(const double *wl, const double *e, double a, double b, double areaCm2,
                                     double timeMs, double &result);
    // The int parameter that some of these methods take is forwarded but never read.
    virtual int16_t GetLux(const double *wl, const double *e, int unused, double &lux);
    virtual int16_t GetReceivedLumen(const double *wl, const double *e, int unused, double areaM2, double &lumen);
    virtual int16_t LedIlluminance(const double *wl, const double *e, int unused, double areaM2, double &lumen);
    virtual int16_t CalcIlluminance(const double *wl, const double *e, int unused, double distanceM,
                                    double steradians, double &lumen);
    virtual int16_t GetLuminousIntensity(const double *wl, const double *e, int unused, double distanceM,
                                         double &candela);
    virtual int16_t ColorOfLight(const double *wl, const double *e, int unused, uint8_t observer, double &x, double &y,
                                 double &z, double &X, double &Y, double &Z, double &u, double &v, double &ct);
    // The work array needs at least 14 doubles.
    virtual int16_t ColorRenderingIndex(const double *wl, const double *e, int unused, uint8_t observer, double *work,
                                        double &ra);
    virtual int16_t LedParamFromxy(double x, double y, uint8_t observer, double &dw, double &cdw, double &purity);
    // An n below 1 is treated as 1 by the default body's function.
    virtual int16_t LedPeak(const double *wl, const double *values, double a, double b, int16_t n, double &peakNm,
                            double &peakValue, double &fwhm, double &centreNm, double &centreValue,
                            double &centroidNm, double &centroidValue);
};

// Both return references that are never null, because a setter given nullptr installs the default
// instead.
ColourLibrary &Colour();
RadiometryLibrary &Radiometry();
// Installs a library (nullptr: the real one again) and answers the one installed before.
ColourLibrary *SetColourLibrary(ColourLibrary *library);
// An installed object must outlive its installation, since only a pointer to it is kept and it is
// never deleted here.
RadiometryLibrary *SetRadiometryLibrary(RadiometryLibrary *library);

} // namespace cie
