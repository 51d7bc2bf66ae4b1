// What the platform layer reads from outside: JPEG pictures (the chart's logo), workbooks and
// the declaration of virtual instruments.
#include "harness.h"

#include "platform/jpeg.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"

#include <QImage>

namespace fuzz {

namespace {

Registration jpeg({"jpeg",
                   [](const QByteArray &input) { Refused([&] { platform::DecodeJpeg(input); }); },
                   [] {
                       QImage image(24, 16, QImage::Format_RGB32);
                       image.fill(Qt::darkCyan);
                       for (int x = 0; x < 24; ++x)
                           image.setPixel(x, x % 16, qRgb(255, 200, 0));
                       return Seeds{platform::EncodeJpeg(image, 75), platform::EncodeJpeg(image.convertToFormat(QImage::Format_Grayscale8), 10)};
                   }});

Registration xlsx({"xlsx",
                   [](const QByteArray &input) {
                       try {
                           platform::xl::ReadXlsxFile(PutFile("Book1.xlsx", input), QStringLiteral("Book1"));
                       } catch (const platform::xl::ESpreadsheetError &) {
                       }
                   },
                   [] {
                       platform::xl::Application &app = platform::xl::AttachOrStart();
                       app.Reset();
                       platform::xl::Workbook &book = app.AddWorkbook();
                       book.Sheet(1).Cells(1, 1).SetValue(QStringLiteral("Wave"));
                       book.Sheet(1).Cells(2, 1).SetValue(400.5);
                       book.Sheet(1).Cells(2, 2).SetValue(1234.0);
                       const QByteArray bytes = Written(
                           "Book1.xlsx", [&] { platform::xl::WriteXlsxFile(book, SettingsFolder() + "Book1.xlsx"); });
                       app.Reset();
                       return Seeds{bytes};
                   }});

// kr4107-virtual.ini: nothing in the program writes it.
Registration virtualInstruments({"virtualini",
                                 [](const QByteArray &input) {
                                     platform::virt::LoadIni(PutFile("kr4107-virtual.ini", input));
                                     platform::virt::Reset();
                                 },
                                 [] {
                                     return Seeds{"[Left]\nSerial=VX1001\nName=Left channel\nDetectorType=3\n"
                                                  "Coefficients=195 0.45 -1E-5\n\n[Right]\nSerial=VX1002\n"
                                                  "DetectorType=5\nSyncRole=1\nLightLevel=0.5\n\n[Serial]\n"
                                                  "Serial=VX2001\nPort=3\nFirmwareVersion=001.020.000.000\n"};
                                 }});

} // namespace

} // namespace fuzz
