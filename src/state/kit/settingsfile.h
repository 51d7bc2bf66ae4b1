#pragma once
// Text settings files: one value per line (integers in decimal, flags "1"/"0", texts as they are,
// reals in the 23-character form), Windows-1252, CR LF, always rewritten whole. A file whose last
// line has no line end (cut short), a missing line, a line without a number where one is
// expected or with a fraction where a whole number is throws platform::EInOutError; a file the
// system does not let be read throws platform::ESystemRefusal.
#include <QString>
#include <cstdint>
#include <QStringList>

namespace kit {

// The error of a line of a file that holds no number where one is expected, or a number its field
// cannot hold: platform::EInOutError naming the file, the line (from 1) and its text.
[[noreturn]] void ThrowInvalidNumericInput(const QString &path, int line, const QString &text);
// The error of a file that ends before a line it must hold (line from 1).
[[noreturn]] void ThrowMissingLine(const QString &path, int line);

class SettingsReader {
public:
    // Throws platform::EInOutError when the file cannot be opened or read, or its last line has
    // no line end.
    explicit SettingsReader(const QString &path);
    // Reads from lines already in memory (tests, embedded defaults).
    static SettingsReader fromLines(const QStringList &lines, const QString &name = {});

    int readInt();          // a whole number in any number form ("1E+3"); a fraction throws
    int64_t readInt64();    // the same for the wider fields
    double readReal();      // any decimal or exponent form
    float readSingle();     // the same for a 4-byte field: a finite number it cannot hold throws
    bool readFlag();        // a whole number: non-zero is true
    // The integer that starts the line (decimal, or hexadecimal after '$'), ended by a blank or
    // a tab; the rest of the line is skipped.
    int readLeadingInt();
    // A number from lowest to highest; any other number throws, naming what it is.
    int readBounded(const char *what, int lowest, int highest);
    // An index into a table of highest + 1 entries: readBounded from 0.
    int readCode(const char *what, int highest) { return readBounded(what, 0, highest); }
    QString readText();     // the line as it is
    bool atEnd() const { return m_next >= m_lines.size(); }
    int lineNumber() const { return m_next; }

private:
    SettingsReader() = default;
    QString takeLine();
    QString m_path;
    QStringList m_lines;
    int m_next = 0;
};

class SettingsWriter {
public:
    explicit SettingsWriter(const QString &path);
    void writeInt(long long value);
    void writeReal(double value);  // 23-character form
    void writeFlag(bool value);    // "1" or "0"
    void writeText(const QString &text);
    // Writes the file whole through a temporary file and a rename; throws platform::EInOutError.
    void commit();
    const QStringList &lines() const { return m_lines; }

private:
    QString m_path;
    QStringList m_lines;
};

} // namespace kit
