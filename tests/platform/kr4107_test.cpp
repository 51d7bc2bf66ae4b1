/*
 * Tests the virtual KR4107 driver through its QVX_ entry points: listing, activation, size-queried
 * record reads and writes, access codes, measurement timing, triggers and sync, injected faults,
 * plug events, the call log, and instruments declared in "kr4107-virtual.ini" together with their
 * ".eeprom" memory files. Most tests use the Kr4107Test fixture. Its DrivenClock starts at 100000
 * ms and is moved forward by the tests, so each scan-ready message can be checked against an exact
 * tick in MessageSink. Both fixtures call virt::Reset before and after each test, so instruments,
 * faults and logs do not carry over between tests. Kr4107RealClock drives the same driver on the
 * real clock and waits on the Qt event loop instead.
 */
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/kr4107/serialports.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "system_refusal.h"
#include "temp_workdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace kr4107_test {

using namespace platform;

using Message = std::tuple<unsigned, WPARAM, LPARAM>;

// Collects the window messages the driver posts to it, in arrival order, each with the
// GetTickCount value at the moment it was handled. Under the driven clock that value is the
// simulated millisecond.
class MessageSink : public QObject {
public:
    // received and times are parallel: times[i] is the tick at which received[i] arrived, which
    // the timing tests compare against exact values such as 100010.
    std::vector<Message> received;
    std::vector<uint32_t> times;
    bool event(QEvent *e) override
    {
        // Only events that AsWindowMessage recognises are recorded. Any other event goes to
        // QObject::event so the object keeps working as a normal QObject.
        if (const auto *m = AsWindowMessage(e)) {
            received.emplace_back(m->message, m->wParam, m->lParam);
            times.push_back(GetTickCount());
            // Returning true marks the message as handled, so QObject's own processing is skipped
            // for it.
            return true;
        }
        return QObject::event(e);
    }
    // Clears both vectors together so they stay parallel for the next phase of a test.
    void clear()
    {
        received.clear();
        times.clear();
    }
};

// Builds the message expected for a finished scan: WM_SCANREADY with the handle in lParam. wParam
// is 0 for an ordinary scan, the block count for a StoreToRam run (4 below), or the error code of
// a failed scan.
Message scanReady(int32_t handle, WPARAM wParam = 0)
{
    return {WM_SCANREADY, wParam, handle};
}

// Zero-initialises every field and then sets only these, so trigger mode, sync and StoreToRam stay
// at zero unless a test sets them. The pixel range is inclusive: the default 0..99 gives 100
// values, which matches the 100-slot buffers used below.
MeasConfig measConfig(float ms, uint32_t averages, uint16_t start = 0, uint16_t stop = 99)
{
    MeasConfig config{};
    config.StartPixel = start;
    config.StopPixel = stop;
    config.IntegrationTime = ms;
    config.NrOfAverages = averages;
    config.SaturationDetection = SaturationDetect;
    return config;
}

// comPort 0 puts the instrument in the USB session that QVX_Init(0) lists. A nonzero port makes it
// visible only to QVX_Init with that port number, as the COM3 instrument shows.
virt::InstrumentDeclaration instrument(const QString &serial, int comPort = 0)
{
    virt::InstrumentDeclaration s;
    s.serial = serial;
    s.name = QStringLiteral("Virtual ") + serial;
    s.comPort = comPort;
    return s;
}

// Only the serial number of the zeroed identity is filled in. The result is a handle, or
// QVX_NO_HANDLE when no listed instrument has that serial.
int32_t activate(const QString &serial)
{
    DeviceIdentity identity{};
    SetFixedText(identity.SerialNumber, serial);
    return QVX_Activate(identity);
}

class Kr4107Test : public ::testing::Test {
protected:
    // Resetting on both ends keeps one test's instruments, faults and call log out of the next,
    // even when a test fails part way through.
    void SetUp() override { virt::Reset(); }
    void TearDown() override { virt::Reset(); }

    // Adds the instruments, opens the USB session and activates each, preparing `config`.
    std::vector<int32_t> ready(const QStringList &serials, const MeasConfig &config = measConfig(10, 1))
    {
        for (const QString &serial : serials)
            EXPECT_TRUE(virt::AddInstrument(instrument(serial)));
        // QVX_Init returns how many instruments it found, so this check also catches any
        // AddInstrument above that was refused.
        EXPECT_EQ(QVX_Init(0), serials.size());
        std::vector<int32_t> handles;
        for (const QString &serial : serials) {
            // The driver numbers handles from 101 upward in activation order, so the first
            // instrument here gets 101. Several tests below rely on that.
            handles.push_back(activate(serial));
            EXPECT_EQ(QVX_PrepareMeasure(handles.back(), config), QVX_OK);
        }
        return handles;
    }

    // The GetTickCount milliseconds the tests compare against. A scope timestamp counts 10 µs
    // ticks of the same clock, so 100060 ms reads as 10006000.
    DrivenClock clock{100000};
    MessageSink window;
    // Any dialog the driver shows must match an answer queued with answer() beforehand.
    // unanswered() and shown() then tell whether exactly the expected messages appeared.
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(Kr4107Test, WithoutInstrumentsTheDriverFindsNothing)
{
    EXPECT_EQ(QVX_GetNrOfDevices(), 0);
    EXPECT_EQ(QVX_Init(0), 0);
    EXPECT_EQ(QVX_GetNrOfDevices(), 0);
    uint32_t needed = 99;
    // With nothing to list, even a zero-size buffer gets 0 rather than QVX_ERR_SIZE, and needed is
    // set to 0.
    EXPECT_EQ(QVX_GetList(0, needed, nullptr), 0);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(activate(QStringLiteral("ANY")), QVX_NO_HANDLE);
    // A port number of 100 is refused with an error code instead of giving an empty session.
    EXPECT_EQ(QVX_Init(100), QVX_ERR_INVALID_PARAMETER);
}

TEST_F(Kr4107Test, ListsActivatesAndReadsRecordsBySizeQuery)
{
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("USB1"))));
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("COM3"), 3)));
    EXPECT_FALSE(virt::AddInstrument(instrument(QStringLiteral("USB1"))));   // serial taken
    EXPECT_FALSE(virt::AddInstrument(instrument(QStringLiteral("../x"))));   // not a serial
    // Two instruments are declared but only USB1 is in the USB session, because COM3 sits on port
    // 3.
    ASSERT_EQ(QVX_Init(0), 1);

    uint32_t needed = 0;
    // Size query: with size 0 and no buffer the call fails with QVX_ERR_SIZE and reports in needed
    // the bytes one entry takes (75). InjectedFaults below shows two entries needing 150.
    EXPECT_EQ(QVX_GetList(0, needed, nullptr), QVX_ERR_SIZE);
    EXPECT_EQ(needed, 75u);
    DeviceIdentity list[1]{};
    // Passing needed as the buffer size makes the same call succeed and return the number of
    // entries written.
    ASSERT_EQ(QVX_GetList(needed, needed, list), 1);
    EXPECT_EQ(FixedText(list[0].SerialNumber), "USB1");
    EXPECT_EQ(FixedText(list[0].UserFriendlyName), "Virtual USB1");
    EXPECT_EQ(list[0].Status, QVX_STATUS_AVAILABLE);

    // Activation also writes the new status back into the passed list entry, as the next check
    // shows.
    const int32_t handle = QVX_Activate(list[0]);
    EXPECT_EQ(handle, 101);
    EXPECT_EQ(list[0].Status, QVX_STATUS_ACTIVATED);
    // COM3 was not listed in this USB session, so it cannot be activated here even though it
    // exists.
    EXPECT_EQ(activate(QStringLiteral("COM3")), QVX_NO_HANDLE);  // not on this port

    // Parameter reads follow the same size-query rule: needed becomes sizeof(DeviceConfig), and a
    // buffer even one byte smaller is still refused.
    EXPECT_EQ(QVX_GetParameter(handle, 0, needed, nullptr), QVX_ERR_SIZE);
    EXPECT_EQ(needed, sizeof(DeviceConfig));
    auto config = std::make_unique<DeviceConfig>();
    EXPECT_EQ(QVX_GetParameter(handle, needed - 1, needed, config.get()), QVX_ERR_SIZE);
    ASSERT_EQ(QVX_GetParameter(handle, needed, needed, config.get()), QVX_OK);
    // The record read through the driver is byte for byte the virtual instrument's stored memory.
    EXPECT_EQ(RecordBytes(*config), RecordBytes(*virt::Eeprom(QStringLiteral("USB1"))));
    EXPECT_EQ(config->DetectorType, DetectorSonyILX554);
    EXPECT_EQ(config->NrPixels, 2048);
    EXPECT_EQ(config->StandAloneMeas.StopPixel, 2047);

    // The access code is the one the program holds. Secure reads use the same size-query rule as
    // parameter reads.
    const std::string_view code = Kr4107AccessCode();
    SecureBlock block{};
    EXPECT_EQ(QVX_GetSecure(handle, 0, code, needed, nullptr), QVX_ERR_SIZE);
    EXPECT_EQ(needed, sizeof(SecureBlock));
    ASSERT_EQ(QVX_GetSecure(handle, needed, code, needed, &block), QVX_OK);
    EXPECT_EQ(FixedText(block.SerialNumber), "USB1");
    EXPECT_EQ(block.SyncRole, '0');

    // Writes stay in the device for the rest of the run, across sessions.
    block.SyncRole = '3';
    EXPECT_EQ(QVX_SetSecure(handle, code, block), QVX_OK);
    SetFixedText(config->FriendlyName, QStringLiteral("Renamed"));
    EXPECT_EQ(QVX_SetParameter(handle, *config), QVX_OK);
    // Ending the session and starting a new one proves the writes were kept in the instrument and
    // not only in the session.
    EXPECT_EQ(QVX_Done(), QVX_OK);
    ASSERT_EQ(QVX_Init(0), 1);
    // A size of 75 fits exactly one entry.
    ASSERT_EQ(QVX_GetList(75, needed, list), 1);
    EXPECT_EQ(FixedText(list[0].UserFriendlyName), "Renamed");
    EXPECT_EQ(virt::Secure(QStringLiteral("USB1"))->SyncRole, '3');

    // A serial port session sees only the instruments on that port.
    EXPECT_EQ(virt::ComPorts(), std::vector<int>{3});
    // The port-3 session lists COM3 and not USB1.
    EXPECT_EQ(QVX_Init(3), 1);
    ASSERT_EQ(QVX_GetList(75, needed, list), 1);
    EXPECT_EQ(FixedText(list[0].SerialNumber), "COM3");
}

TEST_F(Kr4107Test, WrongAccessCodeIsRefused)
{
    const int32_t handle = ready({QStringLiteral("S1")})[0];
    const SecureBlock original = *virt::Secure(QStringLiteral("S1"));
    SecureBlock block{};
    block.SyncRole = '1';
    uint32_t needed = 0;
    // Both a wrong four-letter code and an empty code are refused, for reading and for writing
    // alike.
    for (const std::string_view wrong : {std::string_view("xxxx"), std::string_view()}) {
        EXPECT_EQ(QVX_GetSecure(handle, sizeof block, wrong, needed, &block), QVX_ERR_ACCESS_DENIED);
        EXPECT_EQ(QVX_SetSecure(handle, wrong, block), QVX_ERR_ACCESS_DENIED);
    }
    // None of the refused writes reached the instrument's secure record.
    EXPECT_EQ(RecordBytes(*virt::Secure(QStringLiteral("S1"))), RecordBytes(original));
    // The program's setting is what it passes; a setting that differs from the devices' key fails.
    SetKr4107AccessCode("abcd");
    EXPECT_EQ(QVX_GetSecure(handle, sizeof block, Kr4107AccessCode(), needed, &block),
              QVX_ERR_ACCESS_DENIED);
}

TEST_F(Kr4107Test, NoHandleUnknownHandleAndDeactivatedHandleAreRefused)
{
    const int32_t handle = ready({QStringLiteral("S1")})[0];
    // After deactivation this handle is refused like one that was never handed out.
    ASSERT_EQ(QVX_Deactivate(handle), QVX_OK);
    auto config = std::make_unique<DeviceConfig>();
    const MeasConfig meas = measConfig(10, 1);
    // One lambda per handle-taking entry point. Each gets buffers and arguments that would be
    // accepted with a valid handle, so the handle check is the only thing that can fail.
    const std::vector<std::function<int32_t(int32_t)>> calls = {
        [](int32_t h) { return QVX_Deactivate(h); },
        [&](int32_t h) { uint32_t n; return QVX_GetParameter(h, sizeof *config, n, config.get()); },
        [&](int32_t h) { return QVX_SetParameter(h, *config); },
        [](int32_t h) { uint32_t n; SecureBlock b; return QVX_GetSecure(h, sizeof b, Kr4107AccessCode(), n, &b); },
        [&](int32_t h) { return QVX_PrepareMeasure(h, meas); },
        [this](int32_t h) { return QVX_Measure(h, &window, 1); },
        [](int32_t h) { return QVX_StopMeasure(h); },
        [](int32_t h) { uint32_t t; double d[100]; return QVX_GetScopeData(h, t, d, 100); },
        [](int32_t h) { uint8_t f[100]; return QVX_GetSaturatedPixels(h, f, 100); },
        [](int32_t h) { float v; return QVX_GetAnalogIn(h, 6, v); },
        [](int32_t h) { uint8_t v; return QVX_GetDigIn(h, 0, v); },
        [](int32_t h) { return QVX_SetDigOut(h, 3, 1); },
        [](int32_t h) { return QVX_SetAnalogOut(h, 0, 1.0f); },
        [](int32_t h) { return QVX_SetPwmOut(h, 0, 1000, 50); },
        [](int32_t h) { return QVX_SetSyncMode(h, 1); },
        [](int32_t h) { return QVX_SetPrescanMode(h, true); },
        [](int32_t h) { return QVX_UseHighResAdc(h, true); },
        [](int32_t h) { VersionText a, b, c; return QVX_GetVersionInfo(h, a, b, c); },
    };
    // Covers the no-handle value, a number never issued, zero, and a handle that was valid before
    // it was deactivated. The streamed index and handle name the failing combination.
    for (const int32_t bad : {QVX_NO_HANDLE, 4711, 0, handle})
        for (std::size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i](bad), QVX_ERR_INVALID_HANDLE) << "call " << i << " handle " << bad;
    // The refused SetDigOut left the device's output 3 at 0.
    EXPECT_EQ(virt::DigitalOutput(QStringLiteral("S1"), 3), 0);
}

TEST_F(Kr4107Test, ScanIsPostedAfterIntegrationTimeTimesAverages)
{
    // 20 ms integration with 3 averages gives 60 ms per scan. Pixels 100..199 give 100 values.
    const int32_t handle = ready({QStringLiteral("S1")}, measConfig(20, 3, 100, 199))[0];
    ASSERT_EQ(QVX_Measure(handle, &window, 1), QVX_OK);
    EXPECT_EQ(virt::State(QStringLiteral("S1")), virt::MeasureState::Scanning);
    // At 59 ms nothing has been posted yet. The scan is posted at exactly 60 ms, so it arrives at
    // 100000 + 60.
    clock.advance(59);
    EXPECT_TRUE(window.received.empty());
    clock.advance(1);
    ASSERT_EQ(window.received, std::vector<Message>{scanReady(handle)});
    EXPECT_EQ(window.times[0], 100060u);
    EXPECT_EQ(virt::State(QStringLiteral("S1")), virt::MeasureState::Idle);

    std::vector<double> counts(100, -1.0);
    uint32_t timestamp = 0;
    // 99 slots are one too few for the 100 pixels of 100..199.
    EXPECT_EQ(QVX_GetScopeData(handle, timestamp, counts.data(), 99), QVX_ERR_SIZE);
    ASSERT_EQ(QVX_GetScopeData(handle, timestamp, counts.data(), counts.size()), QVX_OK);
    // The scan ended at 100060 ms, which is 10006000 ticks of 10 µs.
    EXPECT_EQ(timestamp, 100060u * 100u);  // 10 µs ticks
    // The buffer started at -1, so a minimum above 300 shows that every one of the 100 slots was
    // filled.
    EXPECT_GT(*std::min_element(counts.begin(), counts.end()), 300.0);
    // Flags start at 7, so counting 100 zeros shows each flag was written and no pixel was
    // saturated.
    std::vector<uint8_t> flags(100, 7);
    ASSERT_EQ(QVX_GetSaturatedPixels(handle, flags.data(), flags.size()), QVX_OK);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 0), 100);

    // A measurement of one scan posts nothing more, however long the clock runs.
    clock.advance(1000);
    EXPECT_EQ(window.received.size(), 1u);
}

TEST_F(Kr4107Test, NScansContinuousAndStop)
{
    const int32_t handle = ready({QStringLiteral("S1")})[0];
    // Zero and negative counts other than -1 are refused. -1 means continuous, as used below.
    EXPECT_EQ(QVX_Measure(handle, &window, 0), QVX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QVX_Measure(handle, &window, -2), QVX_ERR_INVALID_PARAMETER);

    ASSERT_EQ(QVX_Measure(handle, &window, 3), QVX_OK);
    // A second Measure while scans are still pending is refused as busy.
    EXPECT_EQ(QVX_Measure(handle, &window, 1), QVX_ERR_BUSY);
    clock.advance(100);
    // At 10 ms per scan, three scans end at 100010, 100020 and 100030, each posted when it ends.
    EXPECT_EQ(window.received, std::vector<Message>(3, scanReady(handle)));
    EXPECT_EQ(window.times, (std::vector<uint32_t>{100010, 100020, 100030}));
    window.clear();

    ASSERT_EQ(QVX_Measure(handle, &window, -1), QVX_OK);
    // The clock stands at 100100, so 55 ms of continuous scanning completes scans at +10 to +50:
    // five messages.
    clock.advance(55);
    EXPECT_EQ(window.received.size(), 5u);
    EXPECT_EQ(QVX_StopMeasure(handle), QVX_OK);
    clock.advance(100);
    // After the stop no further scan is posted.
    EXPECT_EQ(window.received.size(), 5u);
    EXPECT_EQ(QVX_StopMeasure(handle), QVX_OK);  // stopping an idle device is harmless
    // Three scans from the counted run plus five from the continuous run.
    EXPECT_EQ(virt::ScansTaken(QStringLiteral("S1")), 8u);
}

TEST_F(Kr4107Test, ExternalTriggerStartsTheScansOfAMeasureCall)
{
    const QString serial = QStringLiteral("S1");
    MeasConfig config = measConfig(10, 1);
    config.TriggerMode = TriggerHardware;
    config.TriggerSource = SourceExternal;
    const int32_t handle = ready({serial}, config)[0];
    // FireTrigger returns false when no measurement is waiting for a trigger.
    EXPECT_FALSE(virt::FireTrigger(serial));  // not armed

    // With a hardware trigger, Measure only arms the instrument: a full second passes without a
    // scan.
    ASSERT_EQ(QVX_Measure(handle, &window, 3), QVX_OK);
    clock.advance(1000);
    EXPECT_TRUE(window.received.empty());
    EXPECT_EQ(virt::State(serial), virt::MeasureState::WaitingForTrigger);
    EXPECT_TRUE(virt::FireTrigger(serial));  // an edge runs the whole burst
    EXPECT_FALSE(virt::FireTrigger(serial)); // busy scanning
    clock.advance(1000);
    // The edge came at 101000, so the three 10 ms scans end at 101010, 101020 and 101030.
    EXPECT_EQ(window.times, (std::vector<uint32_t>{101010, 101020, 101030}));
    EXPECT_EQ(virt::State(serial), virt::MeasureState::Idle);
    window.clear();

    // Level trigger: one scan per trigger.
    config.TriggerSourceType = SourceLevel;
    // Re-preparing with SourceLevel changes how each trigger is used. Each fire now gives a single
    // scan, so two fires are needed for Measure's two scans.
    ASSERT_EQ(QVX_PrepareMeasure(handle, config), QVX_OK);
    ASSERT_EQ(QVX_Measure(handle, &window, 2), QVX_OK);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(virt::FireTrigger(serial));
        clock.advance(500);
        EXPECT_EQ(window.received.size(), std::size_t(i + 1));
    }
    EXPECT_EQ(virt::State(serial), virt::MeasureState::Idle);
    // Both scans are done, so nothing is armed and the trigger is refused.
    EXPECT_FALSE(virt::FireTrigger(serial));
}

TEST_F(Kr4107Test, SyncMasterTriggersTheArmedSlaves)
{
    // handles[0] is the master-to-be M; handles[1] and [2] are the slaves, armed below with 15 ms
    // scans on the sync source.
    const auto handles = ready({QStringLiteral("M"), QStringLiteral("S1"), QStringLiteral("S2")});
    MeasConfig slave = measConfig(15, 1);
    slave.TriggerMode = TriggerHardware;
    slave.TriggerSource = SourceSync;
    for (int i : {1, 2}) {
        ASSERT_EQ(QVX_PrepareMeasure(handles[i], slave), QVX_OK);
        ASSERT_EQ(QVX_Measure(handles[i], &window, 1), QVX_OK);
    }
    // Without a sync master nothing triggers the slaves.
    ASSERT_EQ(QVX_Measure(handles[0], &window, 1), QVX_OK);
    clock.advance(100);
    EXPECT_EQ(window.received, std::vector<Message>{scanReady(handles[0])});
    window.clear();

    // Sync mode 1 makes M the master, as virt::SyncMaster confirms.
    ASSERT_EQ(QVX_SetSyncMode(handles[0], 1), QVX_OK);
    EXPECT_TRUE(virt::SyncMaster(QStringLiteral("M")));
    // The clock is at 100100. M scans 100100–100110 and 100110–100120. The slaves are triggered at
    // 100100 and end 15 ms later at 100115. Having been asked for one scan each, they ignore M's
    // second start.
    ASSERT_EQ(QVX_Measure(handles[0], &window, 2), QVX_OK);
    clock.advance(100);
    // Each master scan start triggers the waiting slaves; they take one scan per measure call.
    EXPECT_EQ(window.received, (std::vector<Message>{scanReady(handles[0]), scanReady(handles[1]),
                                                    scanReady(handles[2]), scanReady(handles[0])}));
    EXPECT_EQ(window.times, (std::vector<uint32_t>{100110, 100115, 100115, 100120}));
    window.clear();

    // Slaves as fast as the master take a scan at every master scan, also when a scan of theirs
    // ends at the very moment the master starts its next.
    slave.IntegrationTime = 10;
    for (int i : {1, 2}) {
        ASSERT_EQ(QVX_PrepareMeasure(handles[i], slave), QVX_OK);
        ASSERT_EQ(QVX_Measure(handles[i], &window, 2), QVX_OK);
    }
    ASSERT_EQ(QVX_Measure(handles[0], &window, 2), QVX_OK);
    clock.advance(100);
    for (int i : {0, 1, 2})
        EXPECT_EQ(std::count(window.received.begin(), window.received.end(), scanReady(handles[i])), 2) << i;
    EXPECT_EQ(window.times.back(), 100220u);
}

TEST_F(Kr4107Test, StoreToRamPostsOneBlockAndIsReadScanByScan)
{
    // 5 ms scans over pixels 10..19 (10 values), four of them kept in RAM before anything is
    // posted.
    MeasConfig config = measConfig(5, 1, 10, 19);
    config.StoreToRam = 4;
    const int32_t handle = ready({QStringLiteral("S1")}, config)[0];
    ASSERT_EQ(QVX_Measure(handle, &window, 1), QVX_OK);
    // Four scans take 20 ms, so nothing is posted at 19 ms and one message at 20 ms, with the
    // block count 4 in wParam.
    clock.advance(19);
    EXPECT_TRUE(window.received.empty());
    clock.advance(1);
    ASSERT_EQ(window.received, std::vector<Message>{scanReady(handle, 4)});
    // Each read returns the next stored scan. Scan i ended at 100005 + 5·i ms, stamped in 10 µs
    // ticks.
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t timestamp = 0;
        double counts[10];
        ASSERT_EQ(QVX_GetScopeData(handle, timestamp, counts, 10), QVX_OK);
        EXPECT_EQ(timestamp, (100005u + 5u * i) * 100u);
    }
    // One block was asked for, so no further message comes.
    clock.advance(100);
    EXPECT_EQ(window.received.size(), 1u);
}

TEST_F(Kr4107Test, FailedScanEndsTheMeasurementWithANegativeWParam)
{
    const int32_t handle = ready({QStringLiteral("S1")})[0];
    ASSERT_EQ(QVX_Measure(handle, &window, -1), QVX_OK);
    // The first continuous scan has been posted by now; the injected failure hits the next one.
    clock.advance(10);
    virt::FailNextScan(QStringLiteral("S1"), QVX_ERR_COMMUNICATION);
    clock.advance(100);
    // The failure is posted with its error code in wParam and ends the continuous run, so no
    // further scan message follows.
    EXPECT_EQ(window.received,
              (std::vector<Message>{scanReady(handle), scanReady(handle, QVX_ERR_COMMUNICATION)}));
    EXPECT_EQ(virt::State(QStringLiteral("S1")), virt::MeasureState::Idle);
}

TEST_F(Kr4107Test, InjectedFaults)
{
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("A"))));
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("B"))));
    ASSERT_EQ(QVX_Init(0), 2);

    // Activation of A fails three times and answers on the fourth attempt; B is unaffected.
    virt::InjectFault({.call = "QVX_Activate", .times = 3, .serial = "A"});
    // A's failing attempts hand out no handle, so B gets 101 and A later gets 102.
    EXPECT_EQ(activate(QStringLiteral("B")), 101);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(activate(QStringLiteral("A")), QVX_NO_HANDLE);
    const int32_t a = activate(QStringLiteral("A"));
    EXPECT_EQ(a, 102);

    // The size query answers; the read itself fails once.
    virt::InjectFault({.call = "QVX_GetParameter", .code = -42, .skip = 1});
    auto config = std::make_unique<DeviceConfig>();
    uint32_t needed = 0;
    EXPECT_EQ(QVX_GetParameter(a, 0, needed, nullptr), QVX_ERR_SIZE);
    EXPECT_EQ(QVX_GetParameter(a, needed, needed, config.get()), -42);
    EXPECT_EQ(QVX_GetParameter(a, needed, needed, config.get()), QVX_OK);

    // Always: a failing call does nothing, until the faults are cleared.
    virt::InjectFault({.call = "QVX_SetDigOut", .code = -7, .times = virt::Always});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QVX_SetDigOut(a, 3, 1), -7);
    // A failing call leaves the device untouched, so output 3 is still 0.
    EXPECT_EQ(virt::DigitalOutput(QStringLiteral("A"), 3), 0);
    virt::ClearFaults();
    EXPECT_EQ(QVX_SetDigOut(a, 3, 1), QVX_OK);
    EXPECT_EQ(virt::DigitalOutput(QStringLiteral("A"), 3), 1);

    // A list that claims more entries than it holds writes only the real ones.
    virt::ReportExtraListEntries(3);
    DeviceIdentity list[3]{};
    // 99 is a sentinel: the third slot must not be written, because only two real entries exist.
    list[2].Status = 99;
    EXPECT_EQ(QVX_GetList(sizeof list, needed, list), 5);
    EXPECT_EQ(needed, 150u);
    EXPECT_EQ(list[2].Status, 99);
}

TEST_F(Kr4107Test, PlugAndUnplugPostDeviceChangeToTheRegisteredWindow)
{
    const QString serial = QStringLiteral("S1");
    const int32_t handle = ready({serial})[0];
    MessageSink main;
    // The registered window receives device-change notices, separate from the scan window.
    ASSERT_EQ(QVX_Register(&main), QVX_OK);
    ASSERT_EQ(QVX_Measure(handle, &window, -1), QVX_OK);
    clock.advance(10);
    EXPECT_EQ(window.received.size(), 1u);

    ASSERT_TRUE(virt::Unplug(serial));
    // Unplugging an instrument that is already unplugged is refused.
    EXPECT_FALSE(virt::Unplug(serial));
    clock.advance(100);
    EXPECT_EQ(main.received, (std::vector<Message>{{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                                                    DBT_DEVTYP_DEVICEINTERFACE}}));
    // The continuous run stopped with the unplug: still only the scan from before it.
    EXPECT_EQ(window.received.size(), 1u);  // the unplugged device stopped
    EXPECT_EQ(QVX_GetNrOfDevices(), 0);
    float volts = 0;
    // An old handle to an unplugged instrument reports DEVICE_GONE rather than INVALID_HANDLE, and
    // the serial can no longer be activated.
    EXPECT_EQ(QVX_GetAnalogIn(handle, 6, volts), QVX_ERR_DEVICE_GONE);
    EXPECT_EQ(activate(serial), QVX_NO_HANDLE);
    main.clear();

    ASSERT_TRUE(virt::Plug(serial));
    // settle lets the pending arrival notice be delivered.
    clock.settle();
    EXPECT_EQ(main.received, (std::vector<Message>{{WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                                                    DBT_DEVTYP_DEVICEINTERFACE}}));
    EXPECT_EQ(QVX_GetNrOfDevices(), 1);
    // The replugged instrument does not revive the old handle. The first call reports it gone, and
    // from then on the handle is unknown.
    EXPECT_EQ(QVX_Deactivate(handle), QVX_ERR_DEVICE_GONE);
    EXPECT_EQ(QVX_Deactivate(handle), QVX_ERR_INVALID_HANDLE);  // forgotten after its deactivation
    const int32_t again = activate(serial);
    // Handle numbers are not reused: the new activation gets 102 after 101.
    EXPECT_EQ(again, 102);
    EXPECT_EQ(QVX_GetAnalogIn(again, 6, volts), QVX_OK);
}

// Made anew as another detector while unplugged, the instrument measures as that detector, and
// the log of its serial number's scans goes on: numbered on from the 3 before, the 2 stops (a
// stop and the unplug) counted.
TEST_F(Kr4107Test, ARedeclaredInstrumentsScanLogGoesOn)
{
    const QString serial = QStringLiteral("S1");
    const int32_t handle = ready({serial})[0];
    ASSERT_EQ(QVX_Measure(handle, &window, 3), QVX_OK);
    clock.advance(100);
    ASSERT_EQ(QVX_StopMeasure(handle), QVX_OK);
    ASSERT_TRUE(virt::Unplug(serial));
    // Redeclared as a TCD1304 instrument under the same serial and name while unplugged.
    ASSERT_TRUE(virt::Redeclare(virt::Tcd1304Instrument(serial, QStringLiteral("Virtual S1"))));
    ASSERT_TRUE(virt::Plug(serial));
    const int32_t again = activate(serial);
    ASSERT_EQ(QVX_PrepareMeasure(again, measConfig(10, 1)), QVX_OK);
    ASSERT_EQ(QVX_Measure(again, &window, 1), QVX_OK);
    clock.advance(100);

    EXPECT_EQ(virt::Eeprom(serial)->NrPixels, 3648);
    // Three scans before the stop plus one after the replug.
    EXPECT_EQ(virt::ScansTaken(serial), 4u);
    EXPECT_EQ(virt::Stops(serial), 2u);
    const auto &scans = virt::FinishedScans(serial);
    ASSERT_EQ(scans.size(), 4u);
    // Scan numbers start at 0, so the fourth scan is number 3. It carries the two stops counted so
    // far.
    EXPECT_EQ(scans.back().number, 3u);
    EXPECT_EQ(scans.back().stops, 2u);
}

TEST_F(Kr4107Test, CallLogKeepsEveryCallInOrderWithoutTheAccessCode)
{
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("S1"))));
    // Return values are ignored here; only the log matters.
    QVX_Init(0);
    QVX_Register(&window);
    const int32_t h = activate(QStringLiteral("S1"));
    uint32_t needed = 0;
    SecureBlock block{};
    QVX_GetSecure(h, sizeof block, Kr4107AccessCode(), needed, &block);
    QVX_PrepareMeasure(h, measConfig(10, 1));
    QVX_Measure(h, &window, 1);
    QVX_SetDigOut(h, 3, 0);
    QVX_SetAnalogOut(h, 1, 2.5f);
    QVX_SetPwmOut(h, 0, 1000, 50);
    QVX_StopMeasure(4711);
    QVX_Done();
    // Each entry holds the call name and its arguments. GetSecure shows the handle and the size
    // argument (here sizeof block) but not the code, Register shows no window, and the call with
    // unknown handle 4711 is logged all the same.
    const QStringList expected = {
        "QVX_Init(0)",           "QVX_Register()",        "QVX_Activate(S1)",
        "QVX_GetSecure(101,2044)", "QVX_PrepareMeasure(101)", "QVX_Measure(101,1)",
        "QVX_SetDigOut(101,3,0)", "QVX_SetAnalogOut(101,1,2.5)", "QVX_SetPwmOut(101,0,1000,50)",
        "QVX_StopMeasure(4711)", "QVX_Done()",
    };
    EXPECT_EQ(virt::CallLog(), expected);
    // The access code's text appears nowhere in the joined log.
    EXPECT_FALSE(virt::CallLog().join(' ').contains(QString::fromLatin1(
        Kr4107AccessCode().data(), qsizetype(Kr4107AccessCode().size()))));
    virt::ClearCallLog();
    EXPECT_TRUE(virt::CallLog().isEmpty());
}

TEST_F(Kr4107Test, InputsOutputsAndVersions)
{
    virt::InstrumentDeclaration tcd = virt::Tcd1304Instrument(QStringLiteral("T1"), QStringLiteral("Tcd"));
    // The TCD instrument gets no high-resolution ADC and a library version of its own, both
    // checked below.
    tcd.highResAdc = false;
    tcd.libraryVersion = QStringLiteral("1.6.3");
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("S1"))));
    ASSERT_TRUE(virt::AddInstrument(tcd));
    ASSERT_EQ(QVX_Init(0), 2);
    const int32_t s = activate(QStringLiteral("S1"));
    const int32_t t = activate(QStringLiteral("T1"));

    virt::SetAnalogInput(QStringLiteral("S1"), QVX_AIN_BOARD_THERMISTOR, 1.75f);
    virt::SetDigitalInput(QStringLiteral("S1"), 2, 1);
    float volts = 0;
    uint8_t level = 0;
    EXPECT_EQ(QVX_GetAnalogIn(s, QVX_AIN_BOARD_THERMISTOR, volts), QVX_OK);
    EXPECT_EQ(volts, 1.75f);
    EXPECT_EQ(QVX_GetAnalogIn(s, QVX_AIN_BATTERY, volts), QVX_OK);
    // The battery input was never set and reads 5.0 V.
    EXPECT_EQ(volts, 5.0f);
    EXPECT_EQ(QVX_GetDigIn(s, 2, level), QVX_OK);
    EXPECT_EQ(level, 1);
    // Digital input 3 and analog input 8 are refused as invalid parameters on this instrument.
    EXPECT_EQ(QVX_GetDigIn(s, 3, level), QVX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QVX_GetAnalogIn(s, 8, volts), QVX_ERR_INVALID_PARAMETER);

    EXPECT_EQ(QVX_SetDigOut(s, 7, 1), QVX_OK);
    // Output 7 accepts 1 but refuses the value 2, and analog output 2 is refused.
    EXPECT_EQ(QVX_SetDigOut(s, 7, 2), QVX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QVX_SetAnalogOut(s, 1, 3.25f), QVX_OK);
    EXPECT_EQ(QVX_SetAnalogOut(s, 2, 1.0f), QVX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(QVX_SetPwmOut(s, 0, 2000, 30), QVX_OK);
    // A duty cycle of 101 is refused; 30 is accepted.
    EXPECT_EQ(QVX_SetPwmOut(s, 0, 2000, 101), QVX_ERR_INVALID_PARAMETER);
    EXPECT_EQ(virt::DigitalOutput(QStringLiteral("S1"), 7), 1);
    EXPECT_EQ(virt::AnalogOutput(QStringLiteral("S1"), 1), 3.25f);
    EXPECT_EQ(virt::PwmOutput(QStringLiteral("S1"), 0), (virt::PwmSetting{2000, 30}));

    // Prescan mode is refused on the ILX554 instrument and accepted on the TCD1304 one.
    EXPECT_EQ(QVX_SetPrescanMode(s, true), QVX_ERR_NOT_SUPPORTED);
    EXPECT_EQ(QVX_SetPrescanMode(t, true), QVX_OK);
    EXPECT_TRUE(virt::PrescanMode(QStringLiteral("T1")));
    // Success is any non-negative result. The instrument declared without a high-res ADC gives a
    // negative one and stays off.
    EXPECT_GE(QVX_UseHighResAdc(s, true), 0);
    EXPECT_LT(QVX_UseHighResAdc(t, true), 0);
    EXPECT_TRUE(virt::HighResAdcOn(QStringLiteral("S1")));
    EXPECT_FALSE(virt::HighResAdcOn(QStringLiteral("T1")));

    VersionText fpga, firmware, library;
    ASSERT_EQ(QVX_GetVersionInfo(t, fpga, firmware, library), QVX_OK);
    EXPECT_EQ(FixedText(firmware), "001.020.000.000");
    EXPECT_EQ(FixedText(library), "1.6.3");
}

TEST_F(Kr4107Test, ActivatedDeviceMeasuresWithItsStandAloneSettingsAndRefusesBadConfigs)
{
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("S1"))));
    ASSERT_EQ(QVX_Init(0), 1);
    const int32_t h = activate(QStringLiteral("S1"));
    // No PrepareMeasure was made, so the scan uses the stand-alone settings in the instrument's
    // memory: 10 ms over pixels 0..2047.
    ASSERT_EQ(QVX_Measure(h, &window, 1), QVX_OK);
    clock.advance(10);  // 10 ms stand-alone integration time
    ASSERT_EQ(window.received.size(), 1u);
    std::vector<double> counts(2048);
    uint32_t timestamp = 0;
    // The stand-alone range holds 2048 pixels, so 2047 slots are too few.
    EXPECT_EQ(QVX_GetScopeData(h, timestamp, counts.data(), 2047), QVX_ERR_SIZE);
    EXPECT_EQ(QVX_GetScopeData(h, timestamp, counts.data(), 2048), QVX_OK);

    struct Case {
        MeasConfig config;
        int32_t result;
    };
    // Stop 2048 lies past the last pixel, 50..49 is reversed, 0 ms and 600001 ms are out of range,
    // and 0 averages is refused. The full range at exactly 600000 ms is accepted, so that bound is
    // inclusive.
    const Case cases[] = {
        {measConfig(10, 1, 0, 2048), QVX_ERR_PIXEL_RANGE},
        {measConfig(10, 1, 50, 49), QVX_ERR_PIXEL_RANGE},
        {measConfig(0, 1), QVX_ERR_INTEGRATION_TIME},
        {measConfig(600001, 1), QVX_ERR_INTEGRATION_TIME},
        {measConfig(10, 0), QVX_ERR_INVALID_PARAMETER},
        {measConfig(600000, 1, 0, 2047), QVX_OK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVX_PrepareMeasure(h, c.config), c.result)
            << c.config.IntegrationTime << " " << c.config.StartPixel << ".." << c.config.StopPixel;
}

TEST_F(Kr4107Test, IniFileDeclaresInstruments)
{
    testsupport::TempWorkDir dir;
    QFile file(dir.file(QStringLiteral("kr4107-virtual.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // [Left] has DetectorType 5 and space-separated coefficients. [Right] uses commas and sits on
    // port 4. [Broken] has a Pixels value that is not a number, so the whole section is dropped.
    file.write("[Left]\n"
               "Serial=VX1001\n"
               "Name=Left channel, blue\n"
               "DetectorType=5\n"
               "Coefficients=180.5 0.25 -2E-6\n"
               "SyncRole=3\n"
               "[Right]\n"
               "Serial=VX1002\n"
               "Name=Right channel\n"
               "Pixels=1024\n"
               "Coefficients=500, 0.4, 0, 0, 0\n"
               "Port=4\n"
               "[Broken]\n"
               "Serial=VX1003\n"
               "Pixels=many\n");
    file.close();

    // The section that declares nothing is named once, not at every session.
    dialogs.answer("kr4107-virtual.ini: section [Broken] was skipped (Pixels is not usable).");
    // The USB session lists only VX1001; VX1002 is on port 4.
    ASSERT_EQ(QVX_Init(0), 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(virt::Instruments(), (QStringList{"VX1001", "VX1002"}));
    const DeviceConfig &left = *virt::Eeprom(QStringLiteral("VX1001"));
    EXPECT_EQ(FixedText(left.FriendlyName), "Left channel, blue");
    // DetectorType 5 yields a TCD1304 with its 3648 pixels, since the section sets no Pixels.
    EXPECT_EQ(left.DetectorType, DetectorTCD1304);
    EXPECT_EQ(left.NrPixels, 3648);
    EXPECT_EQ(left.WavelengthFit[0], 180.5f);
    EXPECT_EQ(left.WavelengthFit[1], 0.25f);
    EXPECT_EQ(left.WavelengthFit[2], -2e-6f);
    EXPECT_EQ(virt::Secure(QStringLiteral("VX1001"))->SyncRole, '3');
    const DeviceConfig &right = *virt::Eeprom(QStringLiteral("VX1002"));
    EXPECT_EQ(right.NrPixels, 1024);
    EXPECT_EQ(right.WavelengthFit[0], 500.0f);
    EXPECT_EQ(right.WavelengthFit[1], 0.4f);

    // The serial-port instrument's port is offered beside the system's, and answers.
    const std::vector<SerialPort> ports = SerialPorts();
    EXPECT_TRUE(std::any_of(ports.begin(), ports.end(), [](const SerialPort &p) {
        return p.number == 4 && p.name == "COM4" && p.systemPort.isEmpty();
    }));
    // A new session adds no duplicates.
    EXPECT_EQ(QVX_Init(4), 1);
    EXPECT_EQ(QVX_Init(0), 1);
    EXPECT_EQ(virt::Instruments().size(), 2);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

TEST_F(Kr4107Test, EditingTheIniFileWhileRunningUnplugsAndPlugsItsInstruments)
{
    testsupport::TempWorkDir dir;
    // A local clock for this test, started with the default value; the waits below advance it.
    DrivenClock clock;
    // QSaveFile writes to a temporary file and renames it over the old one on commit, so the watch
    // sees a replacement rather than an edit in place.
    const auto writeIni = [&](const QByteArray &text) {
        QSaveFile file(dir.file(QStringLiteral("kr4107-virtual.ini")));  // replaced, as editors do
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    };
    MessageSink main;
    // Lets the watch see the change (the file system reports at once) and its quiet time pass.
    const auto awaitMessages = [&](std::size_t count, int limitMs = 30000) {
        QElapsedTimer wall;
        wall.start();
        // Each round handles Qt events (where the file change arrives) and moves the clock 100 ms.
        // The final 1000 ms lets any remaining quiet time expire before the messages are checked.
        while (main.received.size() < count && wall.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock.advance(100);
        }
        clock.advance(1000);
    };
    const Message removal{WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE};
    const Message arrival{WM_DEVICECHANGE, DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE};

    writeIni("[A]\nSerial=VXA\n[B]\nSerial=VXB\n");
    ASSERT_EQ(QVX_Init(0), 2);
    ASSERT_EQ(QVX_Register(&main), QVX_OK);
    // Added in code, not through the file, so later edits of the file must not remove it.
    ASSERT_TRUE(virt::AddInstrument(instrument("TEST1")));  // not the file's: left alone

    // A leaves and C arrives: one removal and one arrival notice.
    writeIni("[B]\nSerial=VXB\n[C]\nSerial=VXC\n");
    awaitMessages(2);
    EXPECT_EQ(main.received, (std::vector<Message>{removal, arrival}));
    // The USB session now holds B, the test's instrument and C.
    EXPECT_EQ(QVX_Init(0), 3) << "B, the test's instrument and C";

    main.clear();
    // Rewriting identical content must post nothing; the short 300 ms limit keeps the empty wait
    // brief.
    writeIni("[B]\nSerial=VXB\n[C]\nSerial=VXC\n");  // the same again
    awaitMessages(1, 300);
    EXPECT_TRUE(main.received.empty());

    writeIni("[A]\nSerial=VXA\n[C]\nSerial=VXC\n");
    awaitMessages(2);
    EXPECT_EQ(main.received, (std::vector<Message>{removal, arrival}));
    EXPECT_EQ(QVX_Init(0), 3) << "A back, B gone";

    // A's section changed while it is unplugged: another detector comes back under its serial.
    main.clear();
    // A leaves here. received is not cleared before the next write, so the removal and the
    // following arrival are checked together.
    writeIni("[C]\nSerial=VXC\n");
    awaitMessages(1);
    // A returns with DetectorType 5 and comes back as a TCD1304 with 3648 pixels.
    writeIni("[A]\nSerial=VXA\nDetectorType=5\n[C]\nSerial=VXC\n");
    awaitMessages(2);
    EXPECT_EQ(main.received, (std::vector<Message>{removal, arrival}));
    ASSERT_NE(virt::Eeprom("VXA"), nullptr);
    EXPECT_EQ(virt::Eeprom("VXA")->DetectorType, DetectorTCD1304);
    EXPECT_EQ(virt::Eeprom("VXA")->NrPixels, 3648);
}

TEST_F(Kr4107Test, IniValuesBeyondTheirFieldsDeclareNothing)
{
    struct Case {
        const char *key;
        int length;
        bool declared;
    };
    // Name takes up to 64 characters, and the versions up to 16. One character more makes the
    // value unusable and drops the whole section.
    const Case cases[] = {
        {"Name", 64, true},           {"Name", 65, false},           {"Name", 70, false},
        {"FpgaVersion", 16, true},    {"FpgaVersion", 20, false},    {"FirmwareVersion", 17, false},
        {"LibraryVersion", 16, true}, {"LibraryVersion", 17, false},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh reset and a fresh directory, so only its own ini file is
        // read.
        virt::Reset();
        testsupport::TempWorkDir dir;
        QFile file(dir.file(QStringLiteral("kr4107-virtual.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The value is c.length copies of '7'.
        file.write("[One]\nSerial=VX1\n" + QByteArray(c.key) + '=' + QByteArray(c.length, '7') + '\n');
        file.close();
        if (!c.declared)
            dialogs.answer("kr4107-virtual.ini: section [One] was skipped (" + QString(c.key) + " is not usable).");
        EXPECT_EQ(QVX_Init(0), c.declared ? 1 : 0) << c.key << " of " << c.length;
        EXPECT_EQ(dialogs.unanswered(), 0u);
        QVX_Done();
    }
}

TEST_F(Kr4107Test, IniInstrumentsSeeNoLightWhileTheShutterOnOutput3IsClosed)
{
    testsupport::TempWorkDir dir;
    QFile file(dir.file(QStringLiteral("kr4107-virtual.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[One]\nSerial=VX1\n");
    file.close();
    ASSERT_EQ(QVX_Init(0), 1);
    const int32_t h = activate("VX1");
    // The high-res ADC is switched on first; the expected levels below are given in 16-bit counts,
    // four times the 14-bit ones.
    ASSERT_GE(QVX_UseHighResAdc(h, true), 0);  // as the program does
    DrivenClock clock;
    const auto lowestAndHighest = [&](uint8_t shutter) {
        EXPECT_EQ(QVX_SetDigOut(h, 3, shutter), QVX_OK);
        EXPECT_EQ(QVX_PrepareMeasure(h, measConfig(1.1f, 1, 0, 2047)), QVX_OK);
        // A null window is accepted. The data is then read directly after the clock passes the 1.1
        // ms scan.
        EXPECT_EQ(QVX_Measure(h, nullptr, 1), QVX_OK);
        clock.advance(2);
        std::vector<double> counts(2048);
        uint32_t stamp = 0;
        EXPECT_EQ(QVX_GetScopeData(h, stamp, counts.data(), counts.size()), QVX_OK);
        return std::make_pair(*std::min_element(counts.begin(), counts.end()),
                              *std::max_element(counts.begin(), counts.end()));
    };
    // Closed: the dark level alone, 480 +- 12 counts of 14 bits, four times that in 16 bits,
    // with read noise of 2.5 x 4 counts (3.5 sigma at most over 2048 pixels): about 1,920 as the
    // README says.
    const auto [darkLow, darkHigh] = lowestAndHighest(0);
    // 468 and 492 are the 480 ± 12 dark band in 14 bits. Times 4 this becomes 1872..1968, and 45
    // counts of margin allow for the read noise.
    EXPECT_GT(darkLow, 4 * 468.0 - 45);
    EXPECT_LT(darkHigh, 4 * 492.0 + 45);
    // Open: the lamp's 546 nm line gives 700 counts/ms x 1.1 ms, x 4, above the dark.
    const auto [litLow, litHigh] = lowestAndHighest(1);
    // The 546 nm line adds about 700 × 1.1 × 4 = 3080 counts, so its peak stands well over 2500
    // above the dark maximum.
    EXPECT_GT(litHigh, darkHigh + 2500);
    EXPECT_LT(litLow, 4 * 492.0 + 45) << "the lamp's far end is as dark as before";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Both writeFile and fileBytes use an ASSERT inside a void helper, which ends only the helper
    // on failure; the test itself goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which the tests treat like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A run of the program ends (the driver forgets its instruments) and the next one starts.
void restart()
{
    // QVX_Done ends the session first, then Reset drops the instruments. The ini file and the
    // memory files stay on disk for the next Init.
    QVX_Done();
    virt::Reset();
}

TEST_F(Kr4107Test, IniInstrumentsKeepWhatIsWrittenIntoThemFromOneStartToTheNext)
{
    testsupport::TempWorkDir dir;
    writeFile(dir.file("kr4107-virtual.ini"), "[A]\nSerial=VX1\n[B]\nSerial=VX2\nSyncRole=1\n");
    ASSERT_EQ(QVX_Init(0), 2);
    // After adding it, the session lists 3: the file's two plus this one.
    ASSERT_TRUE(virt::AddInstrument(instrument("TEST1")));  // a test's own: keeps nothing
    ASSERT_EQ(QVX_Init(0), 3);
    // Both instruments get the same stand-alone changes, new name and SyncRole, but only VX1 is
    // declared in the file.
    for (const char *serial : {"VX1", "TEST1"}) {
        const int32_t h = activate(serial);
        DeviceConfig config = *virt::Eeprom(serial);
        config.StandAloneMeas.IntegrationTime = 25.0f;
        config.StandAloneMeas.NrOfAverages = 2;
        config.StandAloneMeas.SmoothPixels = 3;
        SetFixedText(config.FriendlyName, QStringLiteral("Renamed"));
        ASSERT_EQ(QVX_SetParameter(h, config), QVX_OK);
        SecureBlock block = *virt::Secure(serial);
        block.SyncRole = '3';
        ASSERT_EQ(QVX_SetSecure(h, Kr4107AccessCode(), block), QVX_OK);
    }
    const DeviceConfig written = *virt::Eeprom("VX1");
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    // Only VX1 got a memory file. TEST1 keeps nothing, and VX2 was never written.
    EXPECT_EQ(files, (QStringList{"VX1.eeprom", "kr4107-virtual.ini"}));

    restart();
    ASSERT_EQ(QVX_Init(0), 2);
    // After a restart VX1's memory is loaded back byte for byte.
    EXPECT_EQ(std::memcmp(virt::Eeprom("VX1"), &written, sizeof written), 0);
    EXPECT_EQ(virt::Eeprom("VX1")->StandAloneMeas.IntegrationTime, 25.0f);
    EXPECT_EQ(virt::Secure("VX1")->SyncRole, '3');
    std::vector<DeviceIdentity> list(2);
    uint32_t needed = 0;
    // The list holds two entries; the first is VX1 under its new name.
    ASSERT_EQ(QVX_GetList(2 * sizeof(DeviceIdentity), needed, list.data()), 2);
    EXPECT_EQ(FixedText(list[0].UserFriendlyName), "Renamed");
    // Never written: as declared.
    EXPECT_EQ(virt::Eeprom("VX2")->StandAloneMeas.IntegrationTime, 10.0f);
    EXPECT_EQ(virt::Secure("VX2")->SyncRole, '1');
}

// Declares the instruments of the file and has each of serials write a configuration of 25 ms
// into its memory file.
void writeAt25Ms(const QString &ini, const QByteArray &declarations, std::initializer_list<const char *> serials)
{
    // Each listed instrument must be in the session, or the count assert fails.
    writeFile(ini, declarations);
    ASSERT_EQ(QVX_Init(0), static_cast<int>(serials.size()));
    for (const char *serial : serials) {
        DeviceConfig config = *virt::Eeprom(serial);
        config.StandAloneMeas.IntegrationTime = 25.0f;
        ASSERT_EQ(QVX_SetParameter(activate(serial), config), QVX_OK);
    }
}

QByteArray oneByteChanged(QByteArray bytes)
{
    // Flips one bit of the middle byte, so the length stays the same but the content differs.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
    return bytes;
}

TEST_F(Kr4107Test, AMemoryFileThatIsDamagedOrNotTheInstrumentsOwnIsIgnored)
{
    testsupport::TempWorkDir dir;
    const QString ini = dir.file("kr4107-virtual.ini");
    const QString memory = dir.file("VX1.eeprom");
    writeAt25Ms(ini, "[A]\nSerial=VX1\n[B]\nSerial=VX2\n", {"VX1", "VX2"});
    // good is VX1's own file and other is VX2's, of the same size, so only content tells them
    // apart.
    const QByteArray good = fileBytes(memory);
    const QByteArray other = fileBytes(dir.file("VX2.eeprom"));
    ASSERT_FALSE(good.isEmpty());
    ASSERT_EQ(good.size(), other.size());
    const QByteArray changed = oneByteChanged(good);

    struct Case {
        const char *what;
        QByteArray ini;
        QByteArray memory;
        float integrationTime;
    };
    // Only VX1's own unchanged file restores 25 ms. An empty, shortened, lengthened or altered
    // file, VX2's file, or a file written for another detector type or pixel count is ignored and
    // VX1 starts at the declared 10 ms.
    const Case cases[] = {
        {"its own", "[A]\nSerial=VX1\n", good, 25.0f},
        {"empty", "[A]\nSerial=VX1\n", "", 10.0f},
        {"cut short", "[A]\nSerial=VX1\n", good.chopped(1), 10.0f},
        {"one byte more", "[A]\nSerial=VX1\n", good + '\0', 10.0f},
        {"a byte changed", "[A]\nSerial=VX1\n", changed, 10.0f},
        {"another instrument's", "[A]\nSerial=VX1\n", other, 10.0f},
        {"another detector's", "[A]\nSerial=VX1\nDetectorType=9\n", good, 10.0f},
        {"of other pixels", "[A]\nSerial=VX1\nPixels=1024\n", good, 10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts first, so the previous case's loaded memory does not remain.
        restart();
        writeFile(ini, c.ini);
        writeFile(memory, c.memory);
        ASSERT_EQ(QVX_Init(0), 1);
        EXPECT_EQ(virt::Eeprom("VX1")->StandAloneMeas.IntegrationTime, c.integrationTime);
    }

    // A link to a file outside the folder is not read.
    QTemporaryDir outside;
    writeFile(outside.filePath("VX1.eeprom"), good);
    ASSERT_TRUE(QFile::remove(memory));
    // The memory path becomes a symbolic link to a valid file in another folder, and the file is
    // still not read.
    ASSERT_TRUE(QFile::link(outside.filePath("VX1.eeprom"), memory));
    restart();
    ASSERT_EQ(QVX_Init(0), 1);
    EXPECT_EQ(virt::Eeprom("VX1")->StandAloneMeas.IntegrationTime, 10.0f);
}

// A memory file that is not the instrument's own is never replaced: the first write keeps it
// aside as "<serial>.eeprom.damaged" (or ".damaged2", ... when that name is taken) and the
// instrument's own file takes its place.
TEST_F(Kr4107Test, AMemoryFileNotTheInstrumentsOwnIsKeptAsideAtTheFirstWrite)
{
    testsupport::TempWorkDir dir;
    const QString ini = dir.file("kr4107-virtual.ini");
    const QString memory = dir.file("VX1.eeprom");
    writeAt25Ms(ini, "[A]\nSerial=VX1\n", {"VX1"});
    const QByteArray good = fileBytes(memory);
    const QByteArray changed = oneByteChanged(good);

    struct Case {
        const char *what;
        QByteArray ini;
        QByteArray memory;
        QByteArray keptBefore;  // "VX1.eeprom.damaged" already there
    };
    const Case cases[] = {
        {"a byte changed", "[A]\nSerial=VX1\n", changed, {}},
        {"another detector's", "[A]\nSerial=VX1\nDetectorType=9\n", good, {}},
        {"of other pixels, one kept before", "[A]\nSerial=VX1\nPixels=1024\n", good, "earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        // Clears files kept aside by earlier cases, so each case's expected names start from
        // nothing.
        for (const QString &name : QDir(dir.path()).entryList({"VX1.eeprom.*"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(dir.file(name)));
        writeFile(ini, c.ini);
        writeFile(memory, c.memory);
        if (!c.keptBefore.isEmpty())
            writeFile(memory + ".damaged", c.keptBefore);
        // With "VX1.eeprom.damaged" already taken, the file is kept as ".damaged2" instead.
        const QString keptAs = memory + (c.keptBefore.isEmpty() ? ".damaged" : ".damaged2");
        ASSERT_EQ(QVX_Init(0), 1);
        const int32_t h = activate("VX1");
        // Activating and reading do not touch the foreign file.
        EXPECT_TRUE(fileBytes(memory) == c.memory) << "left as it is until a write";

        DeviceConfig written = *virt::Eeprom("VX1");
        written.StandAloneMeas.IntegrationTime = 30.0f;
        ASSERT_EQ(QVX_SetParameter(h, written), QVX_OK);
        // The first write moves the foreign file aside unchanged before writing VX1's own.
        EXPECT_TRUE(fileBytes(keptAs) == c.memory);
        if (!c.keptBefore.isEmpty()) {
            // The file kept earlier is not overwritten.
            EXPECT_EQ(fileBytes(memory + ".damaged"), c.keptBefore);
        }
        written.StandAloneMeas.IntegrationTime = 35.0f;
        ASSERT_EQ(QVX_SetParameter(h, written), QVX_OK);
        // The second write replaces VX1's own file and keeps no further copy aside.
        EXPECT_EQ(QDir(dir.path()).entryList({"VX1.eeprom.*"}, QDir::Files).size(), c.keptBefore.isEmpty() ? 1 : 2)
            << "the instrument's own file is replaced";

        restart();
        ASSERT_EQ(QVX_Init(0), 1);
        EXPECT_EQ(virt::Eeprom("VX1")->StandAloneMeas.IntegrationTime, 35.0f);
    }
}

TEST_F(Kr4107Test, AMemoryFileThatCannotBeWrittenFailsTheWriteAndChangesNothing)
{
    testsupport::TempWorkDir dir;
    writeFile(dir.file("kr4107-virtual.ini"), "[A]\nSerial=VX1\n");
    // A directory with the memory file's name makes the file impossible to write.
    ASSERT_TRUE(QDir(dir.path()).mkdir("VX1.eeprom"));
    ASSERT_EQ(QVX_Init(0), 1);
    const int32_t h = activate("VX1");
    DeviceConfig config = *virt::Eeprom("VX1");
    config.StandAloneMeas.IntegrationTime = 25.0f;
    // The failed store also leaves the instrument's record as declared: still 10 ms, and SyncRole
    // '0'.
    EXPECT_EQ(QVX_SetParameter(h, config), QVX_ERR_STORE_FAILED);
    EXPECT_EQ(virt::Eeprom("VX1")->StandAloneMeas.IntegrationTime, 10.0f);
    SecureBlock block = *virt::Secure("VX1");
    block.SyncRole = '3';
    EXPECT_EQ(QVX_SetSecure(h, Kr4107AccessCode(), block), QVX_ERR_STORE_FAILED);
    EXPECT_EQ(virt::Secure("VX1")->SyncRole, '0');
}

// A "kr4107-virtual.ini" the system stops letting be read while its instruments are in use is
// told once with the reason and takes none of them away.
TEST_F(Kr4107Test, AnIniFileTheSystemRefusesChangesNothing)
{
    testsupport::TempWorkDir dir;
    const QString ini = dir.file("kr4107-virtual.ini");
    writeFile(ini, "[A]\nSerial=VX1\n");
    ASSERT_EQ(QVX_Init(0), 1);
    // From here the system refuses to read the ini file.
    testsupport::UnreadableFiles unreadable({ini});
    ASSERT_TRUE(unreadable.refusing());
    dialogs.answer("kr4107-virtual.ini could not be read and was left as it is: Cannot open \"" + ini +
                   "\": Permission denied");
    // Each sync gives 0 and keeps VX1. Only the first refusal is shown in a dialog, so the same
    // reason is not repeated.
    EXPECT_EQ(virt::SyncIni(ini), 0);
    EXPECT_EQ(virt::SyncIni(ini), 0);
    EXPECT_EQ(QVX_GetNrOfDevices(), 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

// On the real clock the scans are made on the instruments' own thread and reach the window as
// the scan-ready message.
class Kr4107RealClock : public ::testing::Test {
protected:
    void SetUp() override { virt::Reset(); }
    void TearDown() override { virt::Reset(); }

    // Handles the window's events until it holds n messages; false after 30 s.
    static bool receive(const MessageSink &sink, std::size_t n)
    {
        QElapsedTimer waited;
        waited.start();
        while (sink.received.size() < n && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return sink.received.size() >= n;
    }
    // Keeps handling events for ms milliseconds, so that late extra messages would show up in the
    // checks that follow.
    static void handleEventsFor(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 2);
    }
};

// An instrument of the file with TriggerEvery gets a pulse on its external trigger input at that
// pace: armed for level triggers, it takes one scan at each pulse.
TEST_F(Kr4107Test, IniTriggerEveryPulsesTheExternalTriggerInput)
{
    testsupport::TempWorkDir dir;
    writeFile(dir.file(QStringLiteral("kr4107-virtual.ini")),
              "[One]\nSerial=VX1\nTriggerEvery=50\n[Two]\nSerial=VX2\nTriggerEvery=-5\n");
    dialogs.answer("kr4107-virtual.ini: section [Two] was skipped (TriggerEvery is not usable).");
    ASSERT_EQ(QVX_Init(0), 1) << "a negative pace declares nothing";
    const uint32_t declared = clock.now();  // the pulses come 50, 100, 150 ms after
    const int32_t h = activate(QStringLiteral("VX1"));
    MeasConfig config = measConfig(10, 1);
    config.TriggerMode = TriggerHardware;
    config.TriggerSource = SourceExternal;
    config.TriggerSourceType = SourceLevel;
    ASSERT_EQ(QVX_PrepareMeasure(h, config), QVX_OK);
    ASSERT_EQ(QVX_Measure(h, &window, 2), QVX_OK);
    // The pulses at 50 and 100 ms each start a 10 ms scan ending at +60 and +110. The pulse at 150
    // finds both asked scans done.
    clock.advance(155);
    EXPECT_EQ(window.times, (std::vector<uint32_t>{declared + 60, declared + 110}));
    EXPECT_EQ(virt::State(QStringLiteral("VX1")), virt::MeasureState::Idle);
}

TEST_F(Kr4107RealClock, ScansArriveAsScanReadyMessagesAndAGoneWindowTakesItsScansAlong)
{
    // This fixture has no DrivenClock, so time is real and scans come from the instrument's
    // thread.
    ASSERT_FALSE(ClockIsDriven());
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("S1"))));
    ASSERT_EQ(QVX_Init(0), 1);
    const int32_t handle = activate(QStringLiteral("S1"));
    ASSERT_EQ(QVX_PrepareMeasure(handle, measConfig(2, 1)), QVX_OK);

    MessageSink window;
    ASSERT_EQ(QVX_Measure(handle, &window, 3), QVX_OK);
    ASSERT_TRUE(receive(window, 3));
    EXPECT_EQ(window.received, std::vector<Message>(3, scanReady(handle)));
    std::vector<double> counts(100, -1.0);
    uint32_t timestamp = 0;
    ASSERT_EQ(QVX_GetScopeData(handle, timestamp, counts.data(), counts.size()), QVX_OK);
    // Counts start at -1, so a minimum above 0 shows that each slot was filled.
    EXPECT_GT(*std::min_element(counts.begin(), counts.end()), 0.0);
    // Waiting 20 ms more would reveal a fourth message if one were posted.
    handleEventsFor(20);
    EXPECT_EQ(window.received.size(), 3u) << "three scans asked, three given";
    EXPECT_EQ(virt::State(QStringLiteral("S1")), virt::MeasureState::Idle);

    // A failed scan ends the measurement with its code.
    window.clear();
    ASSERT_EQ(QVX_Measure(handle, &window, -1), QVX_OK);
    // One scan has arrived before the failure is injected, so the failure lands on a later scan.
    ASSERT_TRUE(receive(window, 1));
    virt::FailNextScan(QStringLiteral("S1"), QVX_ERR_COMMUNICATION);
    ASSERT_TRUE(receive(window, 2));
    handleEventsFor(20);
    EXPECT_EQ(window.received.back(), scanReady(handle, QVX_ERR_COMMUNICATION));
    EXPECT_EQ(virt::State(QStringLiteral("S1")), virt::MeasureState::Idle);

    // The window goes while scans are under way and queued for it; a later window hears only
    // of its own measurement.
    auto gone = std::make_unique<MessageSink>();
    ASSERT_EQ(QVX_Measure(handle, gone.get(), -1), QVX_OK);
    ASSERT_TRUE(receive(*gone, 2));
    // Destroying the window while its continuous run may still have messages queued for it. The
    // next window must receive only the two scans of its own measurement.
    gone.reset();
    handleEventsFor(20);
    EXPECT_EQ(QVX_StopMeasure(handle), QVX_OK);
    MessageSink next;
    ASSERT_EQ(QVX_PrepareMeasure(handle, measConfig(2, 1)), QVX_OK);
    ASSERT_EQ(QVX_Measure(handle, &next, 2), QVX_OK);
    ASSERT_TRUE(receive(next, 2));
    handleEventsFor(20);
    EXPECT_EQ(next.received, std::vector<Message>(2, scanReady(handle)));
}

// A continuous run held up by a busy window thread: each scan is stamped with its end on the
// instrument's clock, never less than a scan time (15.25 ms: 1525 ticks) after the one before,
// however late the window takes it.
TEST_F(Kr4107RealClock, AContinuousRunHeldUpStampsItsScansAtTheDevicesPace)
{
    ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("S1"))));
    ASSERT_EQ(QVX_Init(0), 1);
    const int32_t handle = activate(QStringLiteral("S1"));
    ASSERT_EQ(QVX_PrepareMeasure(handle, measConfig(15.25f, 1)), QVX_OK);
    MessageSink window;
    ASSERT_EQ(QVX_Measure(handle, &window, -1), QVX_OK);
    ASSERT_TRUE(virt::HoldUntil(QStringLiteral("S1"), 300));
    ASSERT_TRUE(receive(window, 8));
    EXPECT_EQ(QVX_StopMeasure(handle), QVX_OK);
    const auto &scans = virt::FinishedScans(QStringLiteral("S1"));
    ASSERT_GE(scans.size(), 8u);
    for (std::size_t i = 1; i < scans.size(); ++i)
        EXPECT_GE(static_cast<int32_t>(scans[i].timestamp - scans[i - 1].timestamp), 1525) << "scan " << i;
}

} // namespace kr4107_test
