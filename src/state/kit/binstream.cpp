/*
 * Reads and writes the little-endian float files. BinaryReader holds the whole file's bytes and a
 * position. Each read first asks need whether enough bytes remain, then builds the value byte by
 * byte and reinterprets its bits with bit_cast. The checked reads remember where the value
 * started, so an error names that byte. BinaryWriter only appends to a byte array in memory, and
 * commit hands that array whole to WriteFileBytes.
 */
#include "state/kit/binstream.h"

#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/textfile.h"

#include <bit>
#include <cmath>

namespace kit {

namespace {

// Byte i fills bits 8*i up to 8*i+7, so the first byte is the least significant whatever the
// host's order. The unsigned char cast stops bytes above 0x7F from sign-extending. Example: bytes
// 00 00 80 3F give 0x3F800000.
template <typename UInt>
UInt loadLittleEndian(const char *p)
{
    UInt v = 0;
    for (std::size_t i = 0; i < sizeof(UInt); ++i)
        v |= static_cast<UInt>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

template <typename UInt>
void storeLittleEndian(QByteArray &out, UInt v)
{
    for (std::size_t i = 0; i < sizeof(UInt); ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

} // namespace

BinaryReader::BinaryReader(const QString &path) : m_bytes(ReadFileBytes(path)), m_name(path) {}

BinaryReader::BinaryReader(QByteArray bytes, const QString &name)
    : m_bytes(std::move(bytes)), m_name(name)
{
}

void BinaryReader::need(qint64 n)
{
    // A negative n is rejected too, so skip can never move the position backwards.
    if (n < 0 || n > remaining())
        throw platform::EInOutError(
            QStringLiteral("Read beyond end of file \"%1\": %2 bytes wanted at byte %3 of %4")
                .arg(m_name)
                .arg(n)
                .arg(m_pos)
                .arg(size()),
            platform::IoDiskReadError);
}

float BinaryReader::readSingle()
{
    need(4);
    const auto v = loadLittleEndian<uint32_t>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return std::bit_cast<float>(v);
}

double BinaryReader::readDouble()
{
    need(8);
    const auto v = loadLittleEndian<uint64_t>(m_bytes.constData() + m_pos);
    m_pos += 8;
    return std::bit_cast<double>(v);
}

void BinaryReader::invalidNumber(qint64 at, double value) const
{
    throw platform::EInOutError(
        QStringLiteral("Invalid numeric input in \"%1\" at byte %2: %3").arg(m_name).arg(at).arg(value),
        platform::IoInvalidNumericInput);
}

int64_t BinaryReader::readSingleAsInt()
{
    // The position is taken before readSingle advances it, so the error points at the start of the
    // value.
    const qint64 at = m_pos;
    const float v = readSingle();
    const std::optional<int64_t> r = TryRound(v);
    // invalidNumber never returns, so *r is only reached when r holds a value.
    if (!r)
        invalidNumber(at, v);
    return *r;
}

double BinaryReader::readFiniteDouble()
{
    const qint64 at = m_pos;
    const double v = readDouble();
    if (!std::isfinite(v))
        invalidNumber(at, v);
    return v;
}

double BinaryReader::readSingleRangeDouble()
{
    const qint64 at = m_pos;
    const double v = readDouble();
    // The value passes the range check but is still returned as a double, not narrowed to a float.
    if (!FitsSingle(v))
        invalidNumber(at, v);
    return v;
}

void BinaryReader::skip(qint64 bytes)
{
    // A skip past the end throws and leaves the position where it was.
    need(bytes);
    m_pos += bytes;
}

void BinaryWriter::writeSingle(float value)
{
    // The bits are stored unchanged, so -0 and NaN patterns are written as they are.
    storeLittleEndian(m_bytes, std::bit_cast<uint32_t>(value));
}

void BinaryWriter::writeDouble(double value)
{
    storeLittleEndian(m_bytes, std::bit_cast<uint64_t>(value));
}

void BinaryWriter::writeBytes(const QByteArray &bytes)
{
    m_bytes += bytes;
}

void BinaryWriter::commit(const QString &path) const
{
    WriteFileBytes(path, m_bytes);
}

} // namespace kit
