#pragma once
// The history application beside the special modes, as the program has it: its window, its
// function entry form and its hooks, and a run of F1 on the first channel that writes a row of
// every scan to its output file: a history run (an integral over 400 .. 500 nm), a colour run (L)
// or an irradiance run (the irradiance over 400 .. 500 nm).
#include "core/acquisition/startstop.h"
#include "core/settings/irrtimesettings.h"
#include "history_integral.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "state/global.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <gtest/gtest.h>
#include <memory>

namespace modestest {

enum class SeriesKind { History, Colour, Irradiance };

class HistorySeries {
public:
    HistorySeries() = default;
    ~HistorySeries() { history::TimeSeriesOutputFile().close(); }
    HistorySeries(const HistorySeries &) = delete;
    HistorySeries &operator=(const HistorySeries &) = delete;

    // A history run started through "Start Measuring", the others handed over as the main window's
    // launchers hand them over; true when it runs.
    bool start(const QString &outputFile, SeriesKind kind = SeriesKind::History)
    {
        core::Global &g = core::global;
        m_outputFile = outputFile;
        switch (kind) {
        case SeriesKind::History: {
            testsupport::SetOneIntegralFunction();
            g.HcfFunctions[0].MeasureMode = core::ModeScope;
            testsupport::SaveEveryScan(outputFile, false, false);
            history::SaveHistorySettings();
            core::StartMeasuring1Click();
            break;
        }
        case SeriesKind::Colour: {
            g.CooTimeFunctions = {};
            core::Global::COOTIMErecord &f1 = g.CooTimeFunctions[0];
            f1.Channel = 0;
            f1.Parameter = 0;  // L
            f1.DisplayTime = 10;
            f1.TimeUnit = 0;
            g.CooTimeSave = true;
            g.CooTimeSaveEvery = 0;
            g.CooTimeCreateBackup = false;
            g.CooTimeNoDisplay = false;
            g.CooTimeOutputFile = outputFile;
            g.DarkSaved[0] = g.ReferenceSaved[0] = true;
            core::HandOverToTimeSeries(1);
            break;
        }
        case SeriesKind::Irradiance: {
            g.IrrTimeFunctions = {};
            core::Global::IrrTimeFunction &f1 = g.IrrTimeFunctions[0];
            f1.Channel = 0;
            f1.Code = 20;  // the irradiance
            f1.RadioFrom = f1.PeakFrom = 400;
            f1.RadioTo = f1.PeakTo = 500;
            g.IrrTimeSave = true;
            g.IrrTimeSaveEvery = 0;
            g.IrrTimeCreateBackup = false;
            g.IrrTimeNoDisplay = false;
            g.IrrTimeOutputFile = outputFile;
            g.DarkSaved[0] = g.IntensityCalibrated[0] = true;
            // The start reads its functions from the file.
            core::WriteIrrTimeSettings(core::SettingsPath(QStringLiteral("irrtime62.ini")), core::CurrentIrrTimeSettings());
            core::HandOverToTimeSeries(2);
            break;
        }
        }
        return g.TimeSeriesRunning;
    }
    // Lines of the output file, its header included.
    qsizetype lines() const { return kit::ReadTextLines(m_outputFile).size(); }

    // Ended as its window's Exit ends it: nothing runs, paused or open any more.
    void expectEnded() const
    {
        const core::Global &g = core::global;
        EXPECT_FALSE(g.TimeSeriesRunning);
        EXPECT_FALSE(g.ColorTimeSeriesActive);
        EXPECT_FALSE(g.IrrTimeSeriesActive);
        EXPECT_TRUE(g.TimeSeriesIdle);
        EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
        EXPECT_FALSE(form->isVisible());
    }

    std::unique_ptr<history::THisFuncForm> funcForm = std::make_unique<history::THisFuncForm>();
    std::unique_ptr<history::THisdrawForm> form = std::make_unique<history::THisdrawForm>();
    core::HookRegistration hooks = history::InstallHistoryHooks();

private:
    QString m_outputFile;
};

} // namespace modestest
