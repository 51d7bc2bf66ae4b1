#pragma once
// The records exchanged with the KR4107 driver library. Their byte layout is the device's EEPROM
// image and the backup file format: packed, little-endian, fixed offsets.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>

namespace platform {

inline namespace records_enums {

enum DetectorType : uint8_t {
    DetectorHam8378 = 1,
    DetectorHam8378b = 2,
    DetectorSonyILX554 = 3,
    DetectorHam92xx = 4,
    DetectorTCD1304 = 5,
    DetectorTSL1301 = 6,
    DetectorTSL1401 = 7,
    DetectorHamS8378 = 8,
    DetectorHamS9840 = 9,
    DetectorSonyILX511 = 10,
};

enum TriggerMode : uint8_t { TriggerSoftware = 0, TriggerHardware = 1 };
enum TriggerSource : uint8_t { SourceExternal = 0, SourceSync = 1 };
enum TriggerSourceType : uint8_t { SourceEdge = 0, SourceLevel = 1 };
enum SaturationMode : uint8_t { SaturationOff = 0, SaturationDetect = 1, SaturationCorrect = 2 };
enum SyncRole : uint8_t {
    RoleSlave = 0,
    RoleMaster = 1,
    RoleFixedSlave = 2,
    RoleFixedMaster = 3,
    RoleUnknown = 'c',
};

} // namespace records_enums

// Scan time (ms) of a detector type: the shortest a scan takes whatever the integration time;
// 0 for an unknown type.
constexpr float DetectorScanTime(int detectorType)
{
    constexpr float kScanTimes[10] = {0.6f, 2.2f, 2.0f, 1.1f, 3.71f, 0.14f, 0.17f, 1.2f, 2.17f, 2.0f};
    return detectorType >= 1 && detectorType <= 10 ? kScanTimes[detectorType - 1] : 0.0f;
}

// Packed by attribute, so that the compiler warns of any pointer taken to a misaligned member
// (-Waddress-of-packed-member): copy such members into aligned locals instead.
struct __attribute__((packed)) MeasConfig {
    uint16_t StartPixel;
    uint16_t StopPixel;
    float IntegrationTime;
    uint32_t IntegrationDelay;
    uint32_t NrOfAverages;
    uint8_t DynamicDark;
    uint8_t ForgetPercentage;
    uint16_t SmoothPixels;
    uint8_t SmoothModel;
    uint8_t SaturationDetection;
    uint8_t TriggerMode;
    uint8_t TriggerSource;
    uint8_t TriggerSourceType;
    uint16_t StrobeControl;
    uint32_t LaserDelay;
    uint32_t LaserWidth;
    float LaserWavelength;
    uint16_t StoreToRam;
};

struct __attribute__((packed)) DeviceConfig {
    uint16_t Len;
    uint16_t ConfigVersion;
    char FriendlyName[64];
    uint8_t DetectorType;
    uint16_t NrPixels;
    float WavelengthFit[5];
    uint8_t NonLinEnable;
    double NonLinFit[8];
    double NonLinLow;
    double NonLinHigh;
    float Gain[2];
    float AnalogSetting;
    float Offset[2];
    float ExtOffset;
    uint16_t DefectivePixels[30];
    uint16_t IrrCalSmoothPixels;
    uint8_t IrrCalSmoothModel;
    float IrrCalIntTime;
    float IrrCalFactors[4096];
    uint8_t CalibrationType;
    uint32_t CalFiberDiameter;
    uint16_t ReflCalSmoothPixels;
    uint8_t ReflCalSmoothModel;
    float ReflCalIntTime;
    float ReflCalFactors[4096];
    float SpectrumCorrection[4096];
    uint8_t StandAloneFlag;
    MeasConfig StandAloneMeas;
    uint8_t Reserved1[14];
    float TempSensorFit[3][5];
    uint8_t TecEnable;
    float TecSetpoint;
    float TecDacFit[2];
    uint8_t Reserved2[13928];
};

struct __attribute__((packed)) DeviceIdentity {
    char SerialNumber[10];
    char UserFriendlyName[64];
    uint8_t Status;
};

struct __attribute__((packed)) SecureBlock {
    uint8_t Reserved0[4];
    char SerialNumber[9];
    uint8_t Reserved1[80];
    char SyncRole;
    uint8_t Reserved2[1950];
};


static_assert(std::endian::native == std::endian::little, "records are little-endian images");
static_assert(sizeof(MeasConfig) == 41);
static_assert(sizeof(DeviceConfig) == 63484);
static_assert(sizeof(DeviceIdentity) == 75);
static_assert(sizeof(SecureBlock) == 2044);

static_assert(offsetof(MeasConfig, IntegrationTime) == 4);
static_assert(offsetof(MeasConfig, NrOfAverages) == 12);
static_assert(offsetof(MeasConfig, SmoothPixels) == 18);
static_assert(offsetof(MeasConfig, StrobeControl) == 25);
static_assert(offsetof(MeasConfig, LaserDelay) == 27);
static_assert(offsetof(MeasConfig, LaserWavelength) == 35);
static_assert(offsetof(MeasConfig, StoreToRam) == 39);

static_assert(offsetof(DeviceConfig, FriendlyName) == 4);
static_assert(offsetof(DeviceConfig, DetectorType) == 68);
static_assert(offsetof(DeviceConfig, NrPixels) == 69);
static_assert(offsetof(DeviceConfig, WavelengthFit) == 71);
static_assert(offsetof(DeviceConfig, NonLinEnable) == 91);
static_assert(offsetof(DeviceConfig, NonLinFit) == 92);
static_assert(offsetof(DeviceConfig, NonLinLow) == 156);
static_assert(offsetof(DeviceConfig, NonLinHigh) == 164);
static_assert(offsetof(DeviceConfig, Gain) == 172);
static_assert(offsetof(DeviceConfig, AnalogSetting) == 180);
static_assert(offsetof(DeviceConfig, Offset) == 184);
static_assert(offsetof(DeviceConfig, ExtOffset) == 192);
static_assert(offsetof(DeviceConfig, DefectivePixels) == 196);
static_assert(offsetof(DeviceConfig, IrrCalSmoothPixels) == 256);
static_assert(offsetof(DeviceConfig, IrrCalSmoothModel) == 258);
static_assert(offsetof(DeviceConfig, IrrCalIntTime) == 259);
static_assert(offsetof(DeviceConfig, IrrCalFactors) == 263);
static_assert(offsetof(DeviceConfig, CalibrationType) == 16647);
static_assert(offsetof(DeviceConfig, CalFiberDiameter) == 16648);
static_assert(offsetof(DeviceConfig, ReflCalSmoothPixels) == 16652);
static_assert(offsetof(DeviceConfig, ReflCalSmoothModel) == 16654);
static_assert(offsetof(DeviceConfig, ReflCalIntTime) == 16655);
static_assert(offsetof(DeviceConfig, ReflCalFactors) == 16659);
static_assert(offsetof(DeviceConfig, SpectrumCorrection) == 33043);
static_assert(offsetof(DeviceConfig, StandAloneFlag) == 49427);
static_assert(offsetof(DeviceConfig, StandAloneMeas) == 49428);
static_assert(offsetof(DeviceConfig, Reserved1) == 49469);
static_assert(offsetof(DeviceConfig, TempSensorFit) == 49483);
static_assert(offsetof(DeviceConfig, TecEnable) == 49543);
static_assert(offsetof(DeviceConfig, TecSetpoint) == 49544);
static_assert(offsetof(DeviceConfig, TecDacFit) == 49548);
static_assert(offsetof(DeviceConfig, Reserved2) == 49556);

static_assert(offsetof(DeviceIdentity, UserFriendlyName) == 10);
static_assert(offsetof(DeviceIdentity, Status) == 74);
static_assert(offsetof(SecureBlock, SerialNumber) == 4);
static_assert(offsetof(SecureBlock, SyncRole) == 93);

// Byte images of the records as the driver exchanges them (little-endian on every host this
// program runs on; the static_asserts above pin every offset).
template <typename Record>
QByteArray RecordBytes(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof(Record));
}

// Fills record from exactly sizeof(Record) bytes; false (record unchanged) on any other size.
template <typename Record>
bool RecordFromBytes(const QByteArray &bytes, Record &record)
{
    if (bytes.size() != static_cast<qsizetype>(sizeof(Record)))
        return false;
    std::memcpy(&record, bytes.constData(), sizeof(Record));
    return true;
}

// Fixed-width text fields: at most n characters, up to the first zero byte, in the ANSI code
// page (Windows-1252).
QString FixedText(const char *field, std::size_t n);
// Writes text into a fixed-width field: zero-padded, no terminator when it fills the field.
void SetFixedText(char *field, std::size_t n, const QString &text);

template <std::size_t N>
QString FixedText(const char (&field)[N])
{
    return FixedText(field, N);
}
template <std::size_t N>
void SetFixedText(char (&field)[N], const QString &text)
{
    SetFixedText(field, N, text);
}

} // namespace platform
