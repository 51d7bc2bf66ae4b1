// What the platform layer reads from outside: JPEG pictures (the chart's logo), workbooks, the
// declaration of virtual instruments and what they keep in their memory files.
#include "harness.h"

#include "platform/jpeg.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"

#include <QImage>

#include <cstring>
#include <memory>

namespace fuzz {

namespace {

// The run only checks that decoding any input either succeeds or ends in a refusal that Refused
// catches; the seeds are JPEGs made by the program's own encoder.
Registration jpeg({"jpeg",
                   [](const QByteArray &input) { Refused([&] { platform::DecodeJpeg(input); }); },
                   [] {
                       // The diagonal wraps on the 16 rows, so x = 17 lands on row 1 and the image
                       // gets two yellow strokes over the cyan.
                       QImage image(24, 16, QImage::Format_RGB32);
                       image.fill(Qt::darkCyan);
                       for (int x = 0; x < 24; ++x)
                           image.setPixel(x, x % 16, qRgb(255, 200, 0));
                       // Two seeds with different encodings: the colour image at quality 75 and a
                       // grayscale copy at quality 10.
                       return Seeds{platform::EncodeJpeg(image, 75), platform::EncodeJpeg(image.convertToFormat(QImage::Format_Grayscale8), 10)};
                   }});

// The input is read as Book1.xlsx for the sheet named Book1; only an ESpreadsheetError counts as a
// refusal, and any other exception leaves the run.
Registration xlsx({"xlsx",
                   [](const QByteArray &input) {
                       try {
                           platform::xl::ReadXlsxFile(PutFile("Book1.xlsx", input), QStringLiteral("Book1"));
                       } catch (const platform::xl::ESpreadsheetError &) {
                       }
                   },
                   [] {
                       // Reset comes before adding the workbook, so the seed holds only these
                       // cells, and again after writing, so no workbook is left for later runs.
                       platform::xl::Application &app = platform::xl::AttachOrStart();
                       app.Reset();
                       platform::xl::Workbook &book = app.AddWorkbook();
                       // One text cell and two number cells, so the seed carries both kinds of
                       // value.
                       book.Sheet(1).Cells(1, 1).SetValue(QStringLiteral("Wave"));
                       book.Sheet(1).Cells(2, 1).SetValue(400.5);
                       book.Sheet(1).Cells(2, 2).SetValue(1234.0);
                       // Written returns the bytes that the writer put into the settings folder
                       // under that name.
                       const QByteArray bytes = Written(
                           "Book1.xlsx", [&] { platform::xl::WriteXlsxFile(book, SettingsFolder() + "Book1.xlsx"); });
                       app.Reset();
                       return Seeds{bytes};
                   }});

// kr4107-virtual.ini: nothing in the program writes it.
Registration virtualInstruments({"virtualini",
                                 [](const QByteArray &input) {
                                     // Reset follows the load, so the instruments an input
                                     // declared do not carry over into the next input.
                                     platform::virt::LoadIni(PutFile("kr4107-virtual.ini", input));
                                     platform::virt::Reset();
                                 },
                                 [] {
                                     // Written by hand, because no writer makes this file: three
                                     // sections, each with its own serial.
                                     return Seeds{"[Left]\nSerial=VX1001\nName=Left channel\nDetectorType=3\n"
                                                  "Coefficients=195 0.45 -1E-5\n\n[Right]\nSerial=VX1002\n"
                                                  "DetectorType=5\nSyncRole=1\nLightLevel=0.5\n\n[Serial]\n"
                                                  "Serial=VX2001\nPort=3\nFirmwareVersion=001.020.000.000\n"};
                                 }});

// "<serial>.eeprom" beside kr4107-virtual.ini: what a virtual instrument keeps of what the program
// wrote into it. Taken whole or not at all, never hiding its instrument; what the instrument
// writes of it reads back and is written the same.
const char *const kMemoryIni = "[A]\nSerial=FZV\n";

// Only the serial is set; the braces zero the other identity fields. The returned value is what
// QVX_SetParameter takes as its first argument.
int32_t activateFzv()
{
    platform::DeviceIdentity identity{};
    platform::SetFixedText(identity.SerialNumber, QStringLiteral("FZV"));
    return platform::QVX_Activate(identity);
}

// Compares all bytes, padding included, of both records that the virtual instrument FZV holds.
bool sameRecords(const platform::DeviceConfig &eeprom, const platform::SecureBlock &secure)
{
    return std::memcmp(platform::virt::Eeprom("FZV"), &eeprom, sizeof eeprom) == 0 &&
           std::memcmp(platform::virt::Secure("FZV"), &secure, sizeof secure) == 0;
}

Registration virtualMemory({"virtualmemory",
                            [](const QByteArray &input) {
                                namespace virt = platform::virt;
                                // The declaration names only FZV, so FZV.eeprom is that
                                // instrument's memory file.
                                PutFile("kr4107-virtual.ini", kMemoryIni);
                                const QString path = PutFile("FZV.eeprom", input);
                                // Whatever the memory file holds, the init must still find exactly
                                // one instrument.
                                Check(platform::QVX_Init(0) == 1, "virtualmemory", "the memory file hid its instrument");
                                virt::InstrumentDeclaration declared;
                                declared.serial = declared.name = QStringLiteral("FZV");
                                // True when the records equal those built from the declaration
                                // alone, that is, when the memory file gave nothing.
                                const bool asDeclared =
                                    sameRecords(virt::MakeDeviceConfig(declared), virt::MakeSecureBlock(declared));
                                // Copies are taken before the write below, because
                                // QVX_SetParameter rewrites the memory file from them.
                                const auto eeprom = std::make_unique<platform::DeviceConfig>(*virt::Eeprom("FZV"));
                                const platform::SecureBlock secure = *virt::Secure("FZV");
                                Check(platform::QVX_SetParameter(activateFzv(), *eeprom) == platform::QVX_OK,
                                      "virtualmemory", "the instrument refused to keep what it holds");
                                const QByteArray written = FileBytes(path);
                                // Taken whole or not at all: either nothing of the file was used,
                                // or writing back what was read gives the input byte for byte.
                                Check(asDeclared || written == input, "virtualmemory", "the memory file was taken in part");
                                // Reset, then a fresh init, rereads the file the instrument just
                                // wrote; both records must equal the copies.
                                virt::Reset();
                                Check(platform::QVX_Init(0) == 1 && sameRecords(*eeprom, secure), "virtualmemory",
                                      "what the instrument wrote reads back otherwise");
                                // Writing the same record a second time must give the same file
                                // bytes.
                                platform::QVX_SetParameter(activateFzv(), *eeprom);
                                Check(FileBytes(path) == written, "virtualmemory", "what was read back is written otherwise");
                                virt::Reset();
                            },
                            [] {
                                namespace virt = platform::virt;
                                // Reset first, so the only instrument the init finds is FZV. The
                                // write inside Written changes the integration time, the averages
                                // and the friendly name, and the seed is the memory file this
                                // produces.
                                virt::Reset();
                                PutFile("kr4107-virtual.ini", kMemoryIni);
                                platform::QVX_Init(0);
                                const QByteArray bytes = Written("FZV.eeprom", [] {
                                    auto eeprom = std::make_unique<platform::DeviceConfig>(*virt::Eeprom("FZV"));
                                    eeprom->StandAloneMeas.IntegrationTime = 25.0f;
                                    eeprom->StandAloneMeas.NrOfAverages = 2;
                                    platform::SetFixedText(eeprom->FriendlyName, QStringLiteral("Kept"));
                                    platform::QVX_SetParameter(activateFzv(), *eeprom);
                                });
                                virt::Reset();
                                return Seeds{bytes};
                            }});

} // namespace

} // namespace fuzz
