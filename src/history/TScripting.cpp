/*
 * Builds the hidden scripting form with a VBScript script control and a script editor. The first
 * instance built becomes the global Scripting, and destroying that instance clears the pointer.
 */
#include "history/TScripting.h"

#include "platform/scripteditor.h"

namespace history {

TScripting *Scripting = nullptr;

TScripting::TScripting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Scripting"));
    setWindowTitle(QStringLiteral("Scripting"));
    awScriptControl1.Language = QStringLiteral("VbScript");
    awScriptEditor1 = new platform::ScriptEditor(this);
    if (!Scripting)
        Scripting = this;
}

TScripting::~TScripting()
{
    if (Scripting == this)
        Scripting = nullptr;
}

} // namespace history
