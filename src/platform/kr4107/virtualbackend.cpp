#include "platform/kr4107/virtualbackend.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform::virt {

namespace {

// The key the devices carry; the program's setting starts with the same value.
constexpr std::string_view kDeviceKey = "Vq7t";
constexpr std::size_t kLogLimit = 100000;

bool validSpec(const InstrumentSpec &instrument)
{
    static const QRegularExpression serialPattern(QStringLiteral("^[A-Za-z0-9_-]{1,9}$"));
    if (!serialPattern.match(instrument.serial).hasMatch())
        return false;
    if (instrument.pixels < 1 || instrument.pixels > 4096 || instrument.detectorType < 1 || instrument.detectorType > 10)
        return false;
    if (instrument.comPort < 0 || instrument.comPort > 99)
        return false;
    // What the records hold: a name of 64 characters, version texts of 16.
    if (instrument.name.size() > 64)
        return false;
    for (const QString *version : {&instrument.fpgaVersion, &instrument.firmwareVersion, &instrument.libraryVersion})
        if (version->size() > 16)
            return false;
    if (!std::isfinite(instrument.lightLevel) || instrument.lightLevel < 0.0)
        return false;
    return std::all_of(instrument.coefficients.begin(), instrument.coefficients.end(),
                       [](double c) { return std::isfinite(c); });
}

uint32_t scanDuration(const MeasConfig &config)
{
    const double ms = static_cast<double>(config.IntegrationTime)
                      * std::max<uint32_t>(config.NrOfAverages, 1);
    // Never shorter than the integration time, never 0 (a continuous run must let time pass).
    const double rounded = std::ceil(ms - 1e-6);
    return static_cast<uint32_t>(std::clamp(rounded, 1.0, 2147483647.0));
}

} // namespace

VirtualBackend::VirtualBackend() : accessCode(kDeviceKey) {}

VirtualBackend &VirtualBackend::instance()
{
    static VirtualBackend backend;
    return backend;
}

bool VirtualBackend::deviceAcceptsCode(std::string_view code)
{
    return code == kDeviceKey;
}

int32_t VirtualBackend::checkConfig(const Instrument &inst, const MeasConfig &config)
{
    if (config.StartPixel > config.StopPixel || config.StopPixel >= inst.instrument.pixels)
        return QVX_ERR_PIXEL_RANGE;
    const float t = config.IntegrationTime;
    if (!std::isfinite(t) || t <= 0.0f || t > 600000.0f)
        return QVX_ERR_INTEGRATION_TIME;
    if (config.NrOfAverages < 1)
        return QVX_ERR_INVALID_PARAMETER;
    return QVX_OK;
}

bool VirtualBackend::add(const InstrumentSpec &instrument, bool plugged)
{
    if (!validSpec(instrument) || find(instrument.serial))
        return false;
    auto inst = std::make_unique<Instrument>();
    inst->id = m_nextId++;
    inst->instrument = instrument;
    inst->eeprom = std::make_unique<DeviceConfig>(MakeDeviceConfig(instrument));
    inst->secure = MakeSecureBlock(instrument);
    const QByteArray serial = instrument.serial.toLatin1();
    inst->seed = SeedOf(serial.constData(), static_cast<std::size_t>(serial.size()));
    inst->lampRates = LampRates(instrument.pixels, instrument.coefficients);
    inst->darkPattern = DarkPattern(instrument.pixels, inst->seed);
    inst->present = plugged;
    inst->lightLevel = instrument.lightLevel;
    // Thermistors at about 25 °C with the default polynomials, a charged battery.
    inst->analogIn[QVX_AIN_DETECTOR_THERMISTOR] = 2.5f;
    inst->analogIn[QVX_AIN_BATTERY] = 5.0f;
    inst->analogIn[QVX_AIN_BOARD_THERMISTOR] = 2.5f;
    m_instruments.push_back(std::move(inst));
    return true;
}

bool VirtualBackend::remove(const QString &serial)
{
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [&](const auto &i) { return i->instrument.serial == serial; });
    if (it == m_instruments.end())
        return false;
    stopMeasure(**it);
    m_instruments.erase(it);
    return true;
}

Instrument *VirtualBackend::find(const QString &serial)
{
    for (const auto &inst : m_instruments)
        if (inst->instrument.serial == serial)
            return inst.get();
    return nullptr;
}

void VirtualBackend::reset()
{
    for (const auto &inst : m_instruments)
        stopMeasure(*inst);
    m_instruments.clear();
    m_initialized = false;
    m_port = 0;
    m_nextHandle = 101;
    m_staleHandles.clear();
    m_log.clear();
    m_faults.clear();
    registered = nullptr;
    extraListEntries = 0;
    accessCode = std::string(kDeviceKey);
}

bool VirtualBackend::plug(const QString &serial, bool present)
{
    Instrument *inst = find(serial);
    if (!inst || inst->present == present)
        return false;
    if (!present) {
        if (inst->handle) {
            m_staleHandles.push_back(inst->handle);
            deactivate(*inst);
        }
    }
    inst->present = present;
    postDeviceChange(present ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE);
    return true;
}

void VirtualBackend::init(int port)
{
    if (m_initialized)
        done();
    m_initialized = true;
    m_port = port;
}

void VirtualBackend::done()
{
    for (const auto &inst : m_instruments)
        if (inst->handle)
            deactivate(*inst);
    m_staleHandles.clear();
    m_initialized = false;
}

std::vector<Instrument *> VirtualBackend::listed()
{
    std::vector<Instrument *> result;
    if (!m_initialized)
        return result;
    for (const auto &inst : m_instruments)
        if (inst->present && inst->instrument.comPort == m_port)
            result.push_back(inst.get());
    return result;
}

int32_t VirtualBackend::activate(Instrument &inst)
{
    if (inst.handle)
        return inst.handle;
    if (m_nextHandle == QVX_NO_HANDLE)
        ++m_nextHandle;
    inst.handle = m_nextHandle++;
    // The device measures with its stand-alone settings until the program prepares others.
    inst.preparedConfig = inst.eeprom->StandAloneMeas;
    inst.prepared = checkConfig(inst, inst.preparedConfig) == QVX_OK;
    return inst.handle;
}

void VirtualBackend::deactivate(Instrument &inst)
{
    stopMeasure(inst);
    inst.handle = 0;
    inst.syncMaster = false;
    inst.prescan = false;
    inst.highRes = false;
    inst.prepared = false;
    inst.current.reset();
    inst.ram.clear();
}

int32_t VirtualBackend::resolve(int32_t handle, Instrument *&inst)
{
    inst = nullptr;
    if (handle != 0 && handle != QVX_NO_HANDLE) {
        for (const auto &candidate : m_instruments)
            if (candidate->handle == handle) {
                inst = candidate.get();
                return QVX_OK;
            }
        if (std::find(m_staleHandles.begin(), m_staleHandles.end(), handle) != m_staleHandles.end())
            return QVX_ERR_DEVICE_GONE;
    }
    return QVX_ERR_INVALID_HANDLE;
}

void VirtualBackend::forgetStaleHandle(int32_t handle)
{
    std::erase(m_staleHandles, handle);
}

void VirtualBackend::startMeasure(Instrument &inst, HWND window, int16_t count)
{
    inst.window = window;
    inst.running = inst.preparedConfig;
    inst.ramCollecting.clear();
    inst.ram.clear();
    inst.scansLeft = inst.running.StoreToRam > 0 ? inst.running.StoreToRam : count;
    const bool hardware = inst.running.TriggerMode == TriggerHardware;
    inst.burst = hardware && inst.running.TriggerSource == SourceExternal
                 && inst.running.TriggerSourceType == SourceEdge && inst.scansLeft > 0;
    if (hardware)
        inst.state = MeasureState::WaitingForTrigger;
    else
        startScan(inst);
}

void VirtualBackend::stopMeasure(Instrument &inst)
{
    if (inst.pending)
        CancelScheduled(inst.pending);
    inst.pending = 0;
    inst.state = MeasureState::Idle;
    inst.scansLeft = 0;
    inst.ramCollecting.clear();
}

bool VirtualBackend::trigger(Instrument &inst)
{
    if (!inst.present || !inst.handle || inst.state != MeasureState::WaitingForTrigger
        || inst.running.TriggerSource != SourceExternal)
        return false;
    startScan(inst);
    return true;
}

void VirtualBackend::startScan(Instrument &inst)
{
    inst.state = MeasureState::Scanning;
    const uint64_t id = inst.id;
    inst.pending = ScheduleAfter(scanDuration(inst.running), nullptr, [this, id] { finishScan(id); });
    if (!inst.syncMaster)
        return;
    // The master's scan start is the sync pulse of every waiting slave.
    for (const auto &slave : m_instruments)
        if (slave.get() != &inst && slave->handle && slave->state == MeasureState::WaitingForTrigger
            && slave->running.TriggerMode == TriggerHardware
            && slave->running.TriggerSource == SourceSync)
            startScan(*slave);
}

void VirtualBackend::finishScan(uint64_t id)
{
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [id](const auto &i) { return i->id == id; });
    if (it == m_instruments.end() || !(*it)->pending)
        return;
    Instrument &inst = **it;
    inst.pending = 0;

    const bool shutterClosed = inst.instrument.shutterOnOutput3 && inst.digitalOut[3] == 0;
    ScanInput input{&inst.lampRates, &inst.darkPattern, inst.running, inst.highRes,
                    shutterClosed ? 0.0 : inst.lightLevel,
                    inst.seed + (inst.scansTaken + 1) * 0x9E3779B97F4A7C15ull};
    ScanData scan = GenerateScan(input);
    scan.timestamp = GetTickCount() * 100u;
    ++inst.scansTaken;

    if (inst.failNextScan) {
        const int32_t code = inst.failNextScan;
        inst.failNextScan = 0;
        stopMeasure(inst);
        post(inst, code);
        return;
    }
    const uint16_t ramScans = inst.running.StoreToRam;
    if (ramScans > 0) {
        inst.ramCollecting.push_back(std::move(scan));
    } else {
        inst.current = std::move(scan);
        post(inst, 0);
    }
    if (inst.scansLeft > 0)
        --inst.scansLeft;
    if (ramScans > 0 && inst.ramCollecting.size() == ramScans) {
        inst.ram.assign(std::make_move_iterator(inst.ramCollecting.begin()),
                        std::make_move_iterator(inst.ramCollecting.end()));
        stopMeasure(inst);
        post(inst, ramScans);
        return;
    }
    if (inst.scansLeft == 0)
        inst.state = MeasureState::Idle;
    else if (inst.running.TriggerMode != TriggerHardware || inst.burst)
        startScan(inst);
    else
        inst.state = MeasureState::WaitingForTrigger;
}

void VirtualBackend::post(Instrument &inst, WPARAM wParam)
{
    PostMessage(inst.window.data(), WM_SCANREADY, wParam, inst.handle);
}

void VirtualBackend::postDeviceChange(WPARAM event)
{
    PostMessage(registered.data(), WM_DEVICECHANGE, event, DBT_DEVTYP_DEVICEINTERFACE);
}

void VirtualBackend::log(QString entry)
{
    if (m_log.size() >= kLogLimit)
        m_log.pop_front();
    m_log.push_back(std::move(entry));
}

QStringList VirtualBackend::callLog() const
{
    return QStringList(m_log.begin(), m_log.end());
}

std::optional<int32_t> VirtualBackend::fault(const char *call, const Instrument *inst)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->call != QLatin1String(call))
            continue;
        if (!it->serial.isEmpty() && (!inst || inst->instrument.serial != it->serial))
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        const int32_t code = it->code;
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
        return code;
    }
    return std::nullopt;
}

} // namespace platform::virt
