#pragma once
// Script functions (function type 6): a VBScript function "F<n>(value)" in "F<n>_script.txt" of
// the settings folder, edited in the script editor and run by the script control of Scripting.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

#include "platform/scriptcontrol.h"

namespace history {

// "F3_script.txt" for n = 3, in the settings folder.
QString ScriptFilePath(int n);
// The three lines a new script file holds: "Function F3(value)", a tab and "F3=0", "End Function".
QStringList ScriptTemplate(int n);

// The lines of function n's script file, written with the template first when it is missing.
// File errors throw platform::EInOutError.
QStringList ScriptFileLines(int n);

// The value functions a script of function n names: F1 .. F8 (any case) other than n, whose type
// is not 0, 3 or 6; named[m] for Fm, named[0] stays false.
std::array<bool, 9> FunctionsNamedByScript(const QStringList &lines, int n);

// "Edit Script" for function n: the file (written with the template when missing, before the
// editor opens) in the editor; on OK the edited lines replace the file and go into the script
// control. File errors throw platform::EInOutError.
void EditScriptFile(int n);

// What tells a file's change: device, inode, size and modification time.
struct FileStamp {
    bool found = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// Function n's script as a run takes it: read (written from the template when missing) and
// compiled with each value function it names read as a slot, so that a scan runs it without
// reading or compiling while its file stays as it was.
struct ScriptFunction {
    bool loaded = false;
    std::array<uint8_t, 8> types{};  // the function types it was compiled for
    QString folder;                   // and the settings folder it was read from
    QByteArray file;                  // the file read, and what it was when read
    FileStamp stamp;
    QStringList lines;
    std::array<bool, 9> named{};  // FunctionsNamedByScript
    // A line names a value function: every value function other than n is computed for the run.
    bool takesValues = false;
    // Every name a value stands for is a word of its own, so that the slots read as the values'
    // texts put in their place would.
    bool slotsHold = false;
    platform::CompiledScript script;
    QString entryName;  // "F<n>"
    int entry = -1;     // that function in the script, -1 when it holds none
    // A failure of this script has been told; the next is not.
    bool failureTold = false;
};

// Function n's script read and compiled now (the start of a run); file errors throw
// platform::EInOutError.
ScriptFunction &LoadScriptFunction(int n);
// Function n's script as loaded, loaded again when it is not yet, when its file has changed (or
// gone) since, or a function's type or the settings folder has.
ScriptFunction &ScriptFunctionOf(int n);

// The number a script reads where ScriptValueText(value) stands in its line; false when that text
// is not one plain number (not finite, or a zero with a sign).
bool ScriptSlotValue(double value, double &number);

// A function value as a script line takes it: 10 significant digits, fixed from 0.0001 to below
// 1E10, '.' whatever the system separator; a negative value in parentheses, so that it binds as
// the function name it stands for ("F1^2" with F1 = -1.5 is "(-1.5)^2").
QString ScriptValueText(double value);

// Before a run of script function n: every line of the control's code that names another value
// function (F1 .. F8 other than n, in any case, whose type is not 0, 3 or 6) has every such
// name replaced by that function's value for the current scan (functionValue(e), asked once per
// function); referenced[e] is set for each function named. referenced[0] stays false.
void SubstituteScriptFunctionValues(platform::ScriptControl &control, int n, std::array<bool, 9> &referenced,
                                    const std::function<double(int e)> &functionValue);

} // namespace history
