#pragma once
// The hidden form that owns the script control and the script editor of the script functions
// (function type 6): one holder for all eight functions, created at start-up, never shown.
#include "platform/scriptcontrol.h"

#include <QDialog>

namespace platform {
class ScriptEditor;
}

namespace history {

class TScripting : public QDialog {
    Q_OBJECT
public:
    explicit TScripting(QWidget *parent = nullptr);
    ~TScripting() override;

    platform::ScriptControl awScriptControl1;
    platform::ScriptEditor *awScriptEditor1 = nullptr;
};

extern TScripting *Scripting;

} // namespace history
