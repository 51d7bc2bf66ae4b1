#include "history/scriptfunctions.h"

#include "history/TScripting.h"
#include "platform/dialogs.h"
#include "platform/scriptcontrol.h"
#include "platform/scripteditor.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <optional>

namespace history {

namespace {

// A function whose value a script can take: not none, view spectrum or script.
bool isValueFunction(int f)
{
    const uint8_t type = core::global.HcfFunctions[std::size_t(f - 1)].FunctionType;
    return type != 0 && type != 3 && type != 6;
}

// Marks in named every value function other than n that the line names; whether it named one.
bool markNamedFunctions(const QString &line, int n, std::array<bool, 9> &named)
{
    bool marked = false;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != u'F' && line[i] != u'f')
            continue;
        const int m = line[i + 1].digitValue();
        if (m < 1 || m > 8 || m == n || !isValueFunction(m))
            continue;
        named[std::size_t(m)] = true;
        marked = true;
    }
    return marked;
}

} // namespace

QString ScriptFilePath(int n)
{
    return core::global.ProgramDir + QStringLiteral("F%1_script.txt").arg(n);
}

QStringList ScriptTemplate(int n)
{
    return {QStringLiteral("Function F%1(value)").arg(n), QStringLiteral("\tF%1=0").arg(n),
            QStringLiteral("End Function")};
}

QStringList ScriptFileLines(int n)
{
    const QString path = kit::FindFile(ScriptFilePath(n));
    if (!path.isEmpty())
        return kit::ReadTextLines(path);
    kit::WriteTextLines(ScriptFilePath(n), ScriptTemplate(n));
    return ScriptTemplate(n);
}

std::array<bool, 9> FunctionsNamedByScript(const QStringList &lines, int n)
{
    std::array<bool, 9> named{};
    for (const QString &line : lines)
        markNamedFunctions(line, n, named);
    return named;
}

void EditScriptFile(int n)
{
    if (!Scripting)
        return;
    platform::ScriptEditor &editor = *Scripting->awScriptEditor1;
    editor.setCodeLines(ScriptFileLines(n));
    const QString found = kit::FindFile(ScriptFilePath(n));
    const QString path = found.isEmpty() ? ScriptFilePath(n) : found;
    editor.setLanguage(QStringLiteral("vbScript"));
    if (editor.execute() != platform::mrOk)
        return;
    const QStringList lines = editor.codeLines();
    kit::WriteTextLines(path, lines);
    platform::ScriptControl &control = Scripting->awScriptControl1;
    control.CodeLines.clear();
    control.Language = QStringLiteral("vbScript");
    control.CodeLines = lines;
}

QString ScriptValueText(double value)
{
    QString text = kit::FloatToStrF(value, kit::FloatFormat::General, 10, 0);
    const QChar separator = kit::formatSettings().DecimalSeparator;
    if (separator != u'.')
        text.replace(separator, u'.');
    return value < 0 ? u'(' + text + u')' : text;
}

void SubstituteScriptFunctionValues(platform::ScriptControl &control, int n, std::array<bool, 9> &referenced,
                                    const std::function<double(int e)> &functionValue)
{
    referenced.fill(false);
    std::array<std::optional<QString>, 9> values;
    for (QString &line : control.CodeLines) {
        if (!markNamedFunctions(line, n, referenced))
            continue;
        for (int e = 1; e <= 8; ++e) {
            if (e == n || !isValueFunction(e))
                continue;
            std::optional<QString> &value = values[std::size_t(e)];
            if (!value)
                value = ScriptValueText(functionValue(e));
            line.replace(QStringLiteral("F%1").arg(e), *value, Qt::CaseInsensitive);
        }
    }
}

} // namespace history
