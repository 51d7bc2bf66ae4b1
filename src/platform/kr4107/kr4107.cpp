/*
 * Answers the QVX_ device calls from a simulated instrument park kept in the VirtualBackend
 * singleton. Each call first logs its name and arguments, then applies an injected fault if one is
 * set, and only then checks its parameters and changes the Instrument it resolved. Handle-based
 * calls share deviceCall. Calls without a device use plainCall. QVX_Measure refuses until
 * QVX_PrepareMeasure has stored a configuration. QVX_GetScopeData consumes stored-to-RAM scans
 * into current, which QVX_GetSaturatedPixels then reads. Buffer-filling calls report the needed
 * size before checking the caller's size.
 */
#include "platform/kr4107/kr4107.h"

#include "platform/kr4107/kr4107records.h"
#include "platform/kr4107/virtualbackend.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

namespace platform {

using virt::Instrument;
using virt::VirtualBackend;

namespace {

// Every call shares this one instance, including its log, its faults and its instruments.
VirtualBackend &backend()
{
    return VirtualBackend::instance();
}

using LogArgument = VirtualBackend::LogArgument;

void setArgument(LogArgument &a, const QString &text)
{
    a.kind = LogArgument::Text;
    a.text = text;
}
void setArgument(LogArgument &a, double value)
{
    a.kind = LogArgument::Real;
    a.real = value;
}
// Any integral argument, signed or unsigned, is logged as int64_t. Callers convert bool to int and
// float to double themselves.
template <typename Int>
    requires std::is_integral_v<Int>
void setArgument(LogArgument &a, Int value)
{
    a.kind = LogArgument::Integer;
    a.integer = static_cast<int64_t>(value);
}

// The fold expression runs left to right, so arguments are stored in call order after entry.count,
// which grows by one for each. The static_assert keeps the count within the entry's fixed array.
template <typename... Args>
void logCall(const char *name, const Args &...args)
{
    static_assert(sizeof...(Args) <= VirtualBackend::MaxLogArguments);
    VirtualBackend::LogEntry &entry = backend().logEntry(name);
    ((setArgument(entry.arguments[static_cast<std::size_t>(entry.count++)], args)), ...);
}

// A call on a device handle: logged, the handle resolved, an injected fault applied.
struct DeviceCall {
    Instrument *inst = nullptr;
    // Filled by resolve, or by an injected fault when the handle resolved. When it is non-zero,
    // callers return it without touching inst.
    int32_t refusal = QVX_OK;  // non-zero: the call answers this and does nothing
};

// The call is logged before the handle is resolved, so calls with unknown handles and refused
// calls appear in the log too. A fault is looked up only for a handle that resolved.
template <typename... Args>
DeviceCall deviceCall(const char *name, int32_t handle, const Args &...args)
{
    logCall(name, handle, args...);
    DeviceCall call;
    call.refusal = backend().resolve(handle, call.inst);
    if (call.refusal == QVX_OK)
        if (const auto code = backend().fault(name, call.inst))
            call.refusal = *code;
    return call;
}

// A call without a device: logged, an injected fault applied.
template <typename... Args>
std::optional<int32_t> plainCall(const char *name, const Args &...args)
{
    logCall(name, args...);
    return backend().fault(name, nullptr);
}

int32_t listedCount()
{
    return static_cast<int32_t>(backend().listed().size());
}

void setVersionText(VersionText &field, const QString &text)
{
    SetFixedText(field, text);
}

} // namespace

// The access code is held by the backend, so it is shared across all devices.
std::string_view Kr4107AccessCode()
{
    return backend().accessCode;
}

void SetKr4107AccessCode(std::string_view code)
{
    // Copied into a std::string, so the caller's buffer need not outlive the call.
    backend().accessCode = std::string(code);
}

// On success this returns the number of listed devices, not QVX_OK. The ini file is loaded only
// when it exists as a file, but the watch is set either way.
int32_t QVX_Init(int16_t port)
{
    if (const auto code = plainCall("QVX_Init", port))
        return *code;
    if (port < 0 || port > 99)
        return QVX_ERR_INVALID_PARAMETER;
    const QString iniFile = QStringLiteral("kr4107-virtual.ini");
    if (QFileInfo(iniFile).isFile())
        virt::LoadIni(iniFile);
    virt::WatchIni(iniFile);
    backend().init(port);
    return listedCount();
}

int32_t QVX_Done()
{
    if (const auto code = plainCall("QVX_Done"))
        return *code;
    backend().done();
    return QVX_OK;
}

int32_t QVX_Register(HWND window)
{
    if (const auto code = plainCall("QVX_Register"))
        return *code;
    backend().registered = window;
    return QVX_OK;
}

int32_t QVX_GetNrOfDevices()
{
    if (const auto code = plainCall("QVX_GetNrOfDevices"))
        return *code;
    return listedCount();
}

// needed is set before the size check, so a caller can ask with size 0 and retry with the answer.
// For example, 3 devices need 3*sizeof(DeviceIdentity). A null list is refused only when there are
// devices to write. The return adds extraListEntries, so it can exceed the entries written.
int32_t QVX_GetList(uint32_t size, uint32_t &needed, DeviceIdentity *list)
{
    if (const auto code = plainCall("QVX_GetList", size))
        return *code;
    const auto devices = backend().listed();
    needed = static_cast<uint32_t>(devices.size() * sizeof(DeviceIdentity));
    if (size < needed)
        return QVX_ERR_SIZE;
    if (!devices.empty() && !list)
        return QVX_ERR_INVALID_PARAMETER;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        DeviceIdentity &entry = list[i];
        // Zeroed first so the bytes the texts do not fill are zero.
        std::memset(&entry, 0, sizeof entry);
        SetFixedText(entry.SerialNumber, devices[i]->instrument.serial);
        std::memcpy(entry.UserFriendlyName, devices[i]->eeprom->FriendlyName,
                    sizeof entry.UserFriendlyName);
        entry.Status = devices[i]->handle ? QVX_STATUS_ACTIVATED : QVX_STATUS_AVAILABLE;
    }
    return static_cast<int32_t>(devices.size()) + backend().extraListEntries;
}

// Devices are found by serial, not through deviceCall. With duplicate serials the last one listed
// wins. A fault gives QVX_NO_HANDLE rather than the fault's own code.
int32_t QVX_Activate(DeviceIdentity &identity)
{
    const QString serial = FixedText(identity.SerialNumber);
    logCall("QVX_Activate", serial);
    Instrument *inst = nullptr;
    for (Instrument *candidate : backend().listed())
        if (candidate->instrument.serial == serial)
            inst = candidate;
    if (!inst || backend().fault("QVX_Activate", inst))
        return QVX_NO_HANDLE;
    const int32_t handle = backend().activate(*inst);
    identity.Status = QVX_STATUS_ACTIVATED;
    return handle;
}

int32_t QVX_Deactivate(int32_t handle)
{
    const DeviceCall call = deviceCall("QVX_Deactivate", handle);
    // A gone-device refusal makes the backend forget the handle before the error is returned.
    if (call.refusal == QVX_ERR_DEVICE_GONE)
        backend().forgetStaleHandle(handle);
    if (call.refusal)
        return call.refusal;
    backend().deactivate(*call.inst);
    return QVX_OK;
}

// The answer is a byte copy of the instrument's EEPROM image, using the same size protocol as
// QVX_GetList.
int32_t QVX_GetParameter(int32_t handle, uint32_t size, uint32_t &needed, DeviceConfig *config)
{
    const DeviceCall call = deviceCall("QVX_GetParameter", handle, size);
    if (call.refusal)
        return call.refusal;
    needed = sizeof(DeviceConfig);
    if (size < sizeof(DeviceConfig))
        return QVX_ERR_SIZE;
    if (!config)
        return QVX_ERR_INVALID_PARAMETER;
    std::memcpy(config, call.inst->eeprom.get(), sizeof(DeviceConfig));
    return QVX_OK;
}

int32_t QVX_SetParameter(int32_t handle, const DeviceConfig &config)
{
    const DeviceCall call = deviceCall("QVX_SetParameter", handle);
    if (call.refusal)
        return call.refusal;
    // The new configuration is stored together with the current secure block.
    return backend().store(*call.inst, config, call.inst->secure) ? QVX_OK : QVX_ERR_STORE_FAILED;
}

int32_t QVX_GetSecure(int32_t handle, uint32_t size, std::string_view accessCode, uint32_t &needed,
                      SecureBlock *block)
{
    const DeviceCall call = deviceCall("QVX_GetSecure", handle, size);
    if (call.refusal)
        return call.refusal;
    // The code is checked before needed is set, so a wrong code learns no size.
    if (!VirtualBackend::deviceAcceptsCode(accessCode))
        return QVX_ERR_ACCESS_DENIED;
    needed = sizeof(SecureBlock);
    if (size < sizeof(SecureBlock))
        return QVX_ERR_SIZE;
    if (!block)
        return QVX_ERR_INVALID_PARAMETER;
    *block = call.inst->secure;
    return QVX_OK;
}

int32_t QVX_SetSecure(int32_t handle, std::string_view accessCode, const SecureBlock &block)
{
    const DeviceCall call = deviceCall("QVX_SetSecure", handle);
    if (call.refusal)
        return call.refusal;
    if (!VirtualBackend::deviceAcceptsCode(accessCode))
        return QVX_ERR_ACCESS_DENIED;
    // Keeps the current EEPROM configuration and stores the new secure block.
    return backend().store(*call.inst, *call.inst->eeprom, block) ? QVX_OK : QVX_ERR_STORE_FAILED;
}

int32_t QVX_PrepareMeasure(int32_t handle, const MeasConfig &config)
{
    const DeviceCall call = deviceCall("QVX_PrepareMeasure", handle);
    if (call.refusal)
        return call.refusal;
    // checkConfig answers a non-zero error code for a configuration it refuses, and nothing is
    // stored then.
    if (const int32_t check = VirtualBackend::checkConfig(*call.inst, config))
        return check;
    call.inst->preparedConfig = config;
    call.inst->prepared = true;
    // Stamped with callsMade() - 1, the same form of stamp QVX_Measure passes to startMeasure.
    call.inst->preparedAt = VirtualBackend::instance().callsMade() - 1;
    return QVX_OK;
}

int32_t QVX_Measure(int32_t handle, HWND window, int16_t count)
{
    const DeviceCall call = deviceCall("QVX_Measure", handle, count);
    if (call.refusal)
        return call.refusal;
    // count must be -1 or positive. Checks run in this order: count, then preparation, then an
    // idle state.
    if (count == 0 || count < -1)
        return QVX_ERR_INVALID_PARAMETER;
    if (!call.inst->prepared)
        return QVX_ERR_NOT_PREPARED;
    if (call.inst->state != virt::MeasureState::Idle)
        return QVX_ERR_BUSY;
    backend().startMeasure(*call.inst, window, count, VirtualBackend::instance().callsMade() - 1);
    return QVX_OK;
}

int32_t QVX_StopMeasure(int32_t handle)
{
    const DeviceCall call = deviceCall("QVX_StopMeasure", handle);
    if (call.refusal)
        return call.refusal;
    backend().stopMeasure(*call.inst);
    return QVX_OK;
}

int32_t QVX_GetScopeData(int32_t handle, uint32_t &timestamp, double *counts, std::size_t capacity)
{
    const DeviceCall call = deviceCall("QVX_GetScopeData", handle);
    if (call.refusal)
        return call.refusal;
    // All checks happen before anything is taken from RAM, so a refused read leaves the queue as
    // it was.
    Instrument &inst = *call.inst;
    // Store-to-RAM scans are read oldest first; otherwise the last finished scan.
    const bool fromRam = !inst.ram.empty();
    const virt::ScanData *scan = fromRam ? &inst.ram.front() : (inst.current ? &*inst.current : nullptr);
    if (!scan)
        return QVX_ERR_NO_DATA;
    if (!counts)
        return QVX_ERR_INVALID_PARAMETER;
    if (capacity < scan->counts.size())
        return QVX_ERR_SIZE;
    std::copy(scan->counts.begin(), scan->counts.end(), counts);
    timestamp = scan->timestamp;
    // The scan just read becomes current, so the next call reads the next scan, and
    // QVX_GetSaturatedPixels reports this one. Without RAM scans, current is read again and not
    // consumed.
    if (fromRam) {
        inst.current = std::move(inst.ram.front());
        inst.ram.pop_front();
    }
    return QVX_OK;
}

int32_t QVX_GetSaturatedPixels(int32_t handle, uint8_t *flags, std::size_t capacity)
{
    const DeviceCall call = deviceCall("QVX_GetSaturatedPixels", handle);
    if (call.refusal)
        return call.refusal;
    if (!call.inst->current)
        return QVX_ERR_NO_DATA;
    const auto &saturated = call.inst->current->saturated;
    if (!flags)
        return QVX_ERR_INVALID_PARAMETER;
    if (capacity < saturated.size())
        return QVX_ERR_SIZE;
    std::copy(saturated.begin(), saturated.end(), flags);
    return QVX_OK;
}

int32_t QVX_GetAnalogIn(int32_t handle, uint8_t input, float &volts)
{
    const DeviceCall call = deviceCall("QVX_GetAnalogIn", handle, input);
    if (call.refusal)
        return call.refusal;
    // input is unsigned, so the only check needed is the upper bound against the instrument's
    // inputs.
    if (input >= call.inst->analogIn.size())
        return QVX_ERR_INVALID_PARAMETER;
    volts = call.inst->analogIn[input];
    return QVX_OK;
}

int32_t QVX_GetDigIn(int32_t handle, uint8_t input, uint8_t &value)
{
    const DeviceCall call = deviceCall("QVX_GetDigIn", handle, input);
    if (call.refusal)
        return call.refusal;
    if (input >= call.inst->digitalIn.size())
        return QVX_ERR_INVALID_PARAMETER;
    value = call.inst->digitalIn[input];
    return QVX_OK;
}

int32_t QVX_SetDigOut(int32_t handle, uint8_t output, uint8_t value)
{
    const DeviceCall call = deviceCall("QVX_SetDigOut", handle, output, value);
    if (call.refusal)
        return call.refusal;
    // Digital outputs take only 0 or 1.
    if (output >= call.inst->digitalOut.size() || value > 1)
        return QVX_ERR_INVALID_PARAMETER;
    call.inst->digitalOut[output] = value;
    return QVX_OK;
}

int32_t QVX_SetAnalogOut(int32_t handle, uint8_t output, float volts)
{
    const DeviceCall call = deviceCall("QVX_SetAnalogOut", handle, output, double(volts));
    if (call.refusal)
        return call.refusal;
    // NaN and infinite voltages are refused. Finite values are stored unchecked.
    if (output >= call.inst->analogOut.size() || !std::isfinite(volts))
        return QVX_ERR_INVALID_PARAMETER;
    call.inst->analogOut[output] = volts;
    return QVX_OK;
}

int32_t QVX_SetPwmOut(int32_t handle, uint8_t output, uint32_t hertz, uint8_t dutyPercent)
{
    const DeviceCall call = deviceCall("QVX_SetPwmOut", handle, output, hertz, dutyPercent);
    if (call.refusal)
        return call.refusal;
    // Only the duty cycle is range-checked, to 0 to 100. Any frequency is stored.
    if (output >= call.inst->pwm.size() || dutyPercent > 100)
        return QVX_ERR_INVALID_PARAMETER;
    call.inst->pwm[output] = {hertz, dutyPercent};
    return QVX_OK;
}

int32_t QVX_SetSyncMode(int32_t handle, uint8_t master)
{
    const DeviceCall call = deviceCall("QVX_SetSyncMode", handle, master);
    if (call.refusal)
        return call.refusal;
    if (master > 1)
        return QVX_ERR_INVALID_PARAMETER;
    call.inst->syncMaster = master == 1;
    return QVX_OK;
}

int32_t QVX_SetPrescanMode(int32_t handle, bool prescan)
{
    const DeviceCall call = deviceCall("QVX_SetPrescanMode", handle, int(prescan));
    if (call.refusal)
        return call.refusal;
    // Only the TCD1304 detector accepts the call, whether prescan is being turned on or off.
    if (call.inst->instrument.detectorType != DetectorTCD1304)
        return QVX_ERR_NOT_SUPPORTED;
    call.inst->prescan = prescan;
    return QVX_OK;
}

int32_t QVX_UseHighResAdc(int32_t handle, bool enable)
{
    const DeviceCall call = deviceCall("QVX_UseHighResAdc", handle, int(enable));
    if (call.refusal)
        return call.refusal;
    // Turning the high-resolution ADC off is always accepted. Turning it on needs an instrument
    // that has one.
    if (enable && !call.inst->instrument.highResAdc)
        return QVX_ERR_NOT_SUPPORTED;
    call.inst->highRes = enable;
    return QVX_OK;
}

int32_t QVX_GetVersionInfo(int32_t handle, VersionText &fpga, VersionText &firmware,
                           VersionText &library)
{
    const DeviceCall call = deviceCall("QVX_GetVersionInfo", handle);
    if (call.refusal)
        return call.refusal;
    setVersionText(fpga, call.inst->instrument.fpgaVersion);
    setVersionText(firmware, call.inst->instrument.firmwareVersion);
    setVersionText(library, call.inst->instrument.libraryVersion);
    return QVX_OK;
}

} // namespace platform
