#pragma once
// The history application beside the special modes, as the program has it: its window, its
// function entry form and its hooks, and a history run of F1 (an integral over 400 .. 500 nm of
// the first channel) that writes a row of every scan to its output file.
#include "core/acquisition/startstop.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "state/global.h"
#include "state/kit/textfile.h"

#include <gtest/gtest.h>
#include <memory>

namespace modestest {

class HistorySeries {
public:
    HistorySeries() = default;
    ~HistorySeries() { history::TimeSeriesOutputFile().close(); }
    HistorySeries(const HistorySeries &) = delete;
    HistorySeries &operator=(const HistorySeries &) = delete;

    // Started through "Start Measuring"; true when it runs.
    bool start(const QString &outputFile)
    {
        core::Global &g = core::global;
        g.HcfFunctions = {};
        core::Global::HCFrecord &f1 = g.HcfFunctions[0];
        f1.FunctionType = 1;
        f1.Channel = 0;
        f1.MeasureMode = core::ModeScope;
        f1.FromWavelength = 400;
        f1.ToWavelength = 500;
        f1.MultiplyFactor = 1;
        f1.DisplayTime = 10;
        g.HistorySave = 1;
        g.HistorySaveEvery = 0;
        g.HistoryCreateBackup = false;
        g.HistoryNoDisplay = false;
        g.HistoryOutputFile = outputFile;
        history::SaveHistorySettings();
        core::StartMeasuring1Click();
        return g.TimeSeriesRunning;
    }
    // Lines of the output file, its header included.
    qsizetype lines() const { return kit::ReadTextLines(core::global.HistoryOutputFile).size(); }

    // Ended as its window's Exit ends it: nothing runs, paused or open any more.
    void expectEnded() const
    {
        const core::Global &g = core::global;
        EXPECT_FALSE(g.TimeSeriesRunning);
        EXPECT_TRUE(g.TimeSeriesIdle);
        EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
        EXPECT_FALSE(form->isVisible());
    }

    std::unique_ptr<history::THisFuncForm> funcForm = std::make_unique<history::THisFuncForm>();
    std::unique_ptr<history::THisdrawForm> form = std::make_unique<history::THisdrawForm>();
    core::HookRegistration hooks = history::InstallHistoryHooks();
};

} // namespace modestest
