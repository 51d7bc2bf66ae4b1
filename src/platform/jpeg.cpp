/*
 * Encodes and decodes JPEG pictures with libjpeg, and reads a picture's size from its frame header
 * without decoding. Compress and Decompress hold only C objects, so libjpeg's fatal errors can
 * longjmp back into them through the shared ErrorManager, and they report failure as false with a
 * message. The public functions turn QImage into packed RGB rows and back, and turn each false
 * into an EInOutError. The write error code marks encoding failures and the read error code marks
 * decoding failures. JpegPixelSize walks the marker segments by hand and never calls libjpeg.
 */
#include "platform/jpeg.h"

#include "platform/filewrite.h"
#include "platform/ioerror.h"

#include <QFile>
#include <QPainter>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace platform {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We jump back to the
// call site instead; the functions that call setjmp hold only plain C objects, so no C++
// destructor is skipped by the jump.
struct ErrorManager {
    // Must stay the first member: ErrorExit casts cinfo->err, which points here, back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    // Filled by setjmp in Compress or Decompress before any libjpeg call that can fail.
    std::jmp_buf jump;
    // The formatted text of the last fatal error, or a text set directly by Decompress.
    char message[JMSG_LENGTH_MAX];
};

// Formats the library's message into the ErrorManager, then longjmps so that setjmp returns 1 and
// the caller's failure branch runs.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Level -1 is a warning about damaged data: treated as fatal. Trace messages are dropped instead of
// going to stderr.
void EmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings (level -1) go through ErrorExit and end the decode like errors do. Levels 0 and
    // above are traces and are dropped.
    if (level < 0)
        ErrorExit(cinfo);
}

// Takes the standard handlers, then replaces only the exit and message hooks. The message starts
// empty.
void InstallErrorManager(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.message[0] = '\0';
}

// Returns false with err->message set. On success *out holds a malloc'ed buffer.
bool Compress(const unsigned char *rgb, int width, int height, int stride, int quality,
              unsigned char **out, unsigned long *outSize, ErrorManager *err)
{
    // No C++ object with a destructor lives in this frame, so the longjmp from ErrorExit skips no
    // cleanup.
    jpeg_compress_struct cinfo;
    cinfo.err = &err->pub;
    InstallErrorManager(*err);
    *out = nullptr;
    *outSize = 0;
    // On a jump, any partial buffer from jpeg_mem_dest is freed. *out was set to nullptr first, so
    // a failure before jpeg_mem_dest frees nothing.
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg grows the output buffer with malloc and stores the final pointer and size in *out
    // and *outSize when it finishes.
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // Three bytes per pixel in R, G, B order. This matches the Format_RGB888 image that EncodeJpeg
    // passes in.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The colour space must be set before jpeg_set_defaults, which chooses its defaults from it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are addressed through the stride, not width*3, because QImage pads each line to a
        // multiple of 4 bytes. For a width of 10 that gives 30 bytes of pixels in a 32-byte line.
        // The const_cast is only for libjpeg's row type; the writer reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last data and sets *outSize.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Called once the size is known; returns the first row and the row stride, or nullptr when no
// memory could be had.
using AllocateRows = unsigned char *(*)(void *context, int width, int height, int *stride);

// Memory for the rows is asked from the callback only after the header is read, so the caller
// sizes it from the real dimensions.
bool Decompress(const unsigned char *data, unsigned long size, AllocateRows allocate, void *context,
                ErrorManager *err)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = &err->pub;
    InstallErrorManager(*err);
    // A jump from ErrorExit lands here. Nothing in this function owns memory that would need
    // freeing.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    // Passing TRUE makes data without a picture a fatal error instead of a return value.
    jpeg_read_header(&cinfo, TRUE);
    // Must be set before jpeg_start_decompress. libjpeg then expands grey pictures to three
    // components.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    int stride = 0;
    // output_width and output_height are final only after jpeg_start_decompress.
    unsigned char *rows = allocate(context, static_cast<int>(cinfo.output_width),
                                   static_cast<int>(cinfo.output_height), &stride);
    // A picture that still has a component count other than 3 cannot fill RGB888 rows and is
    // refused. The message names whichever check failed.
    if (!rows || cinfo.output_components != 3) {
        std::snprintf(err->message, sizeof err->message, "%s",
                      rows ? "Unsupported colour layout" : "Picture too large");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rows + static_cast<std::size_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// The context is the caller's QImage. The pixel product is taken in 64 bits, so 60000 x 60000
// gives 3.6e9, which is over the limit, instead of an overflowed int. A null image means the
// allocation failed.
unsigned char *AllocateImage(void *context, int width, int height, int *stride)
{
    auto *image = static_cast<QImage *>(context);
    constexpr qint64 kMaxPixels = 100'000'000; // a picture, not a memory bomb
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPixels)
        return nullptr;
    *image = QImage(width, height, QImage::Format_RGB888);
    if (image->isNull())
        return nullptr;
    *stride = static_cast<int>(image->bytesPerLine());
    return image->bits();
}

// Transparent pixels are painted over white instead of being converted straight to RGB.
QImage OpaqueRgb(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage rgb(image.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
    return rgb;
}

} // namespace

// Quality is clamped, so 0 becomes 1 and 150 becomes 100. libjpeg's malloc'ed buffer is copied
// into the QByteArray and then freed.
QByteArray EncodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        throw EInOutError(QStringLiteral("JPEG: empty picture"), IoDiskWriteError);
    const QImage rgb = OpaqueRgb(image);
    ErrorManager err;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    if (!Compress(rgb.constBits(), rgb.width(), rgb.height(), static_cast<int>(rgb.bytesPerLine()),
                  qBound(1, quality, 100), &out, &outSize, &err))
        throw EInOutError(QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(err.message)), IoDiskWriteError);
    QByteArray bytes(reinterpret_cast<const char *>(out), static_cast<qsizetype>(outSize));
    std::free(out);
    return bytes;
}

// Encoding finishes before the file is touched, so an encoding error writes nothing.
void SaveJpegFile(const QImage &image, const QString &path, int quality)
{
    const QByteArray bytes = EncodeJpeg(image, quality);
    WriteWholeFile(path, bytes);
}

QImage DecodeJpeg(const QByteArray &data)
{
    QImage image;
    ErrorManager err;
    if (!Decompress(reinterpret_cast<const unsigned char *>(data.constData()),
                    static_cast<unsigned long>(data.size()), AllocateImage, &image, &err))
        throw EInOutError(QStringLiteral("JPEG: %1").arg(QString::fromLocal8Bit(err.message)), IoDiskReadError);
    return image;
}

// Existence is checked first so that a missing file gets IoFileNotFound rather than the open
// error. A decode error is thrown again with the path in front of its message and its error code
// kept.
QImage LoadJpegFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw EInOutError(QStringLiteral("File not found: \"%1\"").arg(path), IoFileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()), IoDiskReadError);
    const QByteArray bytes = file.readAll();
    try {
        return DecodeJpeg(bytes);
    } catch (const EInOutError &e) {
        throw EInOutError(QStringLiteral("\"%1\": %2").arg(path, e.message()), e.errorCode());
    }
}

// Each marker segment is 0xFF, the marker byte, and a length that counts its own 2 bytes. In a
// start-of-frame segment the height is at offset 5 and the width at offset 7.
QSize JpegPixelSize(const QByteArray &data)
{
    const auto byte = [&data](qsizetype at) { return static_cast<unsigned char>(data[at]); };
    const auto word = [&byte](qsizetype at) { return byte(at) << 8 | byte(at + 1); };
    if (data.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8)
        return {};
    // After the start marker, segments: 0xFF, the marker, a big-endian length that counts itself.
    qsizetype at = 2;
    // Scanning stops at any byte that is not 0xFF, and when fewer than 4 bytes remain for a marker
    // and its length.
    while (at + 4 <= data.size() && byte(at) == 0xFF) {
        const unsigned char marker = byte(at + 1);
        if (marker == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        const int length = word(at + 2);
        // The start-of-frame markers: 0xC0 .. 0xCF but for the tables 0xC4, 0xC8 and 0xCC.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return length >= 7 && at + 9 <= data.size() ? QSize(word(at + 7), word(at + 5)) : QSize();
        // Start of scan (0xDA) or end of image (0xD9) means no frame header came before them. A
        // length under 2 could not move the scan forward.
        if (marker == 0xDA || marker == 0xD9 || length < 2)
            return {};
        // For example, FF E0 00 10 at offset 2 moves at to 2 + 2 + 16 = 20.
        at += 2 + length;
    }
    return {};
}

} // namespace platform
