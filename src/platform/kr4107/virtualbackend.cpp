#include "platform/kr4107/virtualbackend.h"

#include "platform/fileaside.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform::virt {

namespace {

// The key the devices carry; the program's setting starts with the same value.
constexpr std::string_view kDeviceKey = "Vq7t";
constexpr std::size_t kLogLimit = 100000;
constexpr std::size_t kFinishedLimit = 100000;  // scans kept per instrument
constexpr uint64_t kSeedStep = 0x9E3779B97F4A7C15ull;  // from one scan's noise seed to the next's

// The memory file: a tag, the serial number as the device list holds it, the EEPROM image, the
// protected block, and a checksum of all before it (16 bits, little-endian).
constexpr char kMemoryTag[16] = "KR4107 memory 1";
using MemorySerial = char[10];
constexpr qsizetype kMemoryBody = sizeof kMemoryTag + sizeof(MemorySerial) + sizeof(DeviceConfig) + sizeof(SecureBlock);
constexpr qsizetype kMemorySize = kMemoryBody + 2;

QString memoryPath(const InstrumentDeclaration &instrument)
{
    return QDir(instrument.memoryFolder).filePath(instrument.serial + QStringLiteral(".eeprom"));
}

QByteArray memoryHeader(const InstrumentDeclaration &instrument)
{
    MemorySerial serial;
    SetFixedText(serial, instrument.serial);
    return QByteArray(kMemoryTag, sizeof kMemoryTag) + QByteArray(serial, sizeof serial);
}

QByteArray memoryBytes(const InstrumentDeclaration &instrument, const DeviceConfig &eeprom, const SecureBlock &secure)
{
    QByteArray bytes = memoryHeader(instrument);
    bytes.append(reinterpret_cast<const char *>(&eeprom), sizeof eeprom);
    bytes.append(reinterpret_cast<const char *>(&secure), sizeof secure);
    const quint16 sum = qChecksum(bytes);
    bytes.append(static_cast<char>(sum & 0xff));
    bytes.append(static_cast<char>(sum >> 8));
    return bytes;
}

// A file or a link (also one to nowhere) by that name.
bool fileThere(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isSymLink();
}

enum class Recalled {
    Taken,
    Nothing,  // no file
    Foreign,  // a file or link there that is not this instrument's
    Refused,  // a file the system does not let be read
};

// The records of the instrument's memory file, taken whole or not at all: a file that is missing,
// not a plain file of the folder, damaged, of another instrument (serial number, detector or
// number of pixels), or that the system does not let be read (why: refusal) leaves the records as
// they are.
Recalled recallMemory(const InstrumentDeclaration &instrument, DeviceConfig &eeprom, SecureBlock &secure,
                      QString &refusal)
{
    const QString path = memoryPath(instrument);
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return info.isSymLink() ? Recalled::Foreign : Recalled::Nothing;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Recalled::Nothing;
        refusal = QStringLiteral("Cannot open \"%1\": %2").arg(path, SystemErrorText(errno));
        return Recalled::Refused;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Recalled::Foreign;
    }
    if (file.size() != kMemorySize)
        return Recalled::Foreign;
    const QByteArray bytes = file.read(kMemorySize + 1);
    if (bytes.size() != kMemorySize || !bytes.startsWith(memoryHeader(instrument)))
        return Recalled::Foreign;
    const auto stored = static_cast<quint16>(static_cast<uint8_t>(bytes[kMemoryBody]) |
                                             static_cast<uint8_t>(bytes[kMemoryBody + 1]) << 8);
    if (qChecksum(QByteArrayView(bytes).first(kMemoryBody)) != stored)
        return Recalled::Foreign;
    const char *at = bytes.constData() + sizeof kMemoryTag + sizeof(MemorySerial);
    DeviceConfig keptEeprom;
    std::memcpy(&keptEeprom, at, sizeof keptEeprom);
    if (keptEeprom.DetectorType != instrument.detectorType || keptEeprom.NrPixels != instrument.pixels)
        return Recalled::Foreign;
    eeprom = keptEeprom;
    std::memcpy(&secure, at + sizeof keptEeprom, sizeof secure);
    return Recalled::Taken;
}

// A scan's time in ms: averages times the larger of the integration time and the detector's
// scan time.
double scanTime(const Instrument &inst)
{
    const MeasConfig &config = inst.running;
    const double each = std::max(static_cast<double>(config.IntegrationTime),
                                 static_cast<double>(DetectorScanTime(inst.instrument.detectorType)));
    return each * std::max<uint32_t>(config.NrOfAverages, 1);
}

// The same in whole ticks of a driven clock: never shorter, never 0 (a continuous run must let
// time pass).
uint32_t scanTicks(const Instrument &inst)
{
    return static_cast<uint32_t>(std::clamp(std::ceil(scanTime(inst) - 1e-6), 1.0, 2147483647.0));
}

} // namespace

QString DeclarationFault(const InstrumentDeclaration &instrument)
{
    static const QRegularExpression serialPattern(QStringLiteral("^[A-Za-z0-9_-]{1,9}$"));
    if (!serialPattern.match(instrument.serial).hasMatch())
        return QStringLiteral("Serial");
    if (instrument.detectorType < 1 || instrument.detectorType > 10)
        return QStringLiteral("DetectorType");
    if (instrument.pixels < 1 || instrument.pixels > 4096)
        return QStringLiteral("Pixels");
    if (instrument.comPort < 0 || instrument.comPort > 99)
        return QStringLiteral("Port");
    // What the records hold: a name of 64 characters, version texts of 16.
    if (instrument.name.size() > 64)
        return QStringLiteral("Name");
    const std::pair<const char *, const QString *> versions[] = {{"FpgaVersion", &instrument.fpgaVersion},
                                                                 {"FirmwareVersion", &instrument.firmwareVersion},
                                                                 {"LibraryVersion", &instrument.libraryVersion}};
    for (const auto &[key, version] : versions)
        if (version->size() > 16)
            return QLatin1String(key);
    if (!std::isfinite(instrument.lightLevel) || instrument.lightLevel < 0.0)
        return QStringLiteral("LightLevel");
    if (!std::all_of(instrument.coefficients.begin(), instrument.coefficients.end(),
                     [](double c) { return std::isfinite(c); }))
        return QStringLiteral("Coefficients");
    return {};
}

namespace {

// The scans a hand-over carries: a block's, or the one scan.
std::span<ScanData> ScansOf(ScanData &scan, std::vector<ScanData> &block)
{
    return block.empty() ? std::span(&scan, 1) : std::span(block);
}

} // namespace

// A finished scan on its way to the window: the scan-ready message itself, carrying the counts
// (of a store-to-RAM block, all its scans). The device takes the scans when the message reaches
// the window (the backend's filter there); only then are its wParam and lParam set, or the
// message dropped when no message is due.
class VirtualBackend::ScanArrival : public WindowMessageEvent {
public:
    ScanArrival(uint64_t id, uint64_t token, ScanData &&scan, std::vector<ScanData> &&block)
        : WindowMessageEvent(WM_SCANREADY, 0, 0), id(id), token(token), scan(std::move(scan)), block(std::move(block))
    {
    }
    std::span<ScanData> scans() { return ScansOf(scan, block); }
    uint64_t id;
    uint64_t token;
    ScanData scan;
    std::vector<ScanData> block;
    bool due = false;  // the device posts this message
};

// The scans' own thread on the real clock: it makes each scan's counts while the scan is under
// way, waits for its end, stamps it with that end and posts it to the measuring window as the
// scan-ready message. The scans of a store-to-RAM block follow each other here, at the device's
// pace, into the block, which goes out after the last. Scans whose window is gone go to the
// backend's receiver instead, so that the device still takes them.
class VirtualBackend::Pacer {
public:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;  // the end of the scan under way
        uint64_t id = 0;
        uint64_t token = 0;
        std::shared_ptr<const ScanPlan> plan;
        uint64_t seed = 0;
        QObject *window = nullptr;
        bool made = false;
        ScanData scan;
        // A store-to-RAM block: its size, the start of its first scan and the time of each.
        std::size_t blockScans = 0;
        Clock::time_point blockFrom;
        Clock::duration each{};
        std::vector<ScanData> block;
        bool mark = false;  // no scan: a point of the clock that holdUntil waits for
    };

    // The origin of the tick clock on this one, so that a scan's stamp is its end in ticks.
    explicit Pacer(QObject *receiver)
        : m_receiver(receiver), m_origin(Clock::now() - std::chrono::microseconds(10 * uint64_t{GetTickCount10us()}))
    {
        m_jobs.reserve(256);  // more than the instruments ever have under way
        m_thread = std::thread([this] {
#ifdef __linux__
            // A scan ends on time to the microsecond, not within the default 50 µs of slack.
            prctl(PR_SET_TIMERSLACK, 1UL);
#endif
            run();
        });
    }
    ~Pacer()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void schedule(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            std::push_heap(m_jobs.begin(), m_jobs.end(), later);
        }
        m_wake.notify_one();
    }

    // The scans of a measurement stopped: not made any further.
    void cancel(uint64_t token)
    {
        const std::lock_guard lock(m_mutex);
        if (std::erase_if(m_jobs, [token](const Job &job) { return !job.mark && job.token == token; }) > 0)
            std::make_heap(m_jobs.begin(), m_jobs.end(), later);
        if (m_finishingToken == token)
            m_finishingToken = 0;
    }

    // Returns once this thread has passed the point of the clock.
    void holdUntil(Clock::time_point point)
    {
        std::unique_lock lock(m_mutex);
        Job mark;
        mark.due = point;
        mark.made = true;
        mark.mark = true;
        m_jobs.push_back(std::move(mark));
        std::push_heap(m_jobs.begin(), m_jobs.end(), later);
        m_wake.notify_one();
        m_passed.wait(lock, [&] { return m_reached >= point; });
    }

    // The window is being destroyed: nothing more is posted to it. Messages already posted go
    // with it.
    void forgetWindow(QObject *window)
    {
        const std::lock_guard lock(m_mutex);
        for (Job &job : m_jobs)
            if (job.window == window)
                job.window = nullptr;
        if (m_finishing == window)
            m_finishing = nullptr;
    }

private:
    static bool later(const Job &a, const Job &b) { return a.due > b.due; }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_jobs.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // Counts made ahead, the earliest scan first, so that a scan goes out as it ends.
            const auto unmade = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Job &job) { return !job.made; });
            if (unmade != m_jobs.end() && Clock::now() < m_jobs.front().due) {
                const auto earliest = std::min_element(unmade, m_jobs.end(), [](const Job &a, const Job &b) {
                    return !a.made && (b.made || a.due < b.due);
                });
                const uint64_t token = earliest->token;
                const std::shared_ptr<const ScanPlan> plan = earliest->plan;
                const uint64_t seed = earliest->seed;
                lock.unlock();
                ScanData scan;
                plan->generate(seed, scan);
                lock.lock();
                // The heap may have moved meanwhile, or the job left it, cancelled.
                for (Job &job : m_jobs)
                    if (job.token == token) {
                        job.scan = std::move(scan);
                        job.made = true;
                    }
                continue;
            }
            const Clock::time_point due = m_jobs.front().due;
            if (Clock::now() < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            std::pop_heap(m_jobs.begin(), m_jobs.end(), later);
            Job job = std::move(m_jobs.back());
            m_jobs.pop_back();
            if (job.mark) {
                m_reached = std::max(m_reached, job.due);
                m_passed.notify_all();
                continue;
            }
            m_finishing = job.window;
            m_finishingToken = job.token;
            lock.unlock();
            ScanData scan = std::move(job.scan);
            if (!job.made)
                job.plan->generate(job.seed, scan);
            scan.timestamp = ticksAt(job.due);
            lock.lock();
            if (m_finishingToken != job.token) {
                m_finishing = nullptr;
                continue;  // cancelled meanwhile
            }
            m_finishingToken = 0;
            if (job.blockScans > 0) {
                job.block.push_back(std::move(scan));
                if (job.block.size() < job.blockScans) {
                    // The next scan of the block starts as this one ends.
                    job.due = job.blockFrom + job.each * static_cast<Clock::rep>(job.block.size() + 1);
                    job.seed += kSeedStep;
                    job.made = false;
                    job.window = m_finishing;
                    m_jobs.push_back(std::move(job));
                    std::push_heap(m_jobs.begin(), m_jobs.end(), later);
                    m_finishing = nullptr;
                    continue;
                }
            }
            // Posted under the lock: the window cannot go meanwhile.
            if (m_finishing) {
                QCoreApplication::postEvent(m_finishing,
                                            new ScanArrival(job.id, job.token, std::move(scan), std::move(job.block)));
            } else {
                QMetaObject::invokeMethod(
                    m_receiver,
                    [id = job.id, token = job.token, scan = std::move(scan), block = std::move(job.block)]() mutable {
                        VirtualBackend::instance().finishScan(id, token, ScansOf(scan, block));
                    },
                    Qt::QueuedConnection);
            }
            m_finishing = nullptr;
        }
    }

    // A point of this clock in ticks of the tick clock (10 µs, wrapping).
    uint32_t ticksAt(Clock::time_point point) const
    {
        using Ticks = std::chrono::duration<int64_t, std::ratio<1, 100000>>;
        return static_cast<uint32_t>(std::chrono::floor<Ticks>(point - m_origin).count());
    }

    QObject *m_receiver;
    const Clock::time_point m_origin;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_passed;
    Clock::time_point m_reached = Clock::time_point::min();  // the latest point held for that passed
    std::vector<Job> m_jobs;  // a heap, the earliest end first
    QObject *m_finishing = nullptr;  // the window of the scan being made
    uint64_t m_finishingToken = 0;   // its token; 0 once cancelled
    bool m_stopping = false;
    std::thread m_thread;
};

bool VirtualBackend::Receiver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != WindowMessageEvent::eventType())
        return false;
    auto *arrival = dynamic_cast<ScanArrival *>(event);
    if (!arrival)
        return false;
    VirtualBackend::instance().finishScan(arrival->id, arrival->token, arrival->scans(), arrival, watched);
    return !arrival->due;  // dropped unless the device posts it
}

VirtualBackend::VirtualBackend() : accessCode(kDeviceKey) {}

VirtualBackend::~VirtualBackend() = default;

VirtualBackend::Pacer &VirtualBackend::pacer()
{
    if (!m_pacer)
        m_pacer = std::make_unique<Pacer>(&m_receiver);
    return *m_pacer;
}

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

std::unique_ptr<Instrument> VirtualBackend::make(const InstrumentDeclaration &instrument, bool plugged)
{
    auto inst = std::make_unique<Instrument>();
    inst->id = m_nextId++;
    inst->instrument = instrument;
    inst->eeprom = std::make_unique<DeviceConfig>(MakeDeviceConfig(instrument));
    inst->secure = MakeSecureBlock(instrument);
    if (!instrument.memoryFolder.isEmpty()) {
        const Recalled recalled = recallMemory(instrument, *inst->eeprom, inst->secure, inst->memoryRefused);
        inst->foreignMemory = recalled == Recalled::Foreign;
    }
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
    return inst;
}

bool VirtualBackend::add(const InstrumentDeclaration &instrument, bool plugged)
{
    if (!DeclarationFault(instrument).isEmpty() || find(instrument.serial))
        return false;
    m_instruments.push_back(make(instrument, plugged));
    if (instrument.triggerEvery > 0)
        pulseTriggerInput(m_instruments.back()->id);
    return true;
}

bool VirtualBackend::redeclare(const InstrumentDeclaration &instrument)
{
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [&](const auto &i) { return i->instrument.serial == instrument.serial; });
    if (it == m_instruments.end() || (*it)->present || !DeclarationFault(instrument).isEmpty())
        return false;
    // Its place in the device list stays; its scans and pulses end with it, while the log of the
    // scans its serial number announced goes on (unplugged, it measured nothing: no stop more).
    const uint64_t stops = (*it)->stops;
    stopMeasure(**it);
    std::unique_ptr<Instrument> made = make(instrument, false);
    made->fromIni = (*it)->fromIni;
    made->finished = std::move((*it)->finished);
    made->announced = (*it)->announced;
    made->scansTaken = (*it)->scansTaken;
    made->stops = stops;
    *it = std::move(made);
    if (instrument.triggerEvery > 0)
        pulseTriggerInput((*it)->id);
    return true;
}

void VirtualBackend::pulseTriggerInput(uint64_t id)
{
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(), [id](const auto &i) { return i->id == id; });
    if (it == m_instruments.end())
        return;  // removed: the pulses end with it
    ScheduleAfter((*it)->instrument.triggerEvery, nullptr, [this, id] {
        for (const auto &inst : m_instruments)
            if (inst->id == id)
                trigger(*inst);
        pulseTriggerInput(id);
    });
}

bool VirtualBackend::store(Instrument &inst, const DeviceConfig &eeprom, const SecureBlock &secure)
{
    if (!inst.instrument.memoryFolder.isEmpty() && inst.memoryRefused.isEmpty()) {
        const QString path = memoryPath(inst.instrument);
        // A file that is not this instrument's is never replaced: it is kept aside first.
        if (inst.foreignMemory && fileThere(path)) {
            try {
                KeepFileAside(path, fileThere);
            } catch (const EInOutError &) {
                return false;
            }
        }
        inst.foreignMemory = false;
        try {
            WriteWholeFile(path, memoryBytes(inst.instrument, eeprom, secure));
        } catch (const EInOutError &) {
            return false;
        }
    }
    *inst.eeprom = eeprom;
    inst.secure = secure;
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
    clearLog();
    clearFaults();
    m_callCount = 0;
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
    inst.preparedAt = 0;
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

void VirtualBackend::startMeasure(Instrument &inst, HWND window, int16_t count, uint64_t armedAt)
{
    inst.window = window;
    inst.running = inst.preparedConfig;
    inst.runningPreparedAt = inst.preparedAt;
    inst.runningArmedAt = armedAt;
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
    // A scan about to end on the real clock may still come; its token no longer fits.
    if (inst.scheduled)
        CancelScheduled(inst.scheduled);
    if (inst.pending && m_pacer)
        m_pacer->cancel(inst.pending);
    ++inst.stops;
    inst.scheduled = 0;
    inst.pending = 0;
    inst.state = MeasureState::Idle;
    inst.scansLeft = 0;
    inst.syncPulseHeld = false;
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

void VirtualBackend::startScan(Instrument &inst, bool backToBack)
{
    inst.state = MeasureState::Scanning;
    const bool shutterClosed = inst.instrument.shutterOnOutput3 && inst.digitalOut[3] == 0;
    const ScanInput input{inst.ownLight ? &inst.lightRates : &inst.lampRates, &inst.darkPattern, inst.running,
                          inst.highRes, shutterClosed ? 0.0 : inst.lightLevel, 0};
    if (!inst.plan || !inst.plan->matches(input))
        inst.plan = std::make_shared<const ScanPlan>(input);
    const uint64_t seed = inst.seed + (++inst.scansStarted) * kSeedStep;
    const uint64_t token = m_nextToken++;
    inst.pending = token;
    const uint64_t id = inst.id;
    inst.syncPulseHeld = false;
    if (ClockIsDriven()) {
        inst.endTick = GetTickCount() + scanTicks(inst);
        inst.plan->generate(seed, inst.inFlight);
        inst.scheduled = ScheduleAfter(scanTicks(inst), nullptr, [this, id, token] {
            for (const auto &candidate : m_instruments)
                if (candidate->id == id && candidate->pending == token) {
                    candidate->scheduled = 0;
                    ScanData scan = std::move(candidate->inFlight);
                    scan.timestamp = candidate->endTick * 100u;
                    finishScan(id, token, std::span(&scan, 1));
                    return;
                }
        });
    } else {
        // A continuous run keeps the device's pace, at most 100 ms behind, however late the
        // window thread took the last scan.
        const auto now = Pacer::Clock::now();
        const auto start = backToBack ? std::max(inst.due, now - std::chrono::milliseconds(100)) : now;
        if (!backToBack)
            inst.scansFrom = start;
        const auto each = std::chrono::duration_cast<Pacer::Clock::duration>(
            std::chrono::duration<double, std::milli>(scanTime(inst)));
        Pacer::Job job;
        job.due = start + each;
        job.id = id;
        job.token = token;
        job.plan = inst.plan;
        job.seed = seed;
        job.window = inst.window.data();
        inst.due = job.due;
        // A store-to-RAM block whose scans follow each other is measured into the device's
        // memory on the scans' thread, whatever the window thread does meanwhile (a sync
        // master's scans start one by one here, each triggering its slaves).
        if (inst.running.StoreToRam > 0 && inst.scansLeft > 0 && !inst.syncMaster
            && (inst.running.TriggerMode != TriggerHardware || inst.burst)) {
            job.blockScans = static_cast<std::size_t>(inst.scansLeft);
            job.blockFrom = start;
            job.each = each;
            job.block.reserve(job.blockScans);
            inst.scansStarted += job.blockScans - 1;
            inst.due = start + each * static_cast<Pacer::Clock::rep>(job.blockScans);
        }
        watch(inst.window.data());
        pacer().schedule(std::move(job));
    }
    if (!inst.syncMaster)
        return;
    // The master's scan start is the sync pulse of every waiting slave. A slave whose scan ends
    // at this very moment, with more scans to take, starts its next one as soon as it has ended.
    for (const auto &slave : m_instruments) {
        if (slave.get() == &inst || !slave->handle || slave->running.TriggerMode != TriggerHardware
            || slave->running.TriggerSource != SourceSync)
            continue;
        if (slave->state == MeasureState::WaitingForTrigger)
            startScan(*slave);
        else if (slave->state == MeasureState::Scanning && slave->scansLeft != 1 && scanHasEnded(*slave))
            slave->syncPulseHeld = true;
    }
}

bool VirtualBackend::holdUntil(const Instrument &inst, double ms)
{
    if (ClockIsDriven())
        return false;
    pacer().holdUntil(inst.scansFrom + std::chrono::duration_cast<Pacer::Clock::duration>(
                                           std::chrono::duration<double, std::milli>(ms)));
    return true;
}

bool VirtualBackend::scanHasEnded(const Instrument &inst) const
{
    if (ClockIsDriven())
        return static_cast<int32_t>(GetTickCount() - inst.endTick) >= 0;
    return Pacer::Clock::now() >= inst.due;
}

void VirtualBackend::finishScan(uint64_t id, uint64_t token, std::span<ScanData> scans, ScanArrival *arrival,
                                QObject *at)
{
    const auto it = std::find_if(m_instruments.begin(), m_instruments.end(),
                                 [id](const auto &i) { return i->id == id; });
    if (it == m_instruments.end() || (*it)->pending != token)
        return;  // stopped, deactivated or removed meanwhile
    Instrument &inst = **it;
    inst.pending = 0;
    inst.scansTaken += scans.size();

    if (inst.failNextScan) {
        const int32_t code = inst.failNextScan;
        inst.failNextScan = 0;
        stopMeasure(inst);
        post(inst, code, arrival, at);
        return;
    }
    const uint16_t ramScans = inst.running.StoreToRam;
    if (ramScans > 0) {
        inst.ramCollecting.insert(inst.ramCollecting.end(), std::make_move_iterator(scans.begin()),
                                  std::make_move_iterator(scans.end()));
    } else {
        ScanData &scan = scans.front();
        if (inst.finished.size() == kFinishedLimit)
            inst.finished.pop_front();
        inst.finished.push_back(
            {inst.announced++, scan.timestamp, inst.running.IntegrationTime, inst.running.NrOfAverages,
             inst.runningPreparedAt, inst.runningArmedAt, inst.highRes, inst.stops});
        inst.current = std::move(scan);
        post(inst, 0, arrival, at);
    }
    if (inst.scansLeft > 0)
        inst.scansLeft -= std::min<int32_t>(inst.scansLeft, static_cast<int32_t>(scans.size()));
    if (ramScans > 0 && inst.ramCollecting.size() == ramScans) {
        inst.ram.assign(std::make_move_iterator(inst.ramCollecting.begin()),
                        std::make_move_iterator(inst.ramCollecting.end()));
        stopMeasure(inst);
        post(inst, ramScans, arrival, at);
        return;
    }
    if (inst.scansLeft == 0)
        inst.state = MeasureState::Idle;
    else if (inst.running.TriggerMode != TriggerHardware || inst.burst || inst.syncPulseHeld)
        startScan(inst, true);
    else
        inst.state = MeasureState::WaitingForTrigger;
}

void VirtualBackend::post(Instrument &inst, WPARAM wParam, ScanArrival *arrival, QObject *at)
{
    if (arrival && at && at == inst.window.data()) {
        arrival->wParam = wParam;
        arrival->lParam = inst.handle;
        arrival->due = true;
        return;
    }
    PostMessage(inst.window.data(), WM_SCANREADY, wParam, inst.handle);
}

void VirtualBackend::watch(QObject *window)
{
    std::erase_if(m_watched, [](const QPointer<QObject> &w) { return w.isNull(); });
    if (!window || std::find(m_watched.begin(), m_watched.end(), window) != m_watched.end())
        return;
    m_watched.emplace_back(window);
    window->installEventFilter(&m_receiver);
    QObject::connect(window, &QObject::destroyed, &m_receiver, [this](QObject *gone) {
        if (m_pacer)
            m_pacer->forgetWindow(gone);
    });
}

void VirtualBackend::postDeviceChange(WPARAM event)
{
    PostMessage(registered.data(), WM_DEVICECHANGE, event, DBT_DEVTYP_DEVICEINTERFACE);
}

VirtualBackend::LogEntry &VirtualBackend::logEntry(const char *name)
{
    ++m_callCount;
    if (m_log.size() < kLogLimit)
        m_log.resize(kLogLimit);
    LogEntry &entry = m_log[m_logNext];
    m_logNext = (m_logNext + 1) % kLogLimit;
    m_logSize = std::min(m_logSize + 1, kLogLimit);
    entry.name = name;
    entry.count = 0;
    return entry;
}

QStringList VirtualBackend::callLog() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_logSize));
    const std::size_t first = (m_logNext + kLogLimit - m_logSize) % kLogLimit;
    for (std::size_t i = 0; i < m_logSize; ++i) {
        const LogEntry &e = m_log[(first + i) % kLogLimit];
        QStringList parts;
        for (int a = 0; a < e.count; ++a) {
            const LogArgument &arg = e.arguments[static_cast<std::size_t>(a)];
            parts << (arg.kind == LogArgument::Text   ? arg.text
                      : arg.kind == LogArgument::Real ? QString::number(arg.real)
                                                      : QString::number(arg.integer));
        }
        out << QStringLiteral("%1(%2)").arg(QLatin1String(e.name), parts.join(QLatin1Char(',')));
    }
    return out;
}

void VirtualBackend::clearLog()
{
    m_logNext = 0;
    m_logSize = 0;
}

std::optional<int32_t> VirtualBackend::fault(const char *call, const Instrument *inst)
{
    // A vanishing device goes at this call; calls without a device just fail.
    auto fail = [&](int32_t code, bool vanish) {
        if (!vanish || !inst)
            return code;
        plug(inst->instrument.serial, false);
        return int32_t(QVX_ERR_DEVICE_GONE);
    };
    const uint64_t position = m_callCount - 1;  // this call's place: it was logged first
    for (auto it = m_callFaults.begin(); it != m_callFaults.end(); ++it) {
        if (it->position != position)
            continue;
        const CallFault f = *it;
        m_callFaults.erase(it);
        return fail(f.code, f.vanish);
    }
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
        const bool vanish = it->vanish;
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
        return fail(code, vanish);
    }
    return std::nullopt;
}

} // namespace platform::virt
