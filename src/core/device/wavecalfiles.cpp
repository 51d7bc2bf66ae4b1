#include "core/device/wavecalfiles.h"

#include "core/device/devicechange.h"
#include "core/device/devicelist.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

namespace core {

namespace {

// Written ahead of the coefficients by every save and skipped by every read.
constexpr double kFileHead[4] = {0.538174, -5.48e-05, 0.37536, -3.88e-05};


// The polynomial of the device configuration, its floats widened.
std::array<double, 5> factoryCoefficients(int ch)
{
    std::array<double, 5> coefs{};
    for (int i = 0; i < 5; ++i)
        coefs[i] = global.DeviceConfigs[ch].WavelengthFit[i];
    return coefs;
}

bool factoryCoefficientsRise(int ch)
{
    return FirstPixelNotRising(factoryCoefficients(ch), global.DeviceConfigs[ch].NrPixels) < 0;
}

void tellFactoryCoefficientsUnusable(int ch)
{
    platform::ShowMessage(QStringLiteral("The wavelength calibration stored in device %1 does not give wavelengths "
                                         "rising from pixel to pixel.")
                              .arg(FixedText(global.DeviceIdentities[ch].SerialNumber)));
}

// The device's own polynomial; one whose wavelengths do not rise is told, and the channel works
// with a plain one (as a simulated channel) until it is calibrated anew.
void takeFactoryCoefficients(int ch)
{
    if (!factoryCoefficientsRise(ch)) {
        tellFactoryCoefficientsUnusable(ch);
        global.WavelengthCoefs[ch] = {100.0, 0.5, 0.0, 0.0, 0.0};
        return;
    }
    global.WavelengthCoefs[ch] = factoryCoefficients(ch);
}

// The device's own polynomial as the channel's file; the plain one is never written.
void saveFactoryCoefficients(int ch)
{
    if (global.SimulationMode || !factoryCoefficientsRise(ch))
        return;
    // A file that cannot be written is reported; the polynomial in use stays.
    try {
        SaveWavelengthCalibration(static_cast<uint8_t>(ch));
    } catch (const platform::EInOutError &e) {
        platform::ShowMessage(e.message());
    }
}

void switchAllTo14Bit()
{
    for (int ch = 0; ch < global.NrOfChannels; ++ch) {
        global.HighResAdcActive[ch] = false;
        if (global.DeviceHandles[ch] != NoDevice)
            platform::QVX_UseHighResAdc(global.DeviceHandles[ch], false);
    }
    global.HighResAdc = false;
    global.MaxCounts = 16384;
}

// "<serial>.cfg"; empty when the serial cannot name a file.
QString calibrationFileName(int ch)
{
    const QString serial = FixedText(global.DeviceIdentities[ch].SerialNumber);
    return kit::IsSafeFileNamePart(serial) ? serial + QStringLiteral(".cfg") : QString();
}

// The channel's polynomial from its file. Without one, or with a damaged one (kept aside and
// reported as the other settings files are), the device's own polynomial, written as the file;
// with one the system does not let be read, the device's own for the run, the file left as it is.
void loadCalibrationFile(int ch)
{
    const QString name = calibrationFileName(ch);
    if (name.isEmpty()) {
        if (!global.SimulationMode)
            takeFactoryCoefficients(ch);
        return;
    }
    LoadSettingsFile(
        name,
        [ch](const QString &path) {
            const std::array<double, 5> coefs = ReadWavelengthCoefficients(path);
            CheckWavelengthsRise(path, coefs, global.DeviceConfigs[ch].NrPixels);
            return [ch, coefs] { global.WavelengthCoefs[ch] = coefs; };
        },
        [ch] {
            if (!global.SimulationMode)
                takeFactoryCoefficients(ch);
        },
        [ch] { saveFactoryCoefficients(ch); }, DamagedSettings::Replace);
}

} // namespace

std::array<double, 5> ReadWavelengthCoefficients(const QString &path)
{
    kit::BinaryReader reader(path);
    for (int i = 0; i < 4; ++i)
        reader.readDouble();
    std::array<double, 5> coefs{};
    // The spectrum files keep the coefficients as 4-byte floats.
    for (double &c : coefs)
        c = reader.readSingleRangeDouble();
    return coefs;
}

void CheckWavelengthsRise(const QString &path, const std::array<double, 5> &coefs, int pixels)
{
    const int pixel = FirstPixelNotRising(coefs, pixels);
    if (pixel >= 0)
        throw platform::EInOutError(QStringLiteral("Invalid numeric input in \"%1\": the wavelength of pixel %2 "
                                                   "does not rise above the one before")
                                        .arg(path)
                                        .arg(pixel),
                                    platform::IoInvalidNumericInput);
}

QString WavelengthCalibrationFile(int ch)
{
    const QString name = calibrationFileName(ch);
    return name.isEmpty() ? QString() : global.ProgramDir + name;
}

void LoadWavelengthCalibrations(TWelcomeF *splash)
{
    Global &g = global;
    if (g.ReenumerateDevices)
        UpdateList(0, splash);
    const bool keep14Bit = MainUi().checked(ui::Use16bitADCin14bitmode1);
    g.ReenumerateDevices = false;

    bool refused = false;
    int accepted = 0;
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        loadCalibrationFile(ch);
        // Only devices that were activated take part in the ADC decision.
        if (g.DeviceHandles[ch] == NoDevice)
            continue;
        const int32_t r = platform::QVX_UseHighResAdc(g.DeviceHandles[ch], true);
        g.HighResAdcActive[ch] = r >= 0;
        refused = refused || r < 0;
        accepted += r >= 0 ? 1 : 0;
    }

    // Without any device that took the 16-bit mode (simulation, nothing activated) counts stay
    // 14-bit.
    if (refused || accepted == 0) {
        switchAllTo14Bit();
        MainUi().setVisible(ui::Use16bitADCin14bitmode1, false);
        return;
    }
    g.HighResAdc = true;
    g.MaxCounts = 65536;
    MainUi().setVisible(ui::Use16bitADCin14bitmode1, true);
    MainUi().setChecked(ui::Use16bitADCin14bitmode1, false);
    if (keep14Bit) {
        switchAllTo14Bit();
        MainUi().setChecked(ui::Use16bitADCin14bitmode1, true);
    }
}

void TakeOwnWavelengthPolynomial(int ch)
{
    if (global.SimulationMode)
        return;
    const QString file = WavelengthCalibrationFile(ch);
    const QString found = file.isEmpty() ? QString() : kit::FindFile(file);
    bool keptAside = true;
    if (!found.isEmpty()) {
        try {
            KeepDamagedSettingsFile(found);
        } catch (const platform::EInOutError &e) {
            TellAfterDeviceChange(e.message());
            keptAside = false;
        }
    }
    takeFactoryCoefficients(ch);
    if (keptAside)
        saveFactoryCoefficients(ch);
}

void RestoreOriginalCalibration(uint8_t ch)
{
    if (!factoryCoefficientsRise(ch)) {
        tellFactoryCoefficientsUnusable(ch);
        return;
    }
    global.WavelengthCoefs[ch] = factoryCoefficients(ch);
    SaveWavelengthCalibration(ch);
}

void SaveWavelengthCalibration(uint8_t ch, uint8_t)
{
    if (global.DeviceHandles[ch] == NoDevice)
        return;
    const QString file = WavelengthCalibrationFile(ch);
    if (file.isEmpty())
        return;
    CheckWavelengthsRise(file, global.WavelengthCoefs[ch], global.DeviceConfigs[ch].NrPixels);
    kit::BinaryWriter writer;
    for (double v : kFileHead)
        writer.writeDouble(v);
    for (double c : global.WavelengthCoefs[ch])
        writer.writeDouble(c);
    writer.commit(file);
}

} // namespace core
