#pragma once
// Two virtual instruments ("Bench HA" the master, "Bench HB" slave 1; of 1000 pixels at 300 + 0.5 p
// nm unless a test declares others), the time-series window and the function entry form with the history hooks installed,
// the wall clock the runs read (a test sets it; the runs start at 14:05:30 on 9 March 2026), and
// "History.dat" in the test folder for a history run's output.
#include "core/acquisition/startstop.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesscan.h"
#include "scanroad_fixture.h"
#include "state/kit/formatsettings.h"

#include <memory>
#include <utility>
#include <vector>

namespace timeseriestest {

// A history function over 400 .. 500 nm, factor 1, shown for 10 s.
inline core::Global::HCFrecord HistoryFunction(uint8_t type, uint8_t channel, uint8_t mode = core::ModeScope,
                                               const QString &expression = {})
{
    core::Global::HCFrecord h;
    h.FunctionType = type;
    h.Channel = channel;
    h.MeasureMode = mode;
    h.Expression = expression;
    h.FromWavelength = 400;
    h.ToWavelength = 500;
    h.MultiplyFactor = 1;
    h.DisplayTime = 10;
    return h;
}

class TwoInstrumentSeries : public scanroad::ScanRoadTest {
protected:
    using HCF = core::Global::HCFrecord;

    void SetUp() override
    {
        ScanRoadTest::SetUp();
        for (const char *serial : {"HA", "HB"})
            ASSERT_TRUE(platform::virt::AddInstrument(declare(serial)));
        startUp();
        setNow(at(14, 5, 30));
        kit::SetNowSource(&TwoInstrumentSeries::now);
        funcForm = std::make_unique<history::THisFuncForm>();
        form = std::make_unique<history::THisdrawForm>();
        registration = history::InstallHistoryHooks();
        core::global.HistoryOutputFile = dir.file("History.dat");
    }
    void TearDown() override
    {
        history::TimeSeriesOutputFile().close();
        registration = {};
        form.reset();
        funcForm.reset();
        kit::SetNowSource(nullptr);
        ScanRoadTest::TearDown();
    }

    // The instruments: 1000 pixels at 300 + 0.5 p nm unless a test needs others.
    virtual platform::virt::InstrumentDeclaration declare(const char *serial) const
    {
        platform::virt::InstrumentDeclaration d = instrument(serial);
        d.pixels = 1000;
        d.coefficients = {300, 0.5, 0, 0, 0};
        return d;
    }

    static QDateTime at(int h, int m, int s, int ms = 0, int day = 9)
    {
        return QDateTime(QDate(2026, 3, day), QTime(h, m, s, ms));
    }
    static void setNow(const QDateTime &when) { wallClock() = when; }

    static HCF function(uint8_t type, uint8_t channel, uint8_t mode = core::ModeScope, const QString &expression = {})
    {
        return HistoryFunction(type, channel, mode, expression);
    }

    // A history run of the functions started at 14:05:30 through "Start Measuring" (the call log
    // empty before it); then the scope of channel ch is 20 * (ch + 1) counts everywhere.
    static void runHistory(const std::vector<std::pair<int, HCF>> &functions, bool save, bool graphics)
    {
        core::Global &g = core::global;
        g.HcfFunctions = {};
        for (const auto &[f, h] : functions)
            g.HcfFunctions[static_cast<std::size_t>(f)] = h;
        g.HistorySave = save ? 1 : 0;
        g.HistoryNoDisplay = !graphics;
        history::SaveHistorySettings();
        platform::virt::ClearCallLog();
        setNow(at(14, 5, 30));
        core::StartMeasuring1Click();
        ASSERT_TRUE(g.TimeSeriesRunning);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            ASSERT_DOUBLE_EQ(g.WavelengthData[ch][200], 400.0);
            for (std::size_t p = 0; p < 1000; ++p)
                g.ScopeData[ch][p] = 20.0 * double(ch + 1);
        }
    }

    // Channel ch's scan handed to the running series at that time.
    static void scan(uint8_t ch, const QDateTime &when)
    {
        setNow(when);
        history::ProcessTimeSeriesScan(ch);
    }
    // HA unplugged while the series runs: told, the devices read anew, HB alone at channel 0 and
    // the series going on; its dark is none there, as a dark the change dropped.
    void unplugFirst()
    {
        dialogs.answer("Spectrometer \"Bench HA\" (serial number HA) disconnected");
        ASSERT_TRUE(platform::virt::Unplug("HA"));
        pass(300);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        ASSERT_EQ(core::global.NrOfChannels, 1);
        ASSERT_TRUE(core::global.TimeSeriesRunning);
        core::global.DarkSaved[0] = false;
    }
    static void flagSaturated(uint8_t ch, bool saturated)
    {
        for (std::size_t p = 0; p < 1000; ++p)
            core::global.SaturatedPixels[ch][p] = saturated ? 1 : 0;
    }

    std::unique_ptr<history::THisFuncForm> funcForm;
    std::unique_ptr<history::THisdrawForm> form;
    core::HookRegistration registration;

private:
    static QDateTime &wallClock()
    {
        static QDateTime clock;
        return clock;
    }
    static QDateTime now() { return wallClock(); }
};

} // namespace timeseriestest
