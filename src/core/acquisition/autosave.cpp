#include "core/acquisition/autosave.h"

#include "core/acquisition/autointtime.h"
#include "core/acquisition/irrautoadjust.h"
#include "core/acquisition/shutterdark.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace core {

QString AutoSaveCountLabel(int ch)
{
    return ch == 0 ? ui::AutoSaveForm_Label2
                   : QStringLiteral("AutoSaveForm.Label%1").arg(10 + ch);
}

bool CountDueAutoSave(int32_t &left, int32_t &done, int labelChannel)
{
    Global &g = global;
    g.AutoSaveTicks[1] = platform::GetTickCount();
    if (left <= 0)
        return false;

    bool due = g.AutoSaveInterval < 0.001f;
    if (!due) {
        // Unsigned difference: right across a wrap of the tick counter. Every save time is
        // measured from the start of the series in double precision, so neither late scans nor
        // rounding accumulate over a long series.
        const uint32_t elapsed = g.AutoSaveTicks[1] - g.AutoSaveTicks[0];
        const double dueAfter = 1000.0 * static_cast<double>(g.AutoSaveFirstDelay) +
                                static_cast<double>(done) * 1000.0 * static_cast<double>(g.AutoSaveInterval);
        due = static_cast<double>(elapsed) > dueAfter;
    }
    if (!due)
        return false;
    ++done;
    --left;
    MainUi().setCaption(AutoSaveCountLabel(labelChannel), QString::number(left) + QStringLiteral("    "));
    return true;
}

void CheckAutoSaveDue(uint8_t ch)
{
    Global &g = global;
    if (ch >= MaxChannels)
        return;
    g.AutoSaveDue[ch] = false;
    g.AutoSaveDue[ch] = CountDueAutoSave(g.AutoSaveScansLeft[ch], g.AutoSaveDone[ch], ch);
}

void EndAutoSaveRun()
{
    Global &g = global;
    g.AutoSaveRunning = false;
    if (g.AutoSaveFast)
        CallHook(hooks.RestoreMainWindowState);
    CallHook(hooks.HideAutoSaveForm);
    g.AutoSaveFast = false;
    ShowStartStopIdle();  // the wavelength edit too, which a normal run's Start made read-only
    GreyCommandsWhileMeasuring(false);
}

void CompleteAutoSaveRun()
{
    // A channel that saved its last file before the others measures on meanwhile.
    StopActiveChannels();
    EndAutoSaveRun();
}

AutoCommentScope::AutoCommentScope()
{
    global.AutoComment = true;
}

AutoCommentScope::~AutoCommentScope()
{
    global.AutoComment = false;
}

namespace {

// A run ended before its last save: nothing left to save, nothing due.
void endUnfinishedAutoSaveRun()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        g.AutoSaveScansLeft[ch] = 0;
        g.AutoSaveDue[ch] = false;
    }
    g.AutoSaveMergedDue = false;
    g.AutoSaveMergedLeft = 0;
    EndAutoSaveRun();
    ShowFileNamesInStatusBars();
}

} // namespace

void AbortAutoSave()
{
    StopActiveChannels();
    endUnfinishedAutoSaveRun();
}

void EndAutoSaveOnStop()
{
    if (global.AutoSaveRunning)
        endUnfinishedAutoSaveRun();
}

} // namespace core
