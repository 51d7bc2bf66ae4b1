/*
 * Checks two error-path helpers against the shared global state. ShowErrorMessage is called twice
 * while scripted dialog steps copy the error form's report, cause and solution memos, so the last
 * copy and the last shown text must come from the second call alone. DarkAndReferenceSaved runs
 * over a table of channel setups, with global reset before each case and once more at the end so
 * that no later test inherits its flags.
 */
#include "core/device/Terrorf.h"
#include "scripted_dialogs.h"
#include "state/global.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace errordialog_test {

using core::global;

TEST(ErrorDialog, ShowsTheThreeTextsOfTheLatestCallOnly)
{
    testsupport::ScriptedDialogs dialogs;
    QStringList memos;
    auto readMemos = [&](const platform::DialogRequest &) {
        memos = {core::errorf->Memoreport->toPlainText(), core::errorf->MemoCause->toPlainText(),
                 core::errorf->Memosolution->toPlainText()};
    };
    // One step for each call. Each step overwrites memos, so after both calls it holds only the
    // second call's three texts.
    dialogs.then("first", readMemos).then("Not possible to Start Measuring", readMemos);
    core::ShowErrorMessage("first", "first cause", "first solution");
    core::ShowErrorMessage("Not possible to Start Measuring", "No dark", "Save a dark");
    EXPECT_EQ(memos, (QStringList{"Not possible to Start Measuring", "No dark", "Save a dark"}));
    EXPECT_EQ(core::errorf->windowTitle(), "Error");
    EXPECT_EQ(dialogs.shown().last(), "Not possible to Start Measuring\nNo dark\nSave a dark");
}

TEST(DarkAndReferenceSaved, LooksOnlyAtActiveChannelsAndStopsAtTheFirstMissing)
{
    struct Case {
        const char *name;
        std::vector<int> active, dark, reference;
        bool expected;
    };
    const Case cases[] = {
        {"no active channel", {}, {}, {}, true},
        {"inactive channel without dark", {0}, {0}, {0}, true},
        {"inactive channel with only a reference", {0}, {0}, {0, 4}, true},
        {"active channel lacking reference", {0, 1}, {0, 1}, {0}, false},
        {"active channel lacking dark", {3}, {}, {3}, false},
    };
    for (const Case &c : cases) {
        global = core::Global{};
        for (int ch : c.active) global.ChannelActive[ch] = 1;
        for (int ch : c.dark) global.DarkSaved[ch] = true;
        for (int ch : c.reference) global.ReferenceSaved[ch] = true;
        // The flag starts opposite to the expected answer, so a case passes only if the function
        // itself writes it. A flag left untouched would fail.
        bool all = !c.expected;
        core::DarkAndReferenceSaved(all);
        EXPECT_EQ(all, c.expected) << c.name;
    }
    global = core::Global{};
}

} // namespace errordialog_test
