#pragma once
// The calibration certificate: an RTF document beside the settings listing the points, the new
// coefficients, the standard deviation and the correlation of a stored wavelength calibration.
#include "state/wavelength.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>

namespace service {

// The correlation between the standard wavelengths y and the wavelengths the stored polynomial
// of channel gives at the pixels x (first n points); 0 when either does not vary.
long double CalibrationCorrelation(uint8_t channel, int n, const core::WavelengthCoefTable &coefs,
                                   const std::array<long double, 60> &x, const std::array<long double, 60> &y);

// The used row with the smallest pixel not above 100000 (the later row on equal pixels); false
// when none is left (row unchanged).
bool NextCertificateRow(const std::array<bool, 60> &used, const std::array<float, 60> &pixels, int &row);

struct CertificateData {
    std::array<long double, 5> coefs{};  // as the final fit returned them
    double rangeEnd = 0;                 // nm at the stop pixel by the new polynomial
    long double deviation = 0;
    long double correlation = 0;
    uint8_t channel = 0;
    QString serial;       // the device's serial, up to its first NUL
    QString channelName;
    QDate date;
};

// The document; each used row whose standard is a number gives a line, in pixel order, and
// every used row taken is cleared. standards: the central cells' texts.
QByteArray CertificateBytes(const CertificateData &data, const core::WavelengthCoefTable &stored,
                            std::array<bool, 60> &used, const std::array<float, 60> &pixels,
                            const std::array<QString, 60> &standards);

// ProgramDir + serial + "_" + label + ".rtf"; empty when serial and label cannot name a file.
QString CertificateFileName(const QString &programDir, const QString &serial, const QString &label);

} // namespace service
