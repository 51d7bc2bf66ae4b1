#pragma once
// The script editor: a modal text form (caption "Script Editor", Courier New) for the code lines
// of a script, closed with OK (result 1, mrOk) or Cancel.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace platform {

class ScriptEditor : public QDialog {
    Q_OBJECT
public:
    explicit ScriptEditor(QWidget *parent = nullptr);

    QStringList codeLines() const;
    void setCodeLines(const QStringList &lines);

    // The language of the script it edits.
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

    // Shows the form modally (platform::ShowModal, the code as its summary); the modal result.
    int execute();

    QPlainTextEdit *Editor = nullptr;

private:
    QString m_language;
};

} // namespace platform
