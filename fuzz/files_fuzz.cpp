// The spectrum files of every version, their exports and conversion, comment files and the
// workbook automation settings.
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
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <array>

namespace fuzz {

namespace {

using core::global;

// The first byte of a spectrum input names its kind; the rest is the file.
const std::array<const char *, 10> kSpectrumNames = {"F0001.ROH",  "F0001.ABS",  "F0001.TRM",  "F0001.IRR",
                                                     "FZ1.DRK",    "FZ1.REF",    "F0001.ROHX", "F0001.ABSX",
                                                     "F0001.TRMX", "F0001.IRRX"};
constexpr int kFirstMultichannel = 6;

struct SpectrumInput {
    int kind = 0;
    QString path;
};

SpectrumInput putSpectrum(const QByteArray &input, int kinds)
{
    const int kind = input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % kinds;
    return {kind, PutFile(QString::fromLatin1(kSpectrumNames[static_cast<std::size_t>(kind)]), input.mid(1))};
}

QByteArray spectrumSeed(int kind, const QByteArray &file)
{
    return QByteArray(1, static_cast<char>(kind)) + file;
}

// Two channels of 2048 pixels with lit spectra, ranges overlapping at 450 to 500 nm; the program's
// files are read against them.
void channelsWithSpectra()
{
    core::Global &g = global;
    g.NrOfChannels = 2;
    core::AllocateSpectrumArrays();
    g.DeviceHandles.fill(core::NoDevice);
    g.ChannelActive = {1, 1};
    g.WavelengthCoefs[0] = {200, 0.25, 0, 0, 0};
    g.WavelengthCoefs[1] = {450, 0.25, -1e-6, 0, 0};
    for (int ch = 0; ch < 2; ++ch) {
        core::SetFixedText(g.SecureBlocks[ch].SerialNumber, ch == 0 ? QStringLiteral("FZ0") : QStringLiteral("FZ1"));
        core::SetFixedText(g.DeviceConfigs[ch].FriendlyName, QStringLiteral("Unit %1").arg(ch));
        g.ChannelNames[ch] = QStringLiteral("Unit %1").arg(ch);
        g.DeviceConfigs[ch].NrPixels = 2048;
        core::MeasConfig &m = g.MeasConfigs[ch];
        m.StartPixel = 10;
        m.StopPixel = 1200;
        m.IntegrationTime = 12.5f;
        m.NrOfAverages = 4;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.WavelengthData[ch][p] = core::PixelToWavelength(static_cast<uint8_t>(ch), g.WavelengthCoefs, float(p));
            g.ScopeData[ch][p] = 1000.0 + 10 * ch + p % 97;
            g.DarkData[ch][p] = 100.0 + p % 13;
            g.ReferenceData[ch][p] = 3000.0 + p % 31;
            g.DisplayData[ch][p] = 0.5 + p % 7;
            g.IntensityCalibration[ch][p] = 0.25f + static_cast<float>(p % 5);
        }
        g.IntCalIntegrationTime[ch] = 20.0f;
    }
    g.EquiStartWavelength = 300;
    g.EquiStopWavelength = 700;
    g.EquiInterval = 0.5;
    core::MainUi().setChecked(ui::IncludeHeader1, true);
}

// The program's single-channel files: a measurement of each mode, a dark and a reference.
Seeds singleChannelSeeds()
{
    channelsWithSpectra();
    global.DataDir = SettingsFolder();
    Seeds seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        const QString name = QString::fromLatin1(kSpectrumNames[mode]);
        seeds.push_back(spectrumSeed(mode, Written(name, [&] { files::SaveSpectrumFile(SettingsFolder() + name, 1); })));
    }
    global.MeasMode = 0;
    seeds.push_back(spectrumSeed(4, Written("FZ1.DRK", [] { files::SaveDark(1); })));
    seeds.push_back(spectrumSeed(5, Written("FZ1.REF", [] { files::SaveReference(1); })));
    return seeds;
}

// The program's multichannel files: a merge group of both channels, and one channel alone.
Seeds multichannelSeeds()
{
    channelsWithSpectra();
    global.DataDir = SettingsFolder();
    Seeds seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        const QString name = QString::fromLatin1(kSpectrumNames[kFirstMultichannel + mode]);
        global.MergeSettings.MergeEnabled = true;
        global.MergeSettings.MergeGroup = {1, 1};
        global.ExperimentFiles[0] = global.ExperimentFiles[1] = name;
        seeds.push_back(spectrumSeed(kFirstMultichannel + mode, Written(name, files::SaveSpectrumFilesX)));
    }
    global.MeasMode = 0;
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
    for (float v : {60.0f, 500.0f, 2.0f, 0.5f, 0.0f, 0.0f})
        v60.writeSingle(v);
    for (char c : QByteArray("OLD60\0\0\0\0", 9))
        v60.writeSingle(static_cast<float>(c));
    for (float v : {0.0f, 2.0f, 0.0f, 1.0f, 12.0f, 5.0f, 2.0f, 25.0f, 3.0f, 2.0f})
        v60.writeSingle(v);
    kit::BinaryWriter v50;
    for (float v : {50.0f, 0.0f, 0.0f})
        v50.writeSingle(v);
    for (int p = 0; p < 2048; ++p)
        v50.writeSingle(1000.0f + p % 11);
    for (float v : {25.0f, 3.0f, 2.0f})
        v50.writeSingle(v);
    QByteArray v40 = v50.bytes();
    kit::BinaryWriter version;
    version.writeSingle(40.0f);
    v40.replace(0, 4, version.bytes());
    return {spectrumSeed(0, v60.bytes()), spectrumSeed(0, v50.bytes()), spectrumSeed(0, v40)};
}

Registration spectrum({"spectrum",
                       [](const QByteArray &input) {
                           channelsWithSpectra();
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
                        channelsWithSpectra();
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
                          channelsWithSpectra();
                          const SpectrumInput in = putSpectrum(input, static_cast<int>(kSpectrumNames.size()));
                          if (in.kind >= kFirstMultichannel) {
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
                          for (const Seeds &more : {olderSeeds(), multichannelSeeds()})
                              seeds.insert(seeds.end(), more.begin(), more.end());
                          return seeds;
                      }});

// Version 73: what the reader takes, written again, reads back as it was; the saved-graph and
// information readers take the same file.
Registration multichannel({"multichannel",
                           [](const QByteArray &input) {
                               channelsWithSpectra();
                               const QString path = PutFile("F0001.ROHX", input.mid(1));
                               files::SpectrumFileV73 file;
                               if (Refused([&] { file = files::ReadSpectrumFileV73(path); }))
                                   return;
                               files::MergeSpectrumFileV73(file);
                               int16_t count = 0;
                               Refused([&] { files::ReadSpectrumFileX(0, path, count); });
                               files::TMergedHeader header;
                               std::vector<float> wavelengths;
                               std::vector<float> values;
                               Refused([&] { files::ReadMergedFile(path, header, wavelengths, values, count); });

                               kit::BinaryWriter out;
                               files::WriteSpectrumFileV73(out, file);
                               const QString again = PutFile("G0001.ROHX", out.bytes());
                               files::SpectrumFileV73 reread;
                               Check(!Refused([&] { reread = files::ReadSpectrumFileV73(again); }), "multichannel",
                                     QStringLiteral("a file the program wrote is refused"));
                               kit::BinaryWriter twice;
                               files::WriteSpectrumFileV73(twice, reread);
                               Check(twice.bytes() == out.bytes(), "multichannel",
                                     QStringLiteral("a file the program wrote reads back otherwise"));
                           },
                           multichannelSeeds});

Registration excel({"excel",
                    [](const QByteArray &input) {
                        channelsWithSpectra();
                        const QString path = PutFile("F0001.ROH", input.mid(1));
                        Refused([&] { files::ReadSpectrumForExcel(path); });
                    },
                    [] {
                        Seeds seeds = singleChannelSeeds();
                        seeds.resize(4);
                        return seeds;
                    }});

Registration comment({"comment",
                      [](const QByteArray &input) {
                          Refused([&] { files::ReadCommentText(PutFile("F0001.RCM", input)); });
                      },
                      [] {
                          channelsWithSpectra();
                          global.DataDir = SettingsFolder();
                          return Seeds{Written("F0001.RCM", [] { files::WriteChannelComment(SettingsFolder() + "F0001.ROH", 1); })};
                      }});

Registration xla({"xla",
                  [](const QByteArray &input) {
                      SettingsRoundTrip("xla", "xla.ini", input, files::ReadXlaIni, files::WriteXlaIni);
                  },
                  [] { return Seeds{Written("xla.ini", files::ReadXlaIni)}; }});

} // namespace

} // namespace fuzz
