/*
 * Loads, caches, edits and feeds the scripts of script functions F1..F8. LoadScriptFunction reads
 * a slot's script file, writing a template when none is found. It notes which lines name other
 * value functions and compiles the script with a resolver that turns those names into slot reads.
 * ScriptFunctionOf reuses the load until the function types, program folder or the file's
 * identity, size or modification time change. SubstituteScriptFunctionValues writes the other
 * functions' values as text into the control's lines, and ScriptSlotValue gives the number a
 * script reads back from such text.
 */
#include "history/scriptfunctions.h"

#include "history/TScripting.h"
#include "platform/dialogs.h"
#include "platform/scriptcontrol.h"
#include "platform/scripteditor.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/shorttext.h"
#include "state/kit/textfile.h"

#include <QFile>

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

namespace history {

namespace {

// A function whose value a script can take: not none, view spectrum or script.
bool isValueFunction(int f)
{
    // f runs 1..8 while the table is 0-based.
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
        // Only one digit is read, so F12 marks F1; a non-digit gives -1 and is skipped.
        const int m = line[i + 1].digitValue();
        if (m < 1 || m > 8 || m == n || !isValueFunction(m))
            continue;
        named[std::size_t(m)] = true;
        marked = true;
    }
    return marked;
}

bool isWordPart(QChar c)
{
    return c.isDigit() || c == u'_' || c == u'.' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether every name of a value function that the substitution replaces stands alone: nothing of
// a word or number before or after it (nor a number's exponent sign), so that the value's text in
// its place reads as one number.
bool namesStandAlone(const QString &line, int n)
{
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != u'F' && line[i] != u'f')
            continue;
        const char16_t d = line[i + 1].unicode();
        if (d < u'1' || d > u'8' || int(d - u'0') == n || !isValueFunction(int(d - u'0')))
            continue;
        // E.g. xF2 and 3F2 join a word, and 1e-F2 joins an exponent; F2+1 stands alone, F23 does
        // not.
        const bool before = i > 0 && (isWordPart(line[i - 1]) ||
                                      ((line[i - 1] == u'+' || line[i - 1] == u'-') && i > 1 &&
                                       (line[i - 2] == u'e' || line[i - 2] == u'E')));
        const bool after = i + 2 < line.size() && isWordPart(line[i + 2]);
        if (before || after)
            return false;
    }
    return true;
}

// The whole text as the script reads a number: digits, a point and digits, an exponent.
bool readsAsNumber(std::string_view t)
{
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i - start;
    };
    std::size_t count = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        count += digits();
    }
    // The mantissa needs a digit: '.5' and '5.' pass, '.' fails, and an exponent needs one too, so
    // '1e' fails. No sign is accepted; ScriptSlotValue strips it first.
    if (count == 0)
        return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == t.size();
}

std::array<ScriptFunction, 8> &scriptFunctions()
{
    static std::array<ScriptFunction, 8> scripts;
    return scripts;
}

FileStamp stampOf(const QByteArray &file)
{
    struct stat st {};
    if (file.isEmpty() || ::stat(file.constData(), &st) != 0)
        return {};
    // Device and inode tell a replaced file, size and nanosecond modification time an edited one.
    // An empty name or a failed stat gives the default FileStamp{}.
    return {true, uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), int64_t(st.st_mtim.tv_sec),
            int64_t(st.st_mtim.tv_nsec)};
}

std::array<uint8_t, 8> functionTypes()
{
    std::array<uint8_t, 8> types{};
    for (std::size_t f = 0; f < 8; ++f)
        types[f] = core::global.HcfFunctions[f].FunctionType;
    return types;
}

} // namespace

ScriptFunction &LoadScriptFunction(int n)
{
    ScriptFunction &s = scriptFunctions()[std::size_t(n - 1)];
    // The entry is reset wholesale, so nothing of an earlier load survives.
    s = ScriptFunction{};
    s.types = functionTypes();
    s.folder = core::global.ProgramDir;
    s.lines = ScriptFileLines(n);
    s.file = QFile::encodeName(kit::FindFile(ScriptFilePath(n)));
    // Stamped after ScriptFileLines, which may just have written the template, so a new template
    // is stamped too.
    s.stamp = stampOf(s.file);
    s.named = FunctionsNamedByScript(s.lines, n);
    std::vector<bool> marked(std::size_t(s.lines.size()), false);
    s.slotsHold = true;
    for (qsizetype k = 0; k < s.lines.size(); ++k) {
        std::array<bool, 9> named{};
        marked[std::size_t(k)] = markNamedFunctions(s.lines[k], n, named);
        s.takesValues = s.takesValues || marked[std::size_t(k)];
        // slotsHold ends false if any line that names a function joins such a name to a word or
        // number.
        if (marked[std::size_t(k)] && !namesStandAlone(s.lines[k], n))
            s.slotsHold = false;
    }
    // On a line that names one, the name of every value function other than n reads its slot.
    s.script.compile(s.lines, [&marked, n](int line, const QString &name) {
        // The resolver takes line numbers from 1. Only a two-character name beginning with
        // lowercase 'f' on a marked line resolves to a slot.
        if (line < 1 || std::size_t(line) > marked.size() || !marked[std::size_t(line - 1)] || name.size() != 2 ||
            name[0] != u'f')
            return -1;
        const int e = name[1].unicode() - u'0';
        return e >= 1 && e <= 8 && e != n && isValueFunction(e) ? e : -1;
    });
    s.entryName = QStringLiteral("F%1").arg(n);
    s.entry = s.script.function(s.entryName);
    s.loaded = true;
    return s;
}

ScriptFunction &ScriptFunctionOf(int n)
{
    ScriptFunction &s = scriptFunctions()[std::size_t(n - 1)];
    // A load whose file was not found is redone on every call.
    if (!s.loaded || s.types != functionTypes() || s.folder != core::global.ProgramDir || !s.stamp.found ||
        stampOf(s.file) != s.stamp)
        return LoadScriptFunction(n);
    return s;
}

bool ScriptSlotValue(double value, double &number)
{
    const kit::ShortText text = kit::GeneralShortText(value, 10);
    QStringView t = text.view();
    // The sign is stripped here and put back after parsing, so the check below sees unsigned text.
    if (value < 0) {
        if (!t.startsWith(u'-'))
            return false;
        t = t.mid(1);
    }
    // The decimal separator, whatever it is, is written '.'.
    const QChar separator = kit::formatSettings().DecimalSeparator;
    // Zero-filled and one longer than the text's capacity, so strtod_l always meets a terminator.
    std::array<char, kit::ShortText::Capacity + 1> ascii{};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i] == separator ? QChar(u'.') : t[i];
        if (c.unicode() > 0x7f)
            return false;
        ascii[std::size_t(i)] = char(c.unicode());
    }
    if (!readsAsNumber(std::string_view(ascii.data(), std::size_t(t.size()))))
        return false;
    // Parsed in the C locale so the program's locale cannot change how '.' is read. E.g. '-0,5'
    // with a ',' separator becomes '0.5', is read as 0.5 and is returned as -0.5.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const double v = strtod_l(ascii.data(), nullptr, cLocale);
    if (!std::isfinite(v))
        return false;
    number = value < 0 ? -v : v;
    return true;
}

QString ScriptFilePath(int n)
{
    // The file name is appended to ProgramDir as it stands.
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
    // A missing file is created from the template, and the template is returned without being read
    // back.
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
    // A cancelled edit writes nothing and leaves the cached script as it was.
    if (editor.execute() != platform::mrOk)
        return;
    const QStringList lines = editor.codeLines();
    kit::WriteTextLines(path, lines);
    // The next scan of a running series takes the edited script.
    scriptFunctions()[std::size_t(n - 1)].loaded = false;
    platform::ScriptControl &control = Scripting->awScriptControl1;
    control.CodeLines.clear();
    control.Language = QStringLiteral("vbScript");
    control.CodeLines = lines;
}

QString ScriptValueText(double value)
{
    QString text = kit::GeneralShortText(value, 10).toString();
    const QChar separator = kit::formatSettings().DecimalSeparator;
    if (separator != u'.')
        text.replace(separator, u'.');
    // A negative value is bracketed, so with n = 1, F1-F2 with F2 = -3 becomes F1-(-3) and not
    // F1--3.
    return value < 0 ? u'(' + text + u')' : text;
}

void SubstituteScriptFunctionValues(platform::ScriptControl &control, int n, std::array<bool, 9> &referenced,
                                    const std::function<double(int e)> &functionValue)
{
    referenced.fill(false);
    std::array<std::optional<QString>, 9> values;
    for (QString &line : control.CodeLines) {
        // Lines that name no other value function are left untouched.
        if (!markNamedFunctions(line, n, referenced))
            continue;
        for (int e = 1; e <= 8; ++e) {
            if (e == n || !isValueFunction(e))
                continue;
            std::optional<QString> &value = values[std::size_t(e)];
            // Once any line names one, every value function other than n is asked for its value,
            // at most once per call. Each name is replaced case-insensitively, f3 as well as F3.
            if (!value)
                value = ScriptValueText(functionValue(e));
            line.replace(QStringLiteral("F%1").arg(e), *value, Qt::CaseInsensitive);
        }
    }
}

} // namespace history
