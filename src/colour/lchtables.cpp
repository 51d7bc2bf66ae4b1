/*
 * Keeps the three LCh description tables for the program run and handles the text around them:
 * finding each description file beside the database, reading and writing one range line, loading
 * the tables and looking a colour up. LchDatabaseFile must name the database before a load.
 * Loading fills LchTables, which LookupLchDescriptions then reads. A table that cannot be loaded
 * keeps whatever it held.
 */
#include "colour/lchtables.h"

#include "files/commentfiles.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <algorithm>

namespace colour {

QString LchDatabaseFile;
std::array<std::array<LCHRecord, LchTableSize>, 3> LchTables{};
QString ResultsCopyDir;

namespace {

// Indexed by LchKind: L, C, H.
const char *const kLchExtensions[3] = {".l", ".c", ".h"};

bool blankDescription(const QString &text)
{
    // Only 1 to 10 blanks count as blank; a description of 11 blanks is kept as it is.
    return text.isEmpty() || (text.size() <= 10 && text.count(u' ') == text.size());
}

} // namespace

QString LchDescriptionFile(const QString &database, int kind)
{
    const qsizetype dot = files::ExtensionDot(database);
    // "shade.lch" with LchC gives "shade.c"; a name without an extension simply gets the suffix.
    const QString base = dot < 0 ? database : database.left(dot);
    const QString name = base + QLatin1String(kLchExtensions[kind]);
    const QString found = kit::FindFile(name);
    return found.isEmpty() ? name : found;
}

LchLine ParseLchLine(const QString &line)
{
    LchLine result;
    qsizetype marker = -1;
    // The first 'X' or 'x' ends the numbers. Everything after it is the description, even when it
    // holds another X.
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == u'X' || line[i] == u'x') {
            marker = i;
            break;
        }
    const QString numbers = marker < 0 ? line : line.left(marker);
    result.Description = marker < 0 ? QStringLiteral("None") : line.mid(marker + 1);
    float values[2] = {0, 0};
    bool error = false;
    try {
        kit::ParseFloatList(2, numbers, values, error);
    } catch (const platform::EConvertError &) {
        error = true;
    }
    result.Min = values[0];
    result.Max = values[1];
    result.faulty = error;
    return result;
}

QString LchLineText(QString &min, QString &max, QString &description)
{
    // The arguments are changed in place, so the caller sees the defaults too. min "", max "5" and
    // description "  " give "0     5     XNone".
    if (min.isEmpty())
        min = QStringLiteral("0");
    if (max.isEmpty())
        max = QStringLiteral("0");
    if (blankDescription(description))
        description = QStringLiteral("None");
    return min + QStringLiteral("     ") + max + QStringLiteral("     X") + description;
}

std::array<QString, 3> LookupLchDescriptions(float L, float C, float H)
{
    std::array<QString, 3> texts;
    const float values[3] = {L, C, H};
    for (int kind = 0; kind < 3; ++kind)
        for (const LCHRecord &r : LchTables[kind])
            if (r.Min <= values[kind] && values[kind] < r.Max) {
                texts[kind] = r.Description;
                break;
            }
    return texts;
}

void LoadLchDescriptionTable(int kind)
{
    if (!kit::FileExists(LchDatabaseFile)) {
        platform::MessageDlg(LchDatabaseFile + QStringLiteral(" not found"), platform::MsgDlgType::Warning,
                             platform::mbOK);
        return;
    }
    const QString file = LchDescriptionFile(LchDatabaseFile, kind);
    if (!kit::FileExists(file))
        return;
    const QStringList lines = kit::ReadTextLines(file);
    auto &table = LchTables[kind];
    // Lines after the 99th are ignored.
    const int count = static_cast<int>(std::min<qsizetype>(lines.size(), LchTableSize));
    for (int n = 0; n < count; ++n) {
        const LchLine line = ParseLchLine(lines[n]);
        if (line.faulty) {
            platform::MessageDlg(QStringLiteral("Error in line %1 of description table file ").arg(n + 1) + file,
                                 platform::MsgDlgType::Warning, platform::mbOK);
            // A faulty line keeps its numbers with an empty description. A value in its range
            // therefore gets an empty text, the same as when no range matches.
            table[n] = {line.Min, line.Max, QString()};
        } else {
            table[n] = {line.Min, line.Max, line.Description};
        }
    }
    // Clears entries left over from a longer file loaded earlier.
    for (int n = count; n < LchTableSize; ++n)
        table[n] = {};
}

void LoadLchDescriptionTables()
{
    for (int kind = 0; kind < 3; ++kind)
        LoadLchDescriptionTable(kind);
}

} // namespace colour
