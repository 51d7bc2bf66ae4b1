/*
 * Tests JPEG encoding and decoding in memory and through files, reading the pixel size from the
 * header bytes alone, and the EInOutError that damaged, missing or unwritable input raises. Blocks
 * gives four flat colour quadrants and Difference takes the largest per-channel gap, so colour
 * checks allow for JPEG's loss with a fixed tolerance.
 */
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "temp_workdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace jpeg_test {

using namespace platform;

// Four flat colour blocks: JPEG keeps flat areas close to their colour.
QImage Blocks()
{
    QImage image(64, 48, QImage::Format_RGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, colours[(x / 32) + 2 * (y / 24)]);
    return image;
}

int Difference(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(Jpeg, RoundTripKeepsSizeAndColours)
{
    const QImage original = Blocks();
    const QByteArray small = EncodeJpeg(original, 10);
    const QByteArray fine = EncodeJpeg(original, 95);
    // Encoded data must begin with the start-of-image marker.
    ASSERT_TRUE(fine.startsWith("\xFF\xD8"));
    // A lower quality must give fewer bytes for the same image.
    EXPECT_LT(small.size(), fine.size());

    const QImage decoded = DecodeJpeg(fine);
    ASSERT_EQ(decoded.size(), original.size());
    // Each point lies well inside one block, away from the block edges where JPEG's loss is
    // largest.
    for (QPoint p : {QPoint(8, 8), QPoint(50, 10), QPoint(10, 40), QPoint(50, 40)})
        EXPECT_LE(Difference(decoded.pixelColor(p), original.pixelColor(p)), 12) << p.x() << "," << p.y();

    // Transparent pixels come out white, not black.
    QImage clear(16, 16, QImage::Format_ARGB32);
    // A fully transparent image, used to check how encoding treats alpha.
    clear.fill(Qt::transparent);
    EXPECT_LE(Difference(DecodeJpeg(EncodeJpeg(clear, 90)).pixelColor(8, 8), Qt::white), 3);
}

TEST(Jpeg, FilesRoundTripThroughTheWrapper)
{
    testsupport::TempWorkDir dir;
    SaveJpegFile(Blocks(), dir.file("oemlogo.jpg"), 90);
    const QImage loaded = LoadJpegFile(dir.file("oemlogo.jpg"));
    EXPECT_EQ(loaded.size(), QSize(64, 48));
    EXPECT_LE(Difference(loaded.pixelColor(8, 8), Qt::red), 12);
}

TEST(Jpeg, PixelSizeFromTheFrameHeaderAlone)
{
    // Start marker; an application segment of 4 bytes; a progressive frame header (0xC2) of
    // height 0x01E0 = 480 and width 0x0280 = 640, then nothing more.
    const QByteArray progressive("\xFF\xD8\xFF\xE0\x00\x04\x01\x02\xFF\xFF\xC2\x00\x0B\x08\x01\xE0\x02\x80\x01\x01\x11\x00", 22);
    const struct {
        const char *name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"encoded 64 x 48", EncodeJpeg(Blocks(), 90), QSize(64, 48)},
        {"a frame header after an application segment and a fill byte", progressive, QSize(640, 480)},
        {"the frame header cut short", progressive.left(16), QSize()},
        {"a scan before any frame header", QByteArray("\xFF\xD8\xFF\xDA\x00\x08\xC0\x00\x0B\x08\x01\xE0", 12), QSize()},
        {"not a JPEG", QByteArray("GIF89a, or anything else at all"), QSize()},
        {"empty", QByteArray(), QSize()},
    };
    // Cut at 16 bytes, the frame header keeps its height bytes (0x01E0) but loses its width, so no
    // size. The scan case holds bytes shaped like a frame header inside the scan segment and still
    // gives no size.
    for (const auto &c : cases)
        EXPECT_EQ(JpegPixelSize(c.bytes), c.size) << c.name;
}

TEST(Jpeg, DamagedOrMissingInputThrowsInOutError)
{
    testsupport::TempWorkDir dir;
    const QByteArray good = EncodeJpeg(Blocks(), 90);
    QByteArray badMarker = good;
    // Writes 0xFF 0x01 over two bytes in the middle of the encoded data.
    badMarker[good.size() / 2] = '\xFF';
    badMarker[good.size() / 2 + 1] = '\x01'; // a marker that has no place in scan data
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("GIF89a, or anything else at all")},
        {"header only", good.left(20)},
        {"truncated", good.left(good.size() / 2)},
        {"damaged scan", badMarker},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(DecodeJpeg(c.bytes), EInOutError) << c.name;
        // Each bad input is also written to a file, and the error LoadJpegFile raises must name
        // that file.
        QFile file(dir.file("bad.jpg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        try {
            LoadJpegFile(dir.file("bad.jpg"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInOutError &e) {
            EXPECT_TRUE(e.message().contains("bad.jpg")) << e.message().toStdString();
        }
    }
    try {
        LoadJpegFile(dir.file("absent.jpg"));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.errorCode(), 2);
    }
    // The folder does not exist, so the save fails.
    EXPECT_THROW(SaveJpegFile(Blocks(), dir.file("no/such/dir.jpg"), 90), EInOutError);
    // A null image cannot be encoded.
    EXPECT_THROW(EncodeJpeg(QImage(), 90), EInOutError);
}

} // namespace jpeg_test
