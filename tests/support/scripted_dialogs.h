#pragma once
// Scripted answers for the dialog seam: every dialog shown is recorded; modal ones take the next
// scripted answer, and a dialog nobody scripted fails the test with its text.
#include "platform/dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace testsupport {

class ScriptedDialogs : public platform::DialogResponder {
public:
    struct Step {
        QString expected;  // substring the dialog's text must contain (empty: any)
        platform::DialogAnswer answer;
        std::function<void(const platform::DialogRequest &)> act; // e.g. fill in a modal form
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queues the answer to the next modal dialog.
    ScriptedDialogs &answer(const QString &expectedText, int result = platform::mrOk,
                            const QString &value = {});
    // Answers the next file dialog with these paths; its selection callback sees them first.
    // filterIndex: the filter the user chose (0: the one the dialog offered).
    ScriptedDialogs &answerFiles(const QString &expectedText, const QStringList &paths,
                                 int result = platform::mrOk, int filterIndex = 0);
    // Answers the next print dialog with OK and the pages from .. to (0, 0: all pages).
    ScriptedDialogs &answerPages(int from, int to);
    ScriptedDialogs &then(const QString &expectedText,
                          std::function<void(const platform::DialogRequest &)> act,
                          int result = platform::mrOk);
    // Answers every ShowMessage with OK without a script entry.
    void acceptMessages(bool on) { m_acceptMessages = on; }

    // Texts of every dialog shown, in order (timed messages included).
    const QStringList &shown() const { return m_shown; }
    const std::vector<platform::DialogRequest> &requests() const { return m_requests; }
    std::size_t unanswered() const { return m_steps.size(); }
    void clear() { m_shown.clear(); m_requests.clear(); }

    platform::DialogAnswer respond(const platform::DialogRequest &request) override;
    void announce(const platform::DialogRequest &request) override;

private:
    std::deque<Step> m_steps;
    QStringList m_shown;
    std::vector<platform::DialogRequest> m_requests;
    platform::DialogResponder *m_previous = nullptr;
    bool m_acceptMessages = false;
};

} // namespace testsupport
