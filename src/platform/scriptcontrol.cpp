/*
 * Builds the error texts of scripts and runs one script function through ScriptControl.
 * ScriptError keeps kind, line and description and formats them the same way for what() and
 * message(). The one-argument Run compiles CodeLines afresh into a local CompiledScript on every
 * call and hands it to the second Run. That Run checks the language, then the compilation, then
 * the function index, in that order, and turns a failed run into a thrown ScriptError.
 */
#include "platform/scriptcode.h"

namespace platform {

namespace {

QString scriptErrorText(ScriptError::Kind kind, int line, const QString &description)
{
    const QString what = kind == ScriptError::Kind::Compilation ? QStringLiteral("Compilation error")
                                                                : QStringLiteral("Run-time error");
    // A line of 0 or below drops the line part: (Run, 0, "Function not found: 'F'") gives
    // "Run-time error: Function not found: 'F'".
    if (line <= 0)
        return what + QStringLiteral(": ") + description;
    return what + QStringLiteral(" in line ") + QString::number(line) + QStringLiteral(": ") + description;
}

} // namespace

ScriptError::ScriptError(Kind kind, int line, const QString &description)
    : std::runtime_error(scriptErrorText(kind, line, description).toStdString()), m_kind(kind), m_line(line),
      m_description(description)
{
}

QString ScriptError::message() const
{
    return scriptErrorText(m_kind, m_line, m_description);
}

CompiledScript::CompiledScript() : m(std::make_unique<Impl>()) {}
CompiledScript::~CompiledScript() = default;
CompiledScript::CompiledScript(CompiledScript &&) noexcept = default;
CompiledScript &CompiledScript::operator=(CompiledScript &&) noexcept = default;

double ScriptControl::Run(const QString &functionName, double argument) const
{
    CompiledScript script;
    script.compile(CodeLines);
    return Run(script, script.function(functionName), functionName, argument, {});
}

double ScriptControl::Run(CompiledScript &script, int function, const QString &functionName, double argument,
                          std::span<const double> slotValues) const
{
    // Reset first, so a throw for the language, the compilation or a missing function leaves
    // StepsOfLastRun at 0 rather than the count of an earlier run.
    m_steps = 0;
    if (Language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) != 0)
        throw ScriptError(ScriptError::Kind::Compilation, 0, QStringLiteral("Language not supported: ") + Language);
    if (!script.isCompiled())
        throw script.error();
    if (function < 0)
        throw ScriptError(ScriptError::Kind::Run, 0, QStringLiteral("Function not found: '%1'").arg(functionName));
    double result = 0;
    const bool ran = script.run(function, argument, slotValues, result);
    // Copied before the result is checked, so the steps of a run that failed are kept as well.
    m_steps = script.stepsOfLastRun();
    if (!ran)
        throw script.error();
    return result;
}

} // namespace platform
