// The spectrum files of every version, their exports and conversion, comment files, the
// workbook automation settings, and what the reports write of a user's text.
#include "harness.h"
#include "roundtrip.h"

#include "files/commentfiles.h"
#include "files/darkreference.h"
#include "files/excelautomation.h"
#include "files/excelconvert.h"
#include "files/export70.h"
#include "files/mergedexports.h"
#include "files/mergedfile.h"
#include "files/oldspectrumfiles.h"
#include "files/rtfwriter.h"
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "irradiance/irrsavedgraphs.h"
#include "platform/codepage.h"
#include "platform/jpeg.h"
#include "state/global.h"
#include "state/kit/binstream.h"

#include <QImage>

#include <array>
#include <optional>
#include <cctype>
#include <string>

namespace fuzz {

namespace {

using core::global;

// The first byte of a spectrum input names its kind; the rest is the file.
const std::array<const char *, 10> kSpectrumNames = {"F0001.ROH",  "F0001.ABS",  "F0001.TRM",  "F0001.IRR",
                                                     "FZ1.DRK",    "FZ1.REF",    "F0001.ROHX", "F0001.ABSX",
                                                     "F0001.TRMX", "F0001.IRRX"};
// Index of the first "X" name in kSpectrumNames; kinds below it are single-channel, so putSpectrum
// with six kinds never picks a multichannel name.
constexpr int kFirstMultichannel = 6;

// The kind chosen from an input's first byte and the path its remaining bytes were placed at.
struct SpectrumInput {
    int kind = 0;
    QString path;
};

SpectrumInput putSpectrum(const QByteArray &input, int kinds)
{
    // The first byte modulo the kind count, e.g. 0x0B with six kinds gives 5, "FZ1.REF"; an empty
    // input gives kind 0 and an empty file. The count must not exceed the ten names.
    const int kind = input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % kinds;
    return {kind, PutFile(QString::fromLatin1(kSpectrumNames[static_cast<std::size_t>(kind)]), input.mid(1))};
}

QByteArray spectrumSeed(int kind, const QByteArray &file)
{
    // Prefixes the kind byte, so putSpectrum places the file under the same name again, provided
    // kind is below the kind count used.
    return QByteArray(1, static_cast<char>(kind)) + file;
}

// The program's single-channel files: a measurement of each mode, a dark and a reference.
Seeds singleChannelSeeds()
{
    ChannelsWithSpectra();
    // SaveDark and SaveReference below are given no path, so the data folder is pointed at the
    // settings folder first.
    global.DataDir = SettingsFolder();
    Seeds seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        const QString name = QString::fromLatin1(kSpectrumNames[mode]);
        // Modes 0 .. 3 line up with the names ROH, ABS, TRM and IRR by index, and each file is
        // saved for channel 1.
        seeds.push_back(spectrumSeed(mode, Written(name, [&] { files::SaveSpectrumFile(SettingsFolder() + name, 1); })));
    }
    // Mode goes back to 0 once the four saves are done.
    global.MeasMode = 0;
    seeds.push_back(spectrumSeed(4, Written("FZ1.DRK", [] { files::SaveDark(1); })));
    seeds.push_back(spectrumSeed(5, Written("FZ1.REF", [] { files::SaveReference(1); })));
    return seeds;
}

// The program's multichannel files: a merge group of both channels, and one channel alone.
Seeds multichannelSeeds()
{
    ChannelsWithSpectra();
    global.DataDir = SettingsFolder();
    Seeds seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        const QString name = QString::fromLatin1(kSpectrumNames[kFirstMultichannel + mode]);
        // Merge on with group {1, 1} and both experiment files under one name, so
        // SaveSpectrumFilesX writes one file of both channels.
        global.MergeSettings.MergeEnabled = true;
        global.MergeSettings.MergeGroup = {1, 1};
        global.ExperimentFiles[0] = global.ExperimentFiles[1] = name;
        seeds.push_back(spectrumSeed(kFirstMultichannel + mode, Written(name, files::SaveSpectrumFilesX)));
    }
    global.MeasMode = 0;
    // The group is cleared and channel 1 made inactive, so the last seed holds one channel alone;
    // merge stays enabled.
    global.MergeSettings.MergeGroup = {0, 0};
    global.ChannelActive[1] = 0;
    global.ExperimentFiles[0] = QString::fromLatin1(kSpectrumNames[kFirstMultichannel]);
    seeds.push_back(spectrumSeed(kFirstMultichannel, Written(global.ExperimentFiles[0], files::SaveSpectrumFilesX)));
    return seeds;
}

// Versions 60, 50 and 40: nothing writes them any more.
Seeds olderSeeds()
{
    kit::BinaryWriter v60;
    // Every field, the version first, is written as a single float.
    for (float v : {60.0f, 500.0f, 2.0f, 0.5f, 0.0f, 0.0f})
        v60.writeSingle(v);
    // The size argument keeps the four trailing NUL bytes, which the length-less constructor would
    // drop; each of the nine characters becomes one float.
    for (char c : QByteArray("OLD60\0\0\0\0", 9))
        v60.writeSingle(static_cast<float>(c));
    for (float v : {0.0f, 2.0f, 0.0f, 1.0f, 12.0f, 5.0f, 2.0f, 25.0f, 3.0f, 2.0f})
        v60.writeSingle(v);
    kit::BinaryWriter v50;
    for (float v : {50.0f, 0.0f, 0.0f})
        v50.writeSingle(v);
    // 2048 pixel values cycling through 1000 .. 1010.
    for (int p = 0; p < 2048; ++p)
        v50.writeSingle(1000.0f + p % 11);
    for (float v : {25.0f, 3.0f, 2.0f})
        v50.writeSingle(v);
    QByteArray v40 = v50.bytes();
    kit::BinaryWriter version;
    version.writeSingle(40.0f);
    // Overwrites only the first single, the version, so the version 40 file is otherwise the
    // version 50 one.
    v40.replace(0, 4, version.bytes());
    // All three are given kind 0, so the spectrum harness places them as "F0001.ROH".
    return {spectrumSeed(0, v60.bytes()), spectrumSeed(0, v50.bytes()), spectrumSeed(0, v40)};
}

Registration spectrum({"spectrum",
                       [](const QByteArray &input) {
                           ChannelsWithSpectra();
                           // Six kinds, so only the single-channel names are picked; the outputs
                           // are not checked, only that reading ends in a result or a refusal.
                           const SpectrumInput in = putSpectrum(input, kFirstMultichannel);
                           int16_t channel = 0;
                           core::MeasConfig config{};
                           Refused([&] { files::ReadSpectrumFile(0, in.path, channel, config); });
                       },
                       [] {
                           Seeds seeds = singleChannelSeeds();
                           for (const QByteArray &s : olderSeeds())
                               seeds.push_back(s);
                           return seeds;
                       }});

Registration older({"oldspectrum",
                    [](const QByteArray &input) {
                        ChannelsWithSpectra();
                        // The first byte is dropped unread so the seeds shared with the spectrum
                        // harness fit; the file is always placed as "F0001.ROH".
                        const QString path = PutFile("F0001.ROH", input.mid(1));
                        int16_t channel = 0;
                        uint16_t integrationTime = 0;
                        int16_t averages = 0;
                        int16_t smoothing = 0;
                        Refused([&] {
                            files::ReadOldSpectrumFile(0, path, channel, integrationTime, averages, smoothing);
                        });
                    },
                    olderSeeds});

// Each export of the file's kind; what it writes is not read back.
Registration exports({"export",
                      [](const QByteArray &input) {
                          ChannelsWithSpectra();
                          // All ten kinds, so the multichannel seeds reach the merged exports.
                          const SpectrumInput in = putSpectrum(input, static_cast<int>(kSpectrumNames.size()));
                          if (in.kind >= kFirstMultichannel) {
                              // Each export has its own Refused, so one refused export does not
                              // skip the others.
                              Refused([&] { files::ExportAsciiMerged(0, in.path); });
                              Refused([&] { files::ExportAsciiEquidistantMerged(0, in.path); });
                              Refused([&] { files::ExportJcampMerged(0, in.path); });
                          } else {
                              Refused([&] { files::ExportAscii(0, in.path); });
                              Refused([&] { files::ExportAsciiEquidistant(0, in.path); });
                              Refused([&] { files::ExportJcamp(0, in.path); });
                          }
                      },
                      [] {
                          Seeds seeds = singleChannelSeeds();
                          // Copies both seed sets into one list after the single-channel seeds.
                          for (const Seeds &more : {olderSeeds(), multichannelSeeds()})
                              seeds.insert(seeds.end(), more.begin(), more.end());
                          return seeds;
                      }});

// Version 73: what the reader takes, written again, reads back as it was; the saved-graph and
// information readers take the same file.
Registration multichannel({"multichannel",
                           [](const QByteArray &input) {
                               ChannelsWithSpectra();
                               const QString path = PutFile("F0001.ROHX", input.mid(1));
                               files::SpectrumFileV73 file;
                               if (Refused([&] { file = files::ReadSpectrumFileV73(path); }))
                                   return;
                               // The file is passed to MergeSpectrumFileV73 before it is written
                               // again.
                               files::MergeSpectrumFileV73(file);
                               int16_t count = 0;
                               // The same bytes go through the saved-graph and merged-file
                               // readers, each of which may refuse on its own.
                               Refused([&] { files::ReadSpectrumFileX(0, path, count); });
                               files::TMergedHeader header;
                               std::vector<float> wavelengths;
                               std::vector<float> values;
                               Refused([&] { files::ReadMergedFile(path, header, wavelengths, values, count); });

                               kit::BinaryWriter out;
                               files::WriteSpectrumFileV73(out, file);
                               const QString again = PutFile("G0001.ROHX", out.bytes());
                               files::SpectrumFileV73 reread;
                               // A refusal of the program's own output is a failure, not a
                               // refusal.
                               Check(!Refused([&] { reread = files::ReadSpectrumFileV73(again); }), "multichannel",
                                     QStringLiteral("a file the program wrote is refused"));
                               kit::BinaryWriter twice;
                               files::WriteSpectrumFileV73(twice, reread);
                               // Compares the second write with the first, not with the input, so
                               // input layouts the reader accepts but the writer does not
                               // reproduce are allowed; writing must then be stable.
                               Check(twice.bytes() == out.bytes(), "multichannel",
                                     QStringLiteral("a file the program wrote reads back otherwise"));
                           },
                           multichannelSeeds});

Registration excel({"excel",
                    [](const QByteArray &input) {
                        ChannelsWithSpectra();
                        const QString path = PutFile("F0001.ROH", input.mid(1));
                        Refused([&] { files::ReadSpectrumForExcel(path); });
                    },
                    [] {
                        Seeds seeds = singleChannelSeeds();
                        // Keeps only the four measurement files, dropping the dark and the
                        // reference.
                        seeds.resize(4);
                        return seeds;
                    }});

Registration comment({"comment",
                      [](const QByteArray &input) {
                          Refused([&] { files::ReadCommentText(PutFile("F0001.RCM", input)); });
                      },
                      [] {
                          ChannelsWithSpectra();
                          global.DataDir = SettingsFolder();
                          // Written collects "F0001.RCM" although the writer is given the ".ROH"
                          // path.
                          return Seeds{Written("F0001.RCM", [] { files::WriteChannelComment(SettingsFolder() + "F0001.ROH", 1); })};
                      }});

Registration xla({"xla",
                  [](const QByteArray &input) {
                      // The settings file goes through the shared read and write round trip.
                      SettingsRoundTrip("xla", "xla.ini", input, files::ReadXlaIni, files::WriteXlaIni);
                  },
                  [] { return Seeds{Written("xla.ini", files::ReadXlaIni)}; }});

// A Rich Text document as a reader takes it: the text of each paragraph outside the font table
// and the pictures ("\line" and "\tab" as line end and tab, "\'hh" as its Windows-1252
// character), and the bytes of each picture.
struct RtfRead {
    // Starts with one empty paragraph: text before the first "\par" goes there and each "\par"
    // opens another, so two "\par" give three paragraphs.
    std::vector<QString> paragraphs{QString()};
    std::vector<QByteArray> pictures;
};

RtfRead readRtf(const QByteArray &doc)
{
    // Each open group is tagged as text, font table or picture; a new group takes its parent's
    // tag, so everything nested in a font table or picture stays out of the text.
    enum Kind { Text, Fonts, Picture };
    RtfRead read;
    std::vector<Kind> groups;
    QByteArray hex;
    // Tests only whether c is a hex digit.
    const auto hexValue = [](char c) { return QByteArray("0123456789abcdefABCDEF").indexOf(c) >= 0; };
    const auto add = [&](const QString &text) {
        // Text with no group open fails; text in a font table or picture group is dropped.
        if (groups.empty())
            Fail("rtf", QStringLiteral("text outside the document: ") + text);
        if (groups.back() == Text)
            read.paragraphs.back() += text;
    };
    for (qsizetype i = 0; i < doc.size(); ++i) {
        const char c = doc[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '{') {
            // A "{" with no group open is allowed only as the first byte, so anything after the
            // outermost group closes fails.
            if (i > 0 && groups.empty())
                Fail("rtf", QStringLiteral("a group after the document's end"));
            groups.push_back(groups.empty() ? Text : groups.back());
        } else if (c == '}') {
            if (groups.empty())
                Fail("rtf", QStringLiteral("a group closed that was not opened"));
            // The hex is decoded and stored only when the outermost picture group closes; nested
            // picture groups add to the same buffer.
            if (groups.back() == Picture && (groups.size() < 2 || groups[groups.size() - 2] != Picture)) {
                read.pictures.push_back(QByteArray::fromHex(hex));
                hex.clear();
            }
            groups.pop_back();
        } else if (c == '\\') {
            // Steps past the backslash; one at the end of the document fails.
            if (++i >= doc.size())
                Fail("rtf", QStringLiteral("a backslash at the end"));
            const char n = doc[i];
            if (n == '\\' || n == '{' || n == '}') {
                add(QString(QLatin1Char(n)));
            } else if (n == '\'') {
                // Needs two hex digits after the quote; the byte they give is read as Windows-1252
                // and both digits are skipped.
                if (i + 2 >= doc.size() || !hexValue(doc[i + 1]) || !hexValue(doc[i + 2]))
                    Fail("rtf", QStringLiteral("\\' without two hex digits"));
                add(platform::FromWindows1252(QByteArray::fromHex(doc.mid(i + 1, 2))));
                i += 2;
            } else if (std::isalpha(static_cast<unsigned char>(n))) {
                // A control word is its letters, an optional "-", the digits of its parameter and
                // one space as its delimiter; i is left one short because the loop steps on. Any
                // other character after a backslash is passed over without text.
                qsizetype end = i;
                while (end < doc.size() && std::isalpha(static_cast<unsigned char>(doc[end])))
                    ++end;
                const QByteArray word = doc.mid(i, end - i);
                if (end < doc.size() && doc[end] == '-')
                    ++end;
                while (end < doc.size() && std::isdigit(static_cast<unsigned char>(doc[end])))
                    ++end;
                if (end < doc.size() && doc[end] == ' ')
                    ++end;
                i = end - 1;
                // "fonttbl" and "pict" retag the current group; "\par" adds a paragraph whatever
                // group it is in.
                if (word == "fonttbl" && !groups.empty())
                    groups.back() = Fonts;
                else if (word == "pict" && !groups.empty())
                    groups.back() = Picture;
                else if (word == "par")
                    read.paragraphs.emplace_back();
                else if (word == "line")
                    add(QStringLiteral("\n"));
                else if (word == "tab")
                    add(QStringLiteral("\t"));
            }
        } else if (c == '\r' || c == '\n') {
            // Line ends of the document are no text.
        } else if (b < 0x20 || b >= 0x7F) {
            // Any raw byte below 0x20 other than CR or LF, a raw tab included, or from 0x7F up
            // fails, so the writer must escape all of them.
            Fail("rtf", QStringLiteral("a raw byte 0x%1 in the document").arg(b, 2, 16, QLatin1Char('0')));
        } else if (!groups.empty() && groups.back() == Picture) {
            // Inside a picture only hex digits may appear outside control words.
            if (!hexValue(c))
                Fail("rtf", QStringLiteral("'%1' in a picture's hex").arg(QLatin1Char(c)));
            hex += c;
        } else {
            add(QString(QLatin1Char(c)));
        }
    }
    // Every group must be closed at the end.
    if (!groups.empty())
        Fail("rtf", QStringLiteral("%1 groups left open").arg(groups.size()));
    return read;
}

// What a reader should show of a user's text: each character the code page holds as itself, each
// other one as "?", line ends (CR LF, CR, LF) and tabs as they are, no other control character.
QString shownText(const QString &text)
{
    QString out;
    // Walks code points, so a pair of UTF-16 halves counts as one character.
    const std::u32string chars = text.toStdU32String();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t u = chars[i];
        if (u == U'\r' || u == U'\n') {
            // CR LF counts once, a lone CR or LF is a line end as well: "a\r\nb\rc" gives
            // "a\nb\nc".
            if (u == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n')
                ++i;
            out += u'\n';
        } else if (u == U'\t') {
            out += u'\t';
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
        } else if (u <= 0xFF) {
            // Latin-1 characters are kept as they are; C0 controls and 0x7F .. 0x9F were dropped
            // just before.
            out += QChar(static_cast<char16_t>(u));
        } else {
            bool held = false;
            // Anything above 0xFF is kept only when one of the Windows-1252 bytes 0x80 .. 0x9F
            // decodes to it, e.g. the euro sign; otherwise it becomes "?".
            for (int byte = 0x80; byte < 0xA0 && !held; ++byte)
                held = platform::FromWindows1252(QByteArray(1, static_cast<char>(byte))).at(0).unicode() == u;
            out += held ? QChar(static_cast<char16_t>(u)) : QChar(u'?');
        }
    }
    return out;
}

// Saved irradiance spectra of versions 70 and 60, as the irradiance chart opens and converts them.
// The reader takes nothing of the channels but their serial numbers.
Registration irr({"irr",
                  [](const QByteArray &input) {
                      // Two channels are set up, since the reader matches serial numbers.
                      TwoChannels();
                      const QString path = PutFile("F0001.IRR", input);
                      std::optional<irradiance::SavedIrrGraph> graph;
                      // A refusal and a read that takes no graph both end the run.
                      if (Refused([&] { graph = irradiance::ReadSavedIrrGraph(path); }) || !graph)
                          return;
                      // At least one pixel, and no more than the samples held.
                      Check(graph->pixels() > 0 && static_cast<std::size_t>(graph->pixels()) <= graph->Sample.size(), "irr",
                            QStringLiteral("%1 pixels taken for %2 values").arg(graph->pixels()).arg(graph->Sample.size()));
                      // The ASCII lines are made with an empty argument and not checked; making
                      // them must simply not fail.
                      irradiance::SavedIrrAsciiLines(*graph, QString());
                  },
                  [] {
                      // Seed 3 is the mode 3, ".IRR", file; the kind byte is dropped because this
                      // harness takes the whole input, and olderSeeds()[0] is the version 60 file.
                      const QByteArray v70 = singleChannelSeeds()[3].mid(1);
                      return Seeds{v70, olderSeeds()[0].mid(1)};
                  }});

// The reports' text and pictures: the first byte says whether the rest is the user's text in
// UTF-8 (even) or in UTF-16 (odd, so that halves of pairs come too); the whole input is the picture.
Registration rtf({"rtf",
                  [](const QByteArray &input) {
                      const QByteArray rest = input.mid(1);
                      const QString text =
                          !input.isEmpty() && (input[0] & 1)
                              ? QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2)
                              : QString::fromUtf8(rest);
                      files::RtfWriter doc;
                      doc.header({R"(\paperh11907 \paperw16839 \landscape)"});
                      doc.line(R"(\f0 \fs24 \b Quintelle Chart \b0)");
                      // The title before the first "\par" is paragraph 0, the user's text
                      // paragraph 1 and what follows the second "\par", the picture, paragraph 2:
                      // three in all.
                      doc.line(R"(\par )" + files::RtfEscape(text));
                      doc.line(R"(\par )");
                      // The whole input, its first byte too, is the picture; the check below
                      // expects the picture group's hex to decode to exactly these bytes.
                      doc.jpegPicture(input, R"(\picscalex65\picscaley65 )");
                      doc.line("}");
                      const RtfRead read = readRtf(doc.bytes());
                      Check(read.paragraphs.size() == 3, "rtf",
                            QStringLiteral("%1 paragraphs instead of 3").arg(read.paragraphs.size()));
                      // The space after "\par" is taken as its delimiter, so paragraph 1 must be
                      // exactly the text as shownText gives it.
                      Check(read.paragraphs[1] == shownText(text), "rtf",
                            QStringLiteral("the text reads as \"%1\"").arg(read.paragraphs[1]));
                      Check(read.pictures.size() == 1 && read.pictures[0] == input, "rtf",
                            QStringLiteral("the picture reads back otherwise"));
                  },
                  [] {
                      QImage image(8, 6, QImage::Format_RGB32);
                      image.fill(Qt::darkCyan);
                      // The seed text holds braces, a backslash, a Latin-1 and a Windows-1252-only
                      // character, CR LF and a tab.
                      const QString text = QStringLiteral(u"Sample 7 {dry}\\ 5 µm, € 20\r\nsecond line\tend");
                      QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                      // UTF-8 and UTF-16 forms of the text, and a real JPEG, so the picture path
                      // gets valid image bytes; its first byte also decides that seed's text
                      // encoding.
                      return Seeds{QByteArray(1, '\0') + text.toUtf8(), QByteArray(1, '\1') + utf16,
                                   platform::EncodeJpeg(image, 50)};
                  }});

} // namespace

} // namespace fuzz
