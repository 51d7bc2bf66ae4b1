#pragma once
// The shared state of the program: channel and device tables, spectra, display geometry and run
// flags. Plain data read and written directly by every module (one thread, no locks).
#include "core/records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace core {

constexpr int MaxChannels = 8;
constexpr int MaxPixels = 3648;          // pixels of the largest detector
constexpr int SavedGraphSlots = 12;
constexpr int SavedGraphLength = MaxChannels * MaxPixels;
constexpr int NoDevice = 1000;           // the driver's "no handle"

template <typename T>
using PerChannel = std::array<T, MaxChannels>;

// One spectrum per channel, each MaxPixels long.
template <typename T>
using ChannelSpectra = std::vector<std::vector<T>>;

enum MeasurementMode : uint8_t { ModeScope = 0, ModeAbsorbance = 1, ModeTransmittance = 2, ModeIrradiance = 3 };

struct Global {
    Global();

    // Channel and device tables
    int16_t NrOfChannels = 0;
    PerChannel<int16_t> ChannelActive{};
    PerChannel<int32_t> DeviceHandles{};
    PerChannel<QString> ChannelNames;
    PerChannel<QString> ChannelLabels;
    PerChannel<DeviceIdentity> DeviceIdentities{};
    PerChannel<SecureBlock> SecureBlocks{};
    PerChannel<DeviceConfig> DeviceConfigs{};
    PerChannel<MeasConfig> MeasConfigs{};
    // False until the channel's configuration has been read from its device (or restored from
    // its backup): nothing unread is ever written back to a device or a backup.
    PerChannel<bool> DeviceConfigRead{};
    std::array<std::array<double, 5>, MaxChannels> WavelengthCoefs{};
    PerChannel<uint8_t> SyncRoles{};
    bool SyncMode = false;
    uint8_t SyncMaster = 0;
    bool HighResAdc = false;
    PerChannel<bool> HighResAdcActive{};
    int32_t MaxCounts = 16384;
    PerChannel<uint32_t> PwmFrequency{};
    PerChannel<uint8_t> PwmDuty{};
    PerChannel<float> DarkTemperature{};
    PerChannel<float> BoardTemperature{};

    // Run state
    bool SimulationMode = false;
    bool Measuring = false;
    bool ProgramClosing = false;
    bool DeviceListChanged = false;
    bool ReenumerateDevices = false;
    bool IgnoreToAllClick = false;
    int16_t ComPortNumber = 0;
    int32_t NrOfPixels = 0;
    uint8_t MeasMode = ModeScope;
    QString SerialText;
    PerChannel<bool> DarkSaved{};
    PerChannel<bool> ReferenceSaved{};
    bool TimeSeriesRunning = false;
    bool TimeSeriesIdle = false;
    int32_t CurrentAverages = 0;

    // Spectra, allocated by AllocateSpectrumArrays
    ChannelSpectra<double> ScopeData;
    ChannelSpectra<double> DisplayData;
    ChannelSpectra<double> DarkData;
    ChannelSpectra<double> ReferenceData;
    ChannelSpectra<double> WavelengthData;
    ChannelSpectra<uint32_t> SaturatedPixels;
    ChannelSpectra<double> FosReferenceData;
    ChannelSpectra<double> FosDarkData;
    ChannelSpectra<double> FosSwitchReference;
    ChannelSpectra<double> FosSampleData;
    ChannelSpectra<double> FosReferenceFactor;
    ChannelSpectra<double> SavedGraphData;      // SavedGraphSlots x SavedGraphLength
    ChannelSpectra<double> IrrSavedGraphData;   // 2 x MaxPixels
    std::vector<double> SpectrumBuffer;

    // Display geometry
    PerChannel<int16_t> DisplayStartPixel{};
    PerChannel<int16_t> DisplayStopPixel{};
    PerChannel<int16_t> SkipPixelsLeft{};
    PerChannel<int16_t> SkipPixelsRight{};
    float MinWavelength = 0;
    float MaxWavelength = 0;
    float CursorWavelength = 0;
    float SavedBottomAxisMin = 0;
    float SavedBottomAxisMax = 0;
    PerChannel<int16_t> StatusBarTops{};

    // Non-linearity correction in use
    PerChannel<bool> NonLinearityValid{};
    bool NonLinearityCorrectionOn = false;
    std::array<std::array<double, 8>, MaxChannels> NonLinCoefs{};
    PerChannel<int32_t> NonLinLowCounts{};
    PerChannel<int32_t> NonLinHighCounts{};

    // Directories and names
    QString ProgramDir;   // settings directory, with a trailing '/'
    QString DataDir;
    QString ExperimentName;
    QString LastOpenDir;
    QString ChemDir;
};

extern Global global;

// Sets the lengths of the spectrum arrays for NrOfChannels channels, keeping the values within
// the new bounds; new entries are zero.
void AllocateSpectrumArrays();

} // namespace core
