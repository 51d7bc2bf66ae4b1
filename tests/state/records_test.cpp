/*
 * Pins the records in state/records.h to their byte layout. offsetof and sizeof of each field are
 * checked against expected offsets and sizes, along with each record's total size. RecordBytes
 * must place every set value little-endian at its offset, with nothing written elsewhere. Further
 * tests check fixed-length texts through SetFixedText and FixedText, and that RecordFromBytes
 * accepts only input of exactly the record's size. The last test covers DetectorTypeName's texts.
 * The helpers le and nonZeroBytes read the serialised bytes back.
 */
#include "state/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace records_test {

using namespace core;

// Pairs a field's measured offset and size with the expected ones; field is the label printed on
// failure.
struct Layout {
    const char *field;
    std::size_t offset;
    std::size_t size;
    std::size_t expectedOffset;
    std::size_t expectedSize;
};

// Stringifies the record and field names for the label. sizeof(Record::name) is allowed on a
// non-static member because sizeof is an unevaluated context.
#define FIELD(Record, name, offset, size) \
    Layout{#Record "." #name, offsetof(Record, name), sizeof(Record::name), offset, size}

// Little-endian value of n bytes at offset.
uint64_t le(const QByteArray &bytes, std::size_t offset, std::size_t n)
{
    uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= uint64_t(uint8_t(bytes[qsizetype(offset + i)])) << (8 * i);
    return v;
}

// Used to show that setting fields wrote no byte outside those fields.
qsizetype nonZeroBytes(const QByteArray &bytes)
{
    return std::count_if(bytes.begin(), bytes.end(), [](char c) { return c != 0; });
}

TEST(Records, FieldOffsetsAndSizesAreTheWireLayout)
{
    // The offsets admit no padding. MeasConfig.LaserDelay, a 4-byte value, sits at the odd offset
    // 27, and DeviceConfig.StandAloneMeas takes 41 bytes, which is exactly sizeof(MeasConfig). The
    // 16384-byte arrays hold 4096 floats each.
    const Layout layouts[] = {
        FIELD(MeasConfig, StartPixel, 0, 2),        FIELD(MeasConfig, StopPixel, 2, 2),
        FIELD(MeasConfig, IntegrationTime, 4, 4),   FIELD(MeasConfig, IntegrationDelay, 8, 4),
        FIELD(MeasConfig, NrOfAverages, 12, 4),     FIELD(MeasConfig, DynamicDark, 16, 1),
        FIELD(MeasConfig, ForgetPercentage, 17, 1), FIELD(MeasConfig, SmoothPixels, 18, 2),
        FIELD(MeasConfig, SmoothModel, 20, 1),      FIELD(MeasConfig, SaturationDetection, 21, 1),
        FIELD(MeasConfig, TriggerMode, 22, 1),      FIELD(MeasConfig, TriggerSource, 23, 1),
        FIELD(MeasConfig, TriggerSourceType, 24, 1), FIELD(MeasConfig, StrobeControl, 25, 2),
        FIELD(MeasConfig, LaserDelay, 27, 4),       FIELD(MeasConfig, LaserWidth, 31, 4),
        FIELD(MeasConfig, LaserWavelength, 35, 4),  FIELD(MeasConfig, StoreToRam, 39, 2),

        FIELD(DeviceConfig, Len, 0, 2),             FIELD(DeviceConfig, ConfigVersion, 2, 2),
        FIELD(DeviceConfig, FriendlyName, 4, 64),   FIELD(DeviceConfig, DetectorType, 68, 1),
        FIELD(DeviceConfig, NrPixels, 69, 2),       FIELD(DeviceConfig, WavelengthFit, 71, 20),
        FIELD(DeviceConfig, NonLinEnable, 91, 1),   FIELD(DeviceConfig, NonLinFit, 92, 64),
        FIELD(DeviceConfig, NonLinLow, 156, 8),     FIELD(DeviceConfig, NonLinHigh, 164, 8),
        FIELD(DeviceConfig, Gain, 172, 8),          FIELD(DeviceConfig, AnalogSetting, 180, 4),
        FIELD(DeviceConfig, Offset, 184, 8),        FIELD(DeviceConfig, ExtOffset, 192, 4),
        FIELD(DeviceConfig, DefectivePixels, 196, 60), FIELD(DeviceConfig, IrrCalSmoothPixels, 256, 2),
        FIELD(DeviceConfig, IrrCalSmoothModel, 258, 1), FIELD(DeviceConfig, IrrCalIntTime, 259, 4),
        FIELD(DeviceConfig, IrrCalFactors, 263, 16384), FIELD(DeviceConfig, CalibrationType, 16647, 1),
        FIELD(DeviceConfig, CalFiberDiameter, 16648, 4), FIELD(DeviceConfig, ReflCalSmoothPixels, 16652, 2),
        FIELD(DeviceConfig, ReflCalSmoothModel, 16654, 1), FIELD(DeviceConfig, ReflCalIntTime, 16655, 4),
        FIELD(DeviceConfig, ReflCalFactors, 16659, 16384), FIELD(DeviceConfig, SpectrumCorrection, 33043, 16384),
        FIELD(DeviceConfig, StandAloneFlag, 49427, 1), FIELD(DeviceConfig, StandAloneMeas, 49428, 41),
        FIELD(DeviceConfig, Reserved1, 49469, 14),  FIELD(DeviceConfig, TempSensorFit, 49483, 60),
        FIELD(DeviceConfig, TecEnable, 49543, 1),   FIELD(DeviceConfig, TecSetpoint, 49544, 4),
        FIELD(DeviceConfig, TecDacFit, 49548, 8),   FIELD(DeviceConfig, Reserved2, 49556, 13928),

        FIELD(DeviceIdentity, SerialNumber, 0, 10), FIELD(DeviceIdentity, UserFriendlyName, 10, 64),
        FIELD(DeviceIdentity, Status, 74, 1),
        FIELD(SecureBlock, SerialNumber, 4, 9),     FIELD(SecureBlock, SyncRole, 93, 1),
    };
    for (const Layout &l : layouts) {
        EXPECT_EQ(l.offset, l.expectedOffset) << l.field;
        EXPECT_EQ(l.size, l.expectedSize) << l.field;
    }
    // 41 is StoreToRam's offset 39 plus its 2 bytes, so there is no trailing padding; likewise
    // 63484 = 49556 + 13928.
    EXPECT_EQ(sizeof(MeasConfig), 41u);
    EXPECT_EQ(sizeof(DeviceConfig), 63484u);
    EXPECT_EQ(sizeof(DeviceIdentity), 75u);
    EXPECT_EQ(sizeof(SecureBlock), 2044u);
}

TEST(Records, MeasConfigBytesSitAtTheirOffsetsLittleEndian)
{
    // Value-initialised so that every byte not set below is 0.
    MeasConfig m{};
    m.StartPixel = 0x0102;
    m.StopPixel = 0x0304;
    m.IntegrationTime = 10.5f;
    m.IntegrationDelay = 0x05060708;
    m.NrOfAverages = 0x090A0B0C;
    m.DynamicDark = 1;
    m.ForgetPercentage = 100;
    m.SmoothPixels = 0x0D0E;
    m.SmoothModel = 0x0F;
    // The expected table below fixes these enum constants at the byte values 2, 1, 1 and 1.
    m.SaturationDetection = SaturationCorrect;
    m.TriggerMode = TriggerHardware;
    m.TriggerSource = SourceSync;
    m.TriggerSourceType = SourceLevel;
    m.StrobeControl = 0x1112;
    m.LaserDelay = 0x13141516;
    m.LaserWidth = 0x1718191A;
    m.LaserWavelength = 785.0f;
    m.StoreToRam = 0x1B1C;
    const QByteArray b = RecordBytes(m);
    ASSERT_EQ(b.size(), 41);
    // Each entry is an offset, a width and a value. Floats are compared through std::bit_cast, so
    // their exact bit patterns are checked.
    const std::tuple<std::size_t, std::size_t, uint64_t> expected[] = {
        {0, 2, 0x0102},
        {2, 2, 0x0304},
        {4, 4, std::bit_cast<uint32_t>(10.5f)},
        {8, 4, 0x05060708},
        {12, 4, 0x090A0B0C},
        {16, 1, 1},
        {17, 1, 100},
        {18, 2, 0x0D0E},
        {20, 1, 0x0F},
        {21, 1, 2},
        {22, 1, 1},
        {23, 1, 1},
        {24, 1, 1},
        {25, 2, 0x1112},
        {27, 4, 0x13141516},
        {31, 4, 0x1718191A},
        {35, 4, std::bit_cast<uint32_t>(785.0f)},
        {39, 2, 0x1B1C},
    };
    for (const auto &[offset, n, value] : expected)
        EXPECT_EQ(le(b, offset, n), value) << "offset " << offset;
}

TEST(Records, DeviceConfigBytesSitAtTheirOffsetsLittleEndian)
{
    // Only single elements of the arrays are set. Their offsets are the field offset plus index ×
    // element size, e.g. NonLinFit[7], a double, at 92 + 7 × 8 = 148.
    DeviceConfig c{};
    c.Len = 0x1234;
    c.ConfigVersion = 0xABCD;
    // Expected as byte 9 at offset 68, the code DetectorTypeName maps to "HamS9840-2048x14".
    c.DetectorType = DetectorHamS9840;
    c.NrPixels = 2048;
    c.WavelengthFit[1] = 0.5f;
    c.NonLinEnable = 1;
    c.NonLinFit[7] = -2.0;
    c.NonLinHigh = 65535.0;
    c.DefectivePixels[29] = 0x4142;
    c.IrrCalIntTime = 3.0f;
    c.IrrCalFactors[4095] = 7.0f;
    c.CalFiberDiameter = 0x01020304;
    c.ReflCalFactors[4001] = 20.0f;
    c.SpectrumCorrection[0] = 0.25f;
    // The nested MeasConfig starts at 49428, so its IntegrationTime is at +4 and its StoreToRam at
    // +39.
    c.StandAloneMeas.IntegrationTime = 10.5f;
    c.StandAloneMeas.StoreToRam = 0x0102;
    // The array is row-major with 5 floats per row (60 bytes = 3 × 5 × 4), so [2][4] is at 49483 +
    // 14 × 4 = 49539.
    c.TempSensorFit[2][4] = 9.0f;
    c.TecSetpoint = -5.0f;
    c.TecDacFit[1] = 1.25f;
    const QByteArray b = RecordBytes(c);
    ASSERT_EQ(b.size(), 63484);
    const std::tuple<std::size_t, std::size_t, uint64_t> expected[] = {
        {0, 2, 0x1234},
        {2, 2, 0xABCD},
        {68, 1, 9},
        {69, 2, 2048},
        {71 + 4, 4, std::bit_cast<uint32_t>(0.5f)},
        {91, 1, 1},
        {92 + 7 * 8, 8, std::bit_cast<uint64_t>(-2.0)},
        {164, 8, std::bit_cast<uint64_t>(65535.0)},
        {196 + 29 * 2, 2, 0x4142},
        {259, 4, std::bit_cast<uint32_t>(3.0f)},
        {263 + 4095 * 4, 4, std::bit_cast<uint32_t>(7.0f)},
        {16648, 4, 0x01020304},
        {16659 + 4001 * 4, 4, std::bit_cast<uint32_t>(20.0f)},
        {33043, 4, std::bit_cast<uint32_t>(0.25f)},
        {49428 + 4, 4, std::bit_cast<uint32_t>(10.5f)},
        {49428 + 39, 2, 0x0102},
        {49483 + (2 * 5 + 4) * 4, 4, std::bit_cast<uint32_t>(9.0f)},
        {49544, 4, std::bit_cast<uint32_t>(-5.0f)},
        {49548 + 4, 4, std::bit_cast<uint32_t>(1.25f)},
    };
    // Counts the non-zero bytes inside the expected fields. If the whole record has the same
    // count, no non-zero byte lies outside them.
    qsizetype setBytes = 0;
    for (const auto &[offset, n, value] : expected) {
        EXPECT_EQ(le(b, offset, n), value) << "offset " << offset;
        for (std::size_t i = 0; i < n; ++i)
            setBytes += b[qsizetype(offset + i)] != 0;
    }
    EXPECT_EQ(nonZeroBytes(b), setBytes) << "a field wrote outside its place";
}

TEST(Records, IdentityAndSecureBlockTextsSitAtTheirOffsets)
{
    DeviceIdentity id{};
    // Ten characters fill SerialNumber completely, leaving no room for a terminator.
    SetFixedText(id.SerialNumber, QStringLiteral("1507123U1X"));
    SetFixedText(id.UserFriendlyName, QStringLiteral("Bench µ"));
    id.Status = 2;
    const QByteArray ib = RecordBytes(id);
    EXPECT_EQ(ib.mid(0, 10), QByteArray("1507123U1X"));
    // µ is stored as the single Latin-1 byte 0xB5, followed by zero fill.
    EXPECT_EQ(ib.mid(10, 8), QByteArray("Bench \xB5\0", 8));
    EXPECT_EQ(ib.at(74), 2);
    // With no terminator, FixedText stops at the end of the field.
    EXPECT_EQ(FixedText(id.SerialNumber), QStringLiteral("1507123U1X"));  // no terminator

    SecureBlock s{};
    SetFixedText(s.SerialNumber, QStringLiteral("1507123U1"));
    s.SyncRole = '3';
    const QByteArray sb = RecordBytes(s);
    EXPECT_EQ(sb.mid(4, 9), QByteArray("1507123U1"));
    EXPECT_EQ(sb.at(93), '3');
    // Nine serial bytes plus SyncRole make 10; every other byte of the 2044 stays 0.
    EXPECT_EQ(nonZeroBytes(sb), 10);
}

TEST(Records, FriendlyNameFillingAllBytesIsReadWithoutTerminator)
{
    DeviceConfig c{};
    // 60 'N's plus "µ²AB" are 64 characters, each one Latin-1 byte, which exactly fill the 64-byte
    // field; "cut off" is dropped.
    const QString name64 = QString(60, u'N') + QStringLiteral("µ²AB");
    SetFixedText(c.FriendlyName, name64 + QStringLiteral("cut off"));
    c.DetectorType = DetectorSonyILX554;  // the byte right after the field
    EXPECT_EQ(FixedText(c.FriendlyName), name64);
    // DetectorSonyILX554 still reads as 3 at offset 68, so the full name did not spill into the
    // next field.
    EXPECT_EQ(RecordBytes(c).at(68), 3);

    // A shorter text after a full one: indices 5 and 63 being 0 shows the rest of the field is
    // cleared rather than left holding 'N'.
    SetFixedText(c.FriendlyName, QStringLiteral("short"));
    EXPECT_EQ(FixedText(c.FriendlyName), QStringLiteral("short"));
    EXPECT_EQ(c.FriendlyName[5], 0);
    EXPECT_EQ(c.FriendlyName[63], 0);
}

TEST(Records, RecordFromBytesTakesOnlyTheExactSize)
{
    MeasConfig original{};
    original.StartPixel = 7;
    original.IntegrationTime = 2.5f;
    const QByteArray bytes = RecordBytes(original);

    MeasConfig m{};
    // A non-zero StopPixel reveals any partial write by a rejected call.
    m.StopPixel = 99;
    // 40 and 42 bytes are one short and one over the 41-byte record; empty input is refused too,
    // and m stays untouched.
    EXPECT_FALSE(RecordFromBytes(bytes.left(40), m));
    EXPECT_FALSE(RecordFromBytes(bytes + '\0', m));
    EXPECT_FALSE(RecordFromBytes(QByteArray(), m));
    EXPECT_EQ(m.StopPixel, 99);
    EXPECT_EQ(m.StartPixel, 0);

    ASSERT_TRUE(RecordFromBytes(bytes, m));
    EXPECT_EQ(m.StartPixel, 7);
    // A successful read replaces the whole record, so StopPixel returns to the original's 0.
    EXPECT_EQ(m.StopPixel, 0);
    EXPECT_EQ(m.IntegrationTime, 2.5f);

    DeviceConfig c{};
    // 63483 is one byte short of sizeof(DeviceConfig).
    EXPECT_FALSE(RecordFromBytes(QByteArray(63483, '\1'), c));
    EXPECT_EQ(c.Len, 0);
}

TEST(Records, DetectorTypeNamesAreTheGridTexts)
{
    // Codes 1 and 2 share "Ham8378". Codes 0, 11, −1 and 259 give an empty text; 259 shows the
    // code is not cut to its low byte, which would be 3 and give "Sony-ILX554".
    const std::pair<int, const char *> cases[] = {
        {0, ""},
        {1, "Ham8378"},
        {2, "Ham8378"},
        {3, "Sony-ILX554"},
        {4, "Ham92xx"},
        {5, "TCD1304"},
        {6, "TSL1301"},
        {7, "TSL1401"},
        {8, "HamS8378"},
        {9, "HamS9840-2048x14"},
        {10, "Sony-ILX511"},
        {11, ""},
        {-1, ""},
        {256 + 3, ""},
    };
    for (const auto &[type, name] : cases)
        EXPECT_EQ(DetectorTypeName(type), QString::fromLatin1(name)) << type;
}

} // namespace records_test
