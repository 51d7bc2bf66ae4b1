#pragma once
// The rule of the "Save every" edit that the time-series forms share, as one table: typing tells
// nothing; leaving the edit (another field taking the keyboard, Return or Enter) takes whole
// seconds, a decimal mark cut off after a warning, or tells once why not; the edit then shows the
// value in use, and Enter on a refused text leaves the form open.
#include "scripted_dialogs.h"

#include <QLineEdit>
#include <QTest>
#include <cstdint>
#include <gtest/gtest.h>

namespace testsupport {

// form shown and active, edit showing inUse (the seconds in use, 4), elsewhere another field.
inline void CheckSaveEveryEdit(const QWidget &form, QLineEdit &edit, QWidget &elsewhere, const int32_t &inUse,
                               ScriptedDialogs &dialogs)
{
    struct Case {
        const char *typed;
        Qt::Key leaveBy;  // Key_unknown: the keyboard goes to another field
        QString told;
        int32_t seconds;
    };
    // Enter on a text taken would close the form by its default button.
    const Case cases[] = {
        {"12.5", Qt::Key_unknown, "No decimals allowed in field Save Every N seconds. 12.5 has been changed to 12", 12},
        {"2,5", Qt::Key_unknown, "No decimals allowed in field Save Every N seconds. 2,5 has been changed to 2", 2},
        {"", Qt::Key_unknown, "An empty field is not a valid value (0 to 2147483647).", 2},
        {"abc,5", Qt::Key_Return, "abc,5 is not a valid value (0 to 2147483647).", 2},
        {"1x", Qt::Key_Enter, "1x is not a valid value (0 to 2147483647).", 2},
        // 0 saves every scan; an interval below it is none.
        {"-5", Qt::Key_unknown, "-5 is not a valid value (0 to 2147483647).", 2},
        {"-5.5", Qt::Key_unknown, "-5.5 is not a valid value (0 to 2147483647).", 2},
        {"2147483648", Qt::Key_unknown, "2147483648 is not a valid value (0 to 2147483647).", 2},
        {"0", Qt::Key_unknown, {}, 0},
        {"30", Qt::Key_unknown, {}, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        if (c.told.startsWith("No decimals"))
            dialogs.answer(c.told);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_TRUE(dialogs.shown().isEmpty()) << "nothing told while typing";
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.typed));
        if (c.leaveBy == Qt::Key_unknown)
            elsewhere.setFocus();
        else
            QTest::keyClick(&edit, c.leaveBy);
        EXPECT_EQ(dialogs.shown(), c.told.isNull() ? QStringList{} : QStringList{c.told});
        EXPECT_EQ(inUse, c.seconds);
        EXPECT_EQ(edit.text(), QString::number(c.seconds)) << "the value in use";
        EXPECT_TRUE(form.isVisible()) << "Enter on a refused text does not reach OK";
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace testsupport
