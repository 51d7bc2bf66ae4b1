#pragma once
// Typing as a user does: into an edit (its text replaced), or into a cell of a grid (the cell
// made current, F2, the text, Return).
#include "platform/grid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

namespace testsupport {

inline void TypeInto(QLineEdit &edit, const QString &text)
{
    edit.setFocus(Qt::OtherFocusReason);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, text);
}

// False when no editor opened on the cell.
inline bool TypeCell(platform::Grid &grid, int col, int row, const QString &text)
{
    grid.activateWindow();
    QCoreApplication::processEvents();
    grid.setCurrentCell(row, col);
    grid.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : grid.findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return false;
    TypeInto(*editor, text);
    QTest::keyClick(editor, Qt::Key_Return);  // the cell takes the text once the queued commit runs
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace testsupport
