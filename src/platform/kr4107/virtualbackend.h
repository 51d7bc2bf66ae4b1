#pragma once
// Inside of the driver library: the instruments, the driver session and the measurement engine
// that the QVX_ calls and the virt:: API share. Not for use outside src/platform.
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/kr4107/virtualspectrum.h"
#include "platform/tickclock.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::virt {

// The key of the first value an instrument cannot have (as a "kr4107-virtual.ini" section names
// it: "Serial", "Pixels", ...); empty for a valid declaration.
QString DeclarationFault(const InstrumentDeclaration &instrument);

struct Instrument {
    uint64_t id = 0;  // never reused: scheduled scans find their instrument by it
    InstrumentDeclaration instrument;
    std::unique_ptr<DeviceConfig> eeprom;
    SecureBlock secure{};
    std::vector<double> lampRates;
    std::vector<double> lightRates;  // a light set in place of the lamp
    bool ownLight = false;
    std::vector<double> darkPattern;
    uint64_t seed = 0;
    bool present = true;
    bool fromIni = false;  // declared by kr4107-virtual.ini: the file's watch plugs it in and out
    bool foreignMemory = false;  // its memory file is another's: kept aside at the first write
    // Why the system did not let its memory file be read; while set, the file is left as it is and
    // what is written into the instrument stays with it until the driver forgets it.
    QString memoryRefused;

    std::array<uint8_t, 3> digitalIn{};
    std::array<float, 8> analogIn{};
    std::array<uint8_t, 10> digitalOut{};
    std::array<float, 2> analogOut{};
    std::array<PwmSetting, 6> pwm{};
    double lightLevel = 1.0;

    // Session (reset by deactivation).
    int32_t handle = 0;
    bool syncMaster = false;
    bool prescan = false;
    bool highRes = false;
    bool prepared = false;
    MeasConfig preparedConfig{};
    uint64_t preparedAt = 0;  // the place of its prepare call among the driver's calls

    // The measurement under way.
    MeasureState state = MeasureState::Idle;
    QPointer<QObject> window;
    MeasConfig running{};
    uint64_t runningPreparedAt = 0;
    uint64_t runningArmedAt = 0;  // the place of its QVX_Measure call among the driver's calls
    int32_t scansLeft = 0;  // -1: until stopped
    bool burst = false;     // an edge trigger runs the remaining scans back to back
    uint64_t pending = 0;   // the scan under way; 0 when none
    ScheduleId scheduled = 0;                // its end on a driven clock
    ScanData inFlight;                       // its counts, on a driven clock
    std::chrono::steady_clock::time_point due; // its end on the real clock (a block's: the last scan's)
    std::chrono::steady_clock::time_point scansFrom; // the real clock's start of the scans under way
    uint32_t endTick = 0;                    // its end on a driven clock
    bool syncPulseHeld = false;  // a sync pulse came as the scan ended: the next scan starts at once
    std::shared_ptr<const ScanPlan> plan;    // what the scans of this set-up share
    uint64_t scansStarted = 0;
    std::vector<ScanData> ramCollecting;
    std::deque<ScanData> ram;
    std::optional<ScanData> current;  // the scan QVX_GetScopeData reads
    uint64_t scansTaken = 0;
    std::deque<FinishedScan> finished;  // the last scans announced
    uint64_t announced = 0;
    uint64_t stops = 0;
    int32_t failNextScan = 0;
};

class VirtualBackend {
public:
    static VirtualBackend &instance();

    // Instruments.
    bool add(const InstrumentDeclaration &instrument, bool plugged);
    bool remove(const QString &serial);
    // An unplugged instrument made anew from another declaration of its serial number (Redeclare).
    bool redeclare(const InstrumentDeclaration &instrument);
    Instrument *find(const QString &serial);
    const std::vector<std::unique_ptr<Instrument>> &instruments() const { return m_instruments; }
    void reset();
    bool plug(const QString &serial, bool present);
    // The device takes both records, keeping them in its memory file when it has one; false
    // (nothing taken) when that file cannot be written.
    bool store(Instrument &inst, const DeviceConfig &eeprom, const SecureBlock &secure);
    // A pulse on the instrument's external trigger input every triggerEvery ms, from now on for
    // as long as it exists.
    void pulseTriggerInput(uint64_t id);

    // Driver session.
    bool initialized() const { return m_initialized; }
    int port() const { return m_port; }
    void init(int port);
    void done();
    std::vector<Instrument *> listed();  // present on the session's port, in order of addition
    int32_t activate(Instrument &inst);
    void deactivate(Instrument &inst);
    // The instrument of a handle: QVX_ERR_INVALID_HANDLE / QVX_ERR_DEVICE_GONE when none.
    int32_t resolve(int32_t handle, Instrument *&inst);
    void forgetStaleHandle(int32_t handle);
    QPointer<QObject> registered;
    int extraListEntries = 0;

    // Measuring. Scans take the device's time: averages times the larger of the integration
    // time and the detector's scan time, and are stamped with their end on the device's clock.
    // On the real clock they are made and timed on a thread of their own and handed to the
    // window thread when they end (a store-to-RAM block whole, after its last scan); on a driven
    // clock they end on its schedule.
    void startMeasure(Instrument &inst, HWND window, int16_t count, uint64_t armedAt);
    void stopMeasure(Instrument &inst);
    bool trigger(Instrument &inst);
    // Real clock: holds the calling thread until the instrument's clock has run ms past the start
    // of its scans under way. False on a driven clock.
    bool holdUntil(const Instrument &inst, double ms);

    // The access code the program passes (a setting) and the devices' own key.
    std::string accessCode;
    static bool deviceAcceptsCode(std::string_view code);
    // QVX_OK, or why a device refuses the configuration.
    static int32_t checkConfig(const Instrument &inst, const MeasConfig &config);

    // Faults and the call log. An entry keeps the call's name and arguments as they are; its
    // text is made only when the log is read, so a call costs no allocation.
    struct LogArgument {
        enum Kind : uint8_t { Integer, Real, Text } kind = Integer;
        int64_t integer = 0;
        double real = 0;
        QString text;
    };
    static constexpr int MaxLogArguments = 4;
    struct LogEntry {
        const char *name = nullptr;
        std::array<LogArgument, MaxLogArguments> arguments{};
        int count = 0;
    };
    // The next entry to fill (the oldest is dropped once the log holds its limit).
    LogEntry &logEntry(const char *name);
    QStringList callLog() const;
    void clearLog();
    void addFault(const Fault &fault)
    {
        if (fault.times != 0)
            m_faults.push_back(fault);
    }
    void clearFaults()
    {
        m_faults.clear();
        m_callFaults.clear();
    }
    void addCallFault(const CallFault &fault) { m_callFaults.push_back(fault); }
    uint64_t callsMade() const { return m_callCount; }
    // The injected code for this call, if any.
    std::optional<int32_t> fault(const char *call, const Instrument *inst);

    ~VirtualBackend();

private:
    VirtualBackend();
    void startScan(Instrument &inst, bool backToBack = false);
    bool scanHasEnded(const Instrument &inst) const;
    class ScanArrival;
    // The device takes finished scans: one, or a store-to-RAM block whole. Its message goes out
    // with the arrival when that reached the instrument's window, otherwise it is posted.
    void finishScan(uint64_t id, uint64_t token, std::span<ScanData> scans, ScanArrival *arrival = nullptr,
                    QObject *at = nullptr);
    class Pacer;
    Pacer &pacer();
    std::unique_ptr<Pacer> m_pacer;
    // A new instrument of the declaration, its memory recalled from its file when it keeps one.
    std::unique_ptr<Instrument> make(const InstrumentDeclaration &instrument, bool plugged);
    // Lives on the window thread: finished scans are handed to it, or to the measuring windows
    // it watches.
    class Receiver : public QObject {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override;
    };
    Receiver m_receiver;
    std::vector<QPointer<QObject>> m_watched;
    void watch(QObject *window);
    uint64_t m_nextToken = 1;
    void post(Instrument &inst, WPARAM wParam, ScanArrival *arrival = nullptr, QObject *at = nullptr);
    void postDeviceChange(WPARAM event);

    std::vector<std::unique_ptr<Instrument>> m_instruments;
    uint64_t m_nextId = 1;
    bool m_initialized = false;
    int m_port = 0;
    int32_t m_nextHandle = 101;
    std::vector<int32_t> m_staleHandles;  // handles of devices pulled out while activated
    std::vector<LogEntry> m_log;  // a ring once full
    std::size_t m_logNext = 0;    // where the next entry goes
    std::size_t m_logSize = 0;
    std::vector<Fault> m_faults;
    std::vector<CallFault> m_callFaults;
    uint64_t m_callCount = 0;
};

} // namespace platform::virt
