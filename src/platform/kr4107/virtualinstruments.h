#pragma once
// Virtual instruments behind the KR4107 driver library: tests (and a hand run with
// "kr4107-virtual.ini") declare devices here and then reach them only through the QVX_ calls.
// Everything is deterministic: scans are paced by the tick clock and their noise is seeded by
// the serial number and the scan's sequence number.
//
// Tests call Reset() first; with no instruments the library behaves like a machine without
// devices. Instruments are named by their serial number.
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace platform::virt {

struct InstrumentDeclaration {
    QString serial;  // 1..9 characters of A-Z, a-z, 0-9, '_' and '-'
    QString name;    // user-friendly name kept in the EEPROM (64 characters at most)
    uint8_t detectorType = DetectorSonyILX554;
    uint16_t pixels = 2048;  // 1..4096
    // The instrument's true wavelength polynomial (nm = c0 + c1 p + ... + c4 p^4); the EEPROM
    // starts with it, and the lamp lines fall where it puts them whatever the EEPROM holds later.
    std::array<double, 5> coefficients{195.0, 0.45, -1.0e-5, 0.0, 0.0};
    int comPort = 0;       // 0 USB, 1..99 reached through that COM port
    char syncRole = '0';   // sync role character of the protected block
    bool highResAdc = true;  // accepts QVX_UseHighResAdc(true)
    bool shutterOnOutput3 = false;  // a TTL shutter on digital output 3 (0 = closed: dark scans)
    double lightLevel = 1.0;        // scales the lamp; 0 = dark
    uint32_t triggerEvery = 0;      // ms between pulses on the external trigger input; 0: none
    QString fpgaVersion = QStringLiteral("005.000.000.000");
    QString firmwareVersion = QStringLiteral("001.020.000.000");
    QString libraryVersion = QStringLiteral("1.9.0.0");
    // Empty: what the program writes into the EEPROM and protected block lasts while the
    // instrument exists. Otherwise the instrument keeps both in "<serial>.eeprom" in this folder,
    // as a real device keeps them in its memory: read back when it is added, written at each
    // QVX_SetParameter and QVX_SetSecure.
    QString memoryFolder{};

    bool operator==(const InstrumentDeclaration &) const = default;
};

// The TCD1304 variant of the defaults: 3648 pixels.
InstrumentDeclaration Tcd1304Instrument(const QString &serial, const QString &name);

// EEPROM image with sensible defaults: the instrument's name, detector, pixels and polynomial; a
// neutral non-linearity polynomial; thermistor polynomials giving 25 °C at 2.5 V; stand-alone
// measurement of all pixels, 10 ms, 1 average, saturation detection on.
DeviceConfig MakeDeviceConfig(const InstrumentDeclaration &instrument);
SecureBlock MakeSecureBlock(const InstrumentDeclaration &instrument);

// False (nothing changed) for an invalid instrument (a name over 64 characters or a version text
// over 16 among the rest) or a serial already present. An instrument added
// unplugged appears with Plug().
bool AddInstrument(const InstrumentDeclaration &instrument, bool plugged = true);
bool RemoveInstrument(const QString &serial);
QStringList Instruments();
// COM port numbers (ascending, each once) through which plugged-in instruments are reached, so
// that the port list offers them.
std::vector<int> ComPorts();
// Removes every instrument, ends the driver session, clears faults, call log, registration and
// the skipped sections told, and restores the access code setting to its default.
void Reset();

// Plugging posts WM_DEVICECHANGE to the registered window; an unplugged device stops, leaves
// the device list and answers QVX_ERR_DEVICE_GONE on its old handle.
bool Plug(const QString &serial);
bool Unplug(const QString &serial);
// An unplugged instrument becomes the one now declared under its serial number (another detector,
// say), as a device put in its place: its memory starts from the declaration, or from its memory
// file when that is of this detector, and its light from the lamp; the log of the scans announced
// under the serial number (FinishedScans, ScansTaken, Stops) goes on. False (nothing changed) for
// an invalid declaration, an unknown serial or one plugged in.
bool Redeclare(const InstrumentDeclaration &instrument);

// The device's stored images (writes through QVX_SetParameter / QVX_SetSecure land here, and in
// its memory file when it keeps one); tests may change them. Null for an unknown serial.
DeviceConfig *Eeprom(const QString &serial);
SecureBlock *Secure(const QString &serial);

// Inputs the device reports.
void SetDigitalInput(const QString &serial, uint8_t input, uint8_t value);
void SetAnalogInput(const QString &serial, uint8_t input, float volts);
void SetLightLevel(const QString &serial, double level);
// The light the instrument sees in place of its lamp: counts per millisecond of integration, on
// the 14-bit scale, at a wavelength in nm (where the instrument's true polynomial puts each
// pixel); a negative or non-finite value counts as no light. The light level still scales it,
// and dark, noise, averaging and saturation stay. An empty function brings the lamp back. A scan
// already under way keeps the light it started with. False for an unknown serial.
using LightSpectrum = std::function<double(double nm)>;
bool SetLight(const QString &serial, const LightSpectrum &light);

// Outputs as last set (0 before any call).
struct PwmSetting {
    uint32_t hertz = 0;
    uint8_t duty = 0;
    friend bool operator==(const PwmSetting &, const PwmSetting &) = default;
};
uint8_t DigitalOutput(const QString &serial, uint8_t output);
float AnalogOutput(const QString &serial, uint8_t output);
PwmSetting PwmOutput(const QString &serial, uint8_t output);
bool SyncMaster(const QString &serial);
bool PrescanMode(const QString &serial);
bool HighResAdcOn(const QString &serial);

// Session state.
int32_t Handle(const QString &serial);  // 0 while not activated
enum class MeasureState { Idle, WaitingForTrigger, Scanning };
MeasureState State(const QString &serial);
// The configuration prepared last (null when none or unknown).
const MeasConfig *PreparedConfig(const QString &serial);
// Scans finished since the instrument was added.
uint64_t ScansTaken(const QString &serial);
// A scan the instrument finished and announced: its place among them, its time stamp as
// QVX_GetScopeData gives it, the settings it was measured with, the places of the prepare call
// that gave them and of the QVX_Measure call that armed it among the driver's calls (CallsMade;
// prepared 0: the stand-alone settings), whether the high-resolution ADC was on, and how often
// the instrument had been stopped by then.
struct FinishedScan {
    uint64_t number = 0;     // from 0, since the instrument was added
    uint32_t timestamp = 0;  // 10 µs ticks
    float integrationTime = 0;
    uint32_t averages = 0;
    uint64_t prepared = 0;
    uint64_t armed = 0;
    bool highResAdc = false;
    uint64_t stops = 0;
};
// The last 100,000 scans announced, oldest first (none for an unknown serial).
const std::deque<FinishedScan> &FinishedScans(const QString &serial);
// Times its measurement was stopped: QVX_StopMeasure, deactivation, unplugging.
uint64_t Stops(const QString &serial);
HWND RegisteredWindow();

// A pulse on the external trigger input; true when it started a scan.
bool FireTrigger(const QString &serial);

// On the real clock, holds the calling thread (as a busy program holds its window thread) until
// the instrument's own clock has run `ms` milliseconds past the start of its scans under way
// (the first scan of its measurement, or of a trigger), as the instruments' thread tells. False
// (no wait) on a driven clock or for an unknown serial.
bool HoldUntil(const QString &serial, double ms);

// Fault injection. A matching call answers `code` without doing anything (QVX_Activate answers
// QVX_NO_HANDLE); it is still logged. With `vanish` its device is pulled out at that call as
// well (the call answers QVX_ERR_DEVICE_GONE, and so does every later call of that device).
constexpr int Always = -1;
struct Fault {
    QString call{};                 // e.g. "QVX_GetParameter"
    int32_t code = QVX_ERR_COMMUNICATION;
    int times = 1;                  // Always: every matching call
    QString serial{};               // empty: any device (and the calls without one)
    int skip = 0;                   // matching calls let through first
    bool vanish = false;
};
void InjectFault(const Fault &fault);
// The call at `position` of all the driver's calls since Reset() (counted from 0) fails as a
// Fault does.
struct CallFault {
    uint64_t position = 0;
    int32_t code = QVX_ERR_COMMUNICATION;
    bool vanish = false;
};
void InjectCallFault(const CallFault &fault);
uint64_t CallsMade();  // the driver's calls since Reset()
void ClearFaults();
// The list answers this many entries more than it holds (and writes only the real ones).
void ReportExtraListEntries(int extra);
// The next scan of the device ends its measurement with WM_SCANREADY WParam = code.
void FailNextScan(const QString &serial, int32_t code);

// Every QVX_ call in order, e.g. "QVX_Measure(101,1)"; the access code never appears.
QStringList CallLog();
void ClearCallLog();

// Declares the instruments of an INI file (see kr4107-virtual.ini), each with a TTL shutter on
// digital output 3 and its memory file in the INI file's folder; serials already present are
// left as they are. Answers the number added. A section that declares nothing is named in a
// warning, with the key of its value that is not usable (once, until the file no longer skips
// it). A file, or an instrument's memory file, that the system does not let be read is told with
// the reason (the file once until it reads again) and left as it is: the file declares nothing,
// the instrument starts from its section and its memory file is not written. QVX_Init reads
// "kr4107-virtual.ini" of the current directory through this.
int LoadIni(const QString &path);
// Brings the instruments declared by the file in line with it: an instrument whose section is
// gone is unplugged, one whose section is there (again) is plugged in, each posting
// WM_DEVICECHANGE as a real device does; skipped sections and refusals are told as by LoadIni, and
// a file refused changes nothing. Instruments not declared by a file are left alone.
// Answers the number plugged in or out.
int SyncIni(const QString &path);
// Watches the file (QVX_Init starts it for "kr4107-virtual.ini" of the current directory):
// 200 ms after a change, SyncIni. Reset() ends the watch.
void WatchIni(const QString &path);

} // namespace platform::virt
