/*
 * Answers dialogs from a queue of scripted steps: the constructor puts this responder in place of
 * the previous one and the destructor puts that one back. respond uses up one step per dialog, in
 * queue order; announce only records.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedDialogs::ScriptedDialogs()
{
    m_previous = platform::SetDialogResponder(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    platform::SetDialogResponder(m_previous);
    // A step still queued was scripted but never shown; the first one left is named.
    EXPECT_TRUE(m_steps.empty()) << "scripted dialog never shown: "
                                 << m_steps.front().expected.toStdString();
}

ScriptedDialogs &ScriptedDialogs::answer(const QString &expectedText, int result,
                                         const QString &value)
{
    m_steps.push_back({expectedText, {result, value, {}}, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerFiles(const QString &expectedText, const QStringList &paths,
                                              int result, int filterIndex)
{
    // value is the first path, or empty when paths is empty.
    const platform::DialogAnswer answer{.result = result, .value = paths.value(0), .values = paths,
                                        .fromPage = 0, .toPage = 0, .filterIndex = filterIndex};
    m_steps.push_back({expectedText, answer, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::answerPages(int from, int to)
{
    const platform::DialogAnswer answer{.result = platform::mrOk, .value = {}, .values = {},
                                        .fromPage = from, .toPage = to, .filterIndex = 0};
    m_steps.push_back({QStringLiteral("Print"), answer, {}});
    return *this;
}

ScriptedDialogs &ScriptedDialogs::then(const QString &expectedText,
                                       std::function<void(const platform::DialogRequest &)> act,
                                       int result)
{
    m_steps.push_back({expectedText, {result, {}, {}}, std::move(act)});
    return *this;
}

platform::DialogAnswer ScriptedDialogs::respond(const platform::DialogRequest &request)
{
    // A modal form without text is recorded and matched by its caption.
    const QString text = request.kind == platform::DialogKind::Modal && request.text.isEmpty()
                             ? request.caption
                             : request.text;
    m_shown << text;
    m_requests.push_back(request);
    if (m_steps.empty()) {
        // With no step left, a plain message passes only while acceptMessages is on; anything else
        // fails the test and is cancelled.
        if (m_acceptMessages && request.kind == platform::DialogKind::Message)
            return {platform::mrOk, {}, {}};
        ADD_FAILURE() << "unscripted dialog: " << text.toStdString();
        return {platform::mrCancel, {}, {}};
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    // A step matches when its expected text is empty, a substring of the text, or the exact
    // caption; a mismatch is reported, yet the step is still used up and answered.
    if (!step.expected.isEmpty() && !text.contains(step.expected) &&
        request.caption != step.expected)
        ADD_FAILURE() << "expected a dialog with \"" << step.expected.toStdString()
                      << "\", got: " << text.toStdString();
    // act runs before the selection callback and before the answer goes back.
    if (step.act)
        step.act(request);
    // A file dialog reports the selection the user makes before answering.
    if (request.selectionChanged && !step.answer.values.isEmpty())
        request.selectionChanged(step.answer.values);
    return step.answer;
}

void ScriptedDialogs::announce(const platform::DialogRequest &request)
{
    m_shown << request.text;
    m_requests.push_back(request);
}

} // namespace testsupport
