/*
 * Builds the modal editor form: a monospaced, non-wrapping text box sized for about 72 columns by
 * 24 lines, above an OK and Cancel button row. Code lines go into the text box joined with '\n'
 * and come out split on it; the language is only stored.
 */
#include "platform/scripteditor.h"

#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"

#include <QFont>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace platform {

ScriptEditor::ScriptEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(QStringLiteral("Script Editor"));
    Editor = new QPlainTextEdit;
    Editor->setObjectName(QStringLiteral("Editor"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    Editor->setFont(font);
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops are four spaces wide in the editor's font.
    Editor->setTabStopDistance(4 * QFontMetrics(font).horizontalAdvance(u' '));
    const QFontMetrics metrics(font);
    Editor->setMinimumSize(metrics.horizontalAdvance(QString(72, u'x')), metrics.lineSpacing() * 24);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Editor, 1);
    layout->addLayout(ButtonRow({CloseButton(this, QStringLiteral("OK"), mrOk),
                                 CloseButton(this, QStringLiteral("Cancel"), mrCancel)}));
}

QStringList ScriptEditor::codeLines() const
{
    const QString text = Editor->toPlainText();
    // An empty text gives no lines, where split would give one empty line.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void ScriptEditor::setCodeLines(const QStringList &lines)
{
    Editor->setPlainText(lines.join(u'\n'));
}

void ScriptEditor::setLanguage(const QString &language)
{
    m_language = language;
}

int ScriptEditor::execute()
{
    Editor->setFocus();
    // The focus is set before the form shows, so typing starts in the editor.
    return ShowModal(this, Editor->toPlainText());
}

} // namespace platform
