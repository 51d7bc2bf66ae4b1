/*
 * Tests kit's BinaryWriter and BinaryReader. Values are written little-endian to a file on commit
 * and read back by a name in another case (COEFS.BIN for coefs.bin). Short reads, bad conversions
 * and missing files throw platform::EInOutError. Files are made with relative names after a
 * testsupport::TempWorkDir is created.
 */
#include "platform/ioerror.h"
#include "state/kit/binstream.h"
#include "temp_workdir.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit_binstream_test {

using namespace kit;

TEST(KitBinaryStream, WritesLittleEndianFloatsAndReadsThemBack)
{
    testsupport::TempWorkDir dir;
    BinaryWriter w;
    w.writeSingle(1.5f);
    w.writeDouble(-2.25);
    w.writeSingle(12.5f);
    w.writeSingle(std::numeric_limits<float>::quiet_NaN());
    w.writeBytes(QByteArray("\x01\x02", 2));
    w.commit(QStringLiteral("coefs.bin"));

    QFile f(QStringLiteral("coefs.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // 1.5f is 0x3FC00000 and -2.25 is 0xC002000000000000, each stored low byte first.
    EXPECT_EQ(bytes.left(12), QByteArray("\x00\x00\xC0\x3F"
                                         "\x00\x00\x00\x00\x00\x00\x02\xC0",
                                         12));

    BinaryReader r(QStringLiteral("COEFS.BIN"));
    // 4 + 8 + 4 + 4 + 2 = 22 bytes.
    EXPECT_EQ(r.size(), 22);
    EXPECT_EQ(r.readSingle(), 1.5f);
    EXPECT_EQ(r.readDouble(), -2.25);
    // 12.5 lies exactly between 12 and 13 and is rounded to the even one.
    EXPECT_EQ(r.readSingleAsInt(), 12);  // halves to even
    EXPECT_THROW(r.readSingleAsInt(), platform::EInOutError);  // NaN is no integer
    // The refused NaN still used its 4 bytes: 4 + 8 + 4 + 4 = 20.
    EXPECT_EQ(r.position(), 20);
    r.skip(2);
    EXPECT_TRUE(r.atEnd());
}

TEST(KitBinaryStream, ShortReadsThrowAndKeepThePosition)
{
    // Holds 1.0f and then only 3 more bytes, too few for a second single.
    BinaryReader r(QByteArray("\x00\x00\x80\x3F\x01\x02\x03", 7), QStringLiteral("short.bin"));
    EXPECT_EQ(r.readSingle(), 1.0f);
    try {
        r.readSingle();
        ADD_FAILURE() << "no EInOutError";
    } catch (const platform::EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("short.bin"))) << e.message().toStdString();
    }
    // A failed read leaves the position where it was, so 3 bytes remain after every refusal below.
    EXPECT_EQ(r.position(), 4);
    EXPECT_THROW(r.readDouble(), platform::EInOutError);
    EXPECT_THROW(r.skip(4), platform::EInOutError);
    EXPECT_THROW(r.skip(-1), platform::EInOutError);
    EXPECT_EQ(r.remaining(), 3);

    testsupport::TempWorkDir dir;
    // A missing file throws when the reader is constructed, not on the first read.
    EXPECT_THROW(BinaryReader(QStringLiteral("absent.bin")), platform::EInOutError);
}

} // namespace kit_binstream_test
