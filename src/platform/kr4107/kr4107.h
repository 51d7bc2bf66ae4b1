#pragma once
// The KR4107 spectrometer driver library. Every device call of the program goes through these
// functions; the devices behind them are the virtual instruments (virtualinstruments.h), which
// honour the same contract a physical device would.
//
// Results are 32-bit integers: 0 or a count is success, a negative value is one of the error
// codes below. QVX_Activate answers a handle; QVX_NO_HANDLE (1000) means none, and every call
// with 1000 or an unknown handle answers QVX_ERR_INVALID_HANDLE.
//
// Messages posted by the library (platform::PostMessage):
// - WM_SCANREADY to the window given to QVX_Measure, LParam the device handle:
//   WParam 0 for each finished scan, WParam m > 0 once a store-to-RAM block of m scans is ready
//   (MeasConfig.StoreToRam = m; read them with m calls of QVX_GetScopeData, oldest first),
//   WParam < 0 (an error code) when a measurement failed; that measurement has then ended.
// - WM_DEVICECHANGE to the window given to QVX_Register when a device is plugged in
//   (WParam DBT_DEVICEARRIVAL) or pulled out (WParam DBT_DEVICEREMOVECOMPLETE). LParam holds
//   the device type itself, always DBT_DEVTYP_DEVICEINTERFACE (5): a posted message cannot
//   carry a pointer to a header that outlives it. The registration lasts until the next
//   QVX_Register or the window's destruction, across QVX_Done and QVX_Init.
//
// Timing: a scan ends integration time x averages after it starts (at least 1 ms) on the tick
// clock, so tests drive it with a platform::DrivenClock. Time stamps count 10 µs ticks of the
// tick clock. Trigger modes follow the prepared MeasConfig:
// - software (TriggerMode 0): QVX_Measure(n) runs n scans back to back; -1 until stopped;
// - external input (TriggerMode 1, TriggerSource 0): the device waits for a trigger; with an
//   edge trigger one trigger runs the remaining scans of the measure call back to back, with a
//   level trigger (or n = -1) each trigger gives one scan;
// - sync input (TriggerMode 1, TriggerSource 1): a waiting slave takes one scan each time the
//   sync master (QVX_SetSyncMode 1) starts a scan.
// A device takes the configuration prepared last when QVX_Measure is called; an activated
// device starts with the stand-alone configuration of its EEPROM as the prepared one.
#include "platform/winmsg.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct DeviceConfig;
struct DeviceIdentity;
struct MeasConfig;
struct SecureBlock;

constexpr int32_t QVX_NO_HANDLE = 1000;

constexpr int32_t QVX_OK = 0;
constexpr int32_t QVX_ERR_INVALID_PARAMETER = -1;
constexpr int32_t QVX_ERR_NOT_INITIALIZED = -2;
constexpr int32_t QVX_ERR_DEVICE_GONE = -3;       // the device was pulled out
constexpr int32_t QVX_ERR_INVALID_HANDLE = -4;
constexpr int32_t QVX_ERR_BUSY = -5;              // a measurement is still under way
constexpr int32_t QVX_ERR_NOT_PREPARED = -6;
constexpr int32_t QVX_ERR_ACCESS_DENIED = -7;     // wrong access code of the protected block
constexpr int32_t QVX_ERR_NO_DATA = -8;           // no scan to read
constexpr int32_t QVX_ERR_SIZE = -9;              // buffer too small; `needed` tells the size
constexpr int32_t QVX_ERR_PIXEL_RANGE = -10;
constexpr int32_t QVX_ERR_INTEGRATION_TIME = -11;
constexpr int32_t QVX_ERR_NOT_SUPPORTED = -12;
constexpr int32_t QVX_ERR_COMMUNICATION = -13;
constexpr int32_t QVX_ERR_STORE_FAILED = -14;     // the device could not keep the record

// DeviceIdentity.Status as the list reports it.
constexpr uint8_t QVX_STATUS_AVAILABLE = 1;
constexpr uint8_t QVX_STATUS_ACTIVATED = 2;

// Analog inputs the program reads.
constexpr uint8_t QVX_AIN_DETECTOR_THERMISTOR = 0;
constexpr uint8_t QVX_AIN_BATTERY = 5;
constexpr uint8_t QVX_AIN_BOARD_THERMISTOR = 6;

// Version texts of QVX_GetVersionInfo: 16 characters, zero-terminated when shorter.
using VersionText = char[16];

// The access code of the protected block. A setting of the driver layer with a built-in
// default that the devices expect; it is never shown or logged.
std::string_view Kr4107AccessCode();
void SetKr4107AccessCode(std::string_view code);

// port: 0 USB, 1..99 a COM port. Answers the number of devices found (0 without any).
int32_t QVX_Init(int16_t port);
int32_t QVX_Done();
int32_t QVX_Register(HWND window);
int32_t QVX_GetNrOfDevices();
// size in bytes (75 per entry); answers the number of entries, or QVX_ERR_SIZE with `needed`.
int32_t QVX_GetList(uint32_t size, uint32_t &needed, DeviceIdentity *list);
// Answers the handle, or QVX_NO_HANDLE; sets identity.Status on success.
int32_t QVX_Activate(DeviceIdentity &identity);
int32_t QVX_Deactivate(int32_t handle);

// Size-query protocol: a size below the record's answers QVX_ERR_SIZE and the needed size;
// a sufficient size copies the record and answers 0.
int32_t QVX_GetParameter(int32_t handle, uint32_t size, uint32_t &needed, DeviceConfig *config);
int32_t QVX_SetParameter(int32_t handle, const DeviceConfig &config);
int32_t QVX_GetSecure(int32_t handle, uint32_t size, std::string_view accessCode, uint32_t &needed,
                      SecureBlock *block);
int32_t QVX_SetSecure(int32_t handle, std::string_view accessCode, const SecureBlock &block);

int32_t QVX_PrepareMeasure(int32_t handle, const MeasConfig &config);
// count: 1..32767 scans, -1 until QVX_StopMeasure; anything else QVX_ERR_INVALID_PARAMETER.
int32_t QVX_Measure(int32_t handle, HWND window, int16_t count);
int32_t QVX_StopMeasure(int32_t handle);
// Fills counts[0 .. StopPixel - StartPixel] with the pixels StartPixel..StopPixel of the
// configuration the scan was taken with; capacity is the number of doubles in counts.
int32_t QVX_GetScopeData(int32_t handle, uint32_t &timestamp, double *counts, std::size_t capacity);
// One flag per pixel of the scan last read (or finished), in the same order; all 0 while the
// scan's SaturationDetection was off.
int32_t QVX_GetSaturatedPixels(int32_t handle, uint8_t *flags, std::size_t capacity);

int32_t QVX_GetAnalogIn(int32_t handle, uint8_t input, float &volts);   // inputs 0..7
int32_t QVX_GetDigIn(int32_t handle, uint8_t input, uint8_t &value);    // inputs 0..2
int32_t QVX_SetDigOut(int32_t handle, uint8_t output, uint8_t value);   // outputs 0..9, 0/1
int32_t QVX_SetAnalogOut(int32_t handle, uint8_t output, float volts);  // outputs 0..1
int32_t QVX_SetPwmOut(int32_t handle, uint8_t output, uint32_t hertz, uint8_t dutyPercent); // 0..5
int32_t QVX_SetSyncMode(int32_t handle, uint8_t master);  // 1 = sync master, 0 = not
int32_t QVX_SetPrescanMode(int32_t handle, bool prescan); // TCD1304 detectors only
// Answers >= 0 when the device accepted the switch; 16-bit counts are 4 times the 14-bit ones.
int32_t QVX_UseHighResAdc(int32_t handle, bool enable);
int32_t QVX_GetVersionInfo(int32_t handle, VersionText &fpga, VersionText &firmware,
                           VersionText &library);

} // namespace platform
