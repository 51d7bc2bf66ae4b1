#pragma once
// Files of numbers: little-endian 4-byte and 8-byte floats one after another, no header.
// Integers, characters and flags are stored as the float of their value.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kit {

class BinaryReader {
public:
    // Reads the whole file; throws platform::EInOutError when it cannot be opened or read.
    explicit BinaryReader(const QString &path);
    explicit BinaryReader(QByteArray bytes, const QString &name = {});

    // Each throws platform::EInOutError (read beyond end of file) when too few bytes remain.
    float readSingle();
    double readDouble();
    // A Single holding an integer, rounded half to even (NaN and infinities throw EInOutError).
    int64_t readSingleAsInt();
    // A Double that is a finite number (NaN and infinities throw EInOutError).
    double readFiniteDouble();
    // The same for a value that goes into 4-byte fields: a finite number no float holds
    // (FitsSingle) throws too.
    double readSingleRangeDouble();
    void skip(qint64 bytes);
    qint64 position() const { return m_pos; }
    qint64 size() const { return m_bytes.size(); }
    qint64 remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    void need(qint64 n);
    [[noreturn]] void invalidNumber(qint64 at, double value) const;
    QByteArray m_bytes;
    QString m_name;
    qint64 m_pos = 0;
};

class BinaryWriter {
public:
    BinaryWriter() = default;
    void writeSingle(float value);
    void writeDouble(double value);
    void writeBytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return m_bytes; }
    // Writes the file whole through a temporary file and a rename; throws platform::EInOutError.
    void commit(const QString &path) const;

private:
    QByteArray m_bytes;
};

} // namespace kit
