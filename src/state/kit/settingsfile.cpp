/*
 * Reads and writes settings files one value per line. SettingsReader holds every line in memory,
 * and m_next indexes the next line to take. Each read takes one line through takeLine and parses
 * it, so values must be read in the order they were written. readInt64 builds on readReal, and
 * readInt, readBounded and readFlag build on readInt64. SettingsWriter only collects lines until
 * commit writes them together.
 */
#include "state/kit/settingsfile.h"

#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/textfile.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace kit {

void ThrowInvalidNumericInput(const QString &path, int line, const QString &text)
{
    throw platform::EInOutError(QStringLiteral("Invalid numeric input in \"%1\", line %2: \"%3\"")
                                    .arg(path)
                                    .arg(line)
                                    .arg(text),
                                platform::IoInvalidNumericInput);
}

void ThrowMissingLine(const QString &path, int line)
{
    throw platform::EInOutError(
        QStringLiteral("Read beyond end of file \"%1\": line %2 is missing").arg(path).arg(line),
        platform::IoDiskReadError);
}

SettingsReader::SettingsReader(const QString &path) : m_path(path), m_lines(ReadEndedTextLines(path)) {}

SettingsReader SettingsReader::fromLines(const QStringList &lines, const QString &name)
{
    SettingsReader reader;
    reader.m_path = name;
    reader.m_lines = lines;
    return reader;
}

QString SettingsReader::takeLine()
{
    if (m_next >= m_lines.size())
        ThrowMissingLine(m_path, m_next + 1);
    return m_lines.at(m_next++);
}

double SettingsReader::readReal()
{
    const QString line = takeLine();
    double value = 0;
    // takeLine has already advanced m_next, so m_next is the number from 1 of the line just taken
    // (the first line gives 1).
    if (!TryReadNumber(line, value))
        ThrowInvalidNumericInput(m_path, m_next, line);
    return value;
}

float SettingsReader::readSingle()
{
    const double value = readReal();
    // NaN and infinities pass here; only a finite value outside the float range throws.
    if (std::isfinite(value) && !FitsSingle(value))
        ThrowInvalidNumericInput(m_path, m_next, m_lines.at(m_next - 1));
    return ToSingle(value);
}

int SettingsReader::readInt()
{
    const int64_t r = readInt64();
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        ThrowInvalidNumericInput(m_path, m_next, m_lines.at(m_next - 1));
    return static_cast<int>(r);
}

int64_t SettingsReader::readInt64()
{
    // A fraction in a line of a whole number is no value the program wrote there.
    const double value = readReal();
    const std::optional<int64_t> r = TryRound(value);
    // The round trip rejects fractions: "2.5" rounds to 2, 2.0 differs from 2.5, and it throws.
    // "1E+3" gives 1000 and passes.
    if (!r || static_cast<double>(*r) != value)
        ThrowInvalidNumericInput(m_path, m_next, m_lines.at(m_next - 1));
    return *r;
}

int SettingsReader::readBounded(const char *what, int lowest, int highest)
{
    const int64_t value = readInt64();
    // Compared as int64, so a value beyond the int range is rejected before the narrowing cast
    // below.
    if (value < lowest || value > highest)
        throw platform::EInOutError(QStringLiteral("Invalid %1 in \"%2\", line %3: %4 is not between %5 and %6")
                                        .arg(QLatin1String(what), m_path, QString::number(m_next),
                                             QString::number(value), QString::number(lowest),
                                             QString::number(highest)),
                                    platform::IoInvalidNumericInput);
    return static_cast<int>(value);
}

bool SettingsReader::readFlag()
{
    // "2" and "-1" read as true; a fraction still throws in readInt64.
    return readInt64() != 0;
}

int SettingsReader::readLeadingInt()
{
    static const QRegularExpression blank(QStringLiteral("[ \\t]"));
    const QString line = takeLine();
    // The text before the first blank or tab: "12\tname" gives "12".
    const QString token = line.trimmed().section(blank, 0, 0);
    try {
        return StrToInt(token);
    } catch (const platform::EConvertError &) {
        // ThrowInvalidNumericInput never returns, so no return is needed after the catch.
        ThrowInvalidNumericInput(m_path, m_next, line);
    }
}

QString SettingsReader::readText()
{
    return takeLine();
}

SettingsWriter::SettingsWriter(const QString &path) : m_path(path) {}

void SettingsWriter::writeInt(long long value)
{
    m_lines << QString::number(value);
}

void SettingsWriter::writeReal(double value)
{
    m_lines << SettingsReal(value);
}

void SettingsWriter::writeFlag(bool value)
{
    m_lines << (value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsWriter::writeText(const QString &text)
{
    // A line break inside a value would shift every later value of the file by a line.
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    m_lines << line;
}

void SettingsWriter::commit()
{
    // Nothing reaches the disk before this call.
    WriteTextLines(m_path, m_lines);
}

} // namespace kit
