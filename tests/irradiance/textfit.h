#pragma once
// Every text of a shown window fits its control at the font in use.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <gtest/gtest.h>

namespace irradiancetest {

// Pixels of an edit's text area: its contents inside the frame, less its margins.
inline int TextRoom(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;  // the edit's own 2 pixels a side
}

// Each visible edit shows its whole text, each label (one line) its whole text, each button,
// check box and radio button its whole caption, each combo box its whole choice.
inline void ExpectTextsFit(const QWidget &window)
{
    const std::string where = window.objectName().toStdString() + ".";
    for (const QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        if (edit->isVisible() && !qobject_cast<const QComboBox *>(edit->parentWidget())) {
            EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), TextRoom(*edit))
                << where << edit->objectName().toStdString() << ": " << edit->text().toStdString();
        }
    }
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (!label->isVisible() || label->wordWrap() || !label->pixmap().isNull())
            continue;
        // Blanks at a line's end show nothing.
        for (QString line : label->text().split(u'\n')) {
            while (line.endsWith(u' '))
                line.chop(1);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << where << label->objectName().toStdString() << ": " << line.toStdString();
        }
    }
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width())
                << where << button->objectName().toStdString() << ": " << button->text().toStdString();
        }
    }
    for (const QComboBox *box : window.findChildren<QComboBox *>()) {
        if (box->isVisible() && !box->currentText().isEmpty()) {
            EXPECT_GE(box->width(), box->minimumSizeHint().width())
                << where << box->objectName().toStdString() << ": " << box->currentText().toStdString();
        }
    }
}

} // namespace irradiancetest
