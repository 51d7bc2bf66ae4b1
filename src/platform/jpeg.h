#pragma once
// JPEG pictures through libjpeg: chart pictures for reports and the optional logo. Every failure,
// including a corrupt or truncated file, throws EInOutError; nothing here ends the process.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace platform {

// quality 1 .. 100 (values outside are clamped). Transparent pixels are laid on white.
QByteArray EncodeJpeg(const QImage &image, int quality);
// Written through a temporary file, so a failure leaves no half file behind.
void SaveJpegFile(const QImage &image, const QString &path, int quality);

// Always an RGB image (grey pictures are expanded). Warnings of the decoder about damaged data
// count as errors, so a truncated file is refused instead of shown half grey.
QImage DecodeJpeg(const QByteArray &data);
QImage LoadJpegFile(const QString &path);

// Width and height in pixels as the frame header gives them, without decoding the picture; an
// empty size when the data hold no frame header.
QSize JpegPixelSize(const QByteArray &data);

} // namespace platform
