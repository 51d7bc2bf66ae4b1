// The settings folder's files the core reads: display settings, device settings and backups,
// merge groups, the applications' settings, wavelength calibrations and lamp line lists.
#include "harness.h"
#include "roundtrip.h"

#include "core/acquisition/mergesettings.h"
#include "core/device/detection.h"
#include "core/device/devicebackup.h"
#include "core/device/devicesettings.h"
#include "core/device/wavecalfiles.h"
#include "core/settings/appsettings.h"
#include "core/settings/displaysettings.h"
#include "platform/kr4107/virtualinstruments.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace fuzz {

namespace {

using core::global;

// Active channels whose settings files are "FZ1.*", "FZ2.*".
void channels(int16_t count)
{
    // Only the shared global state that the loaders and savers read is set here. Each harness
    // calls this in its run and again in its seed writer, so a seed is read back under the channel
    // setup that wrote it.
    core::Global &g = global;
    g.NrOfChannels = count;
    // Only the first count channels are marked active, and entries past count are left as they
    // are; count must not exceed the ChannelActive array.
    for (int ch = 0; ch < count; ++ch)
        g.ChannelActive[ch] = 1;
    // With every handle set to NoDevice and simulation mode on, no channel has a device. The
    // wavecal harness sets handle 0 afterwards because its save writes only for a device.
    g.DeviceHandles.fill(core::NoDevice);
    g.SimulationMode = true;
    // The serial numbers of the first two secure blocks give the "FZ1.*" and "FZ2.*" file names.
    // With more than two channels, mergegroups sets each channel's serial itself.
    core::SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("FZ1"));
    core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("FZ2"));
    core::SetFixedText(g.DeviceIdentities[0].SerialNumber, QStringLiteral("FZ1"));
    g.MinWavelength = 200;
    g.MaxWavelength = 900;
    // The 500.000 in the wavelength edit lies inside the 200 to 900 range set just above.
    core::MainUi().setText(ui::EditWav, QStringLiteral("500.000"));
    core::MainUi().setText(ui::editAverage, QStringLiteral("1"));
}

// The process output files hold singles, not lines: what is held is checked in memory.
template <std::size_t N>
bool anyNonFinite(const std::array<float, N> &held)
{
    // Returns true if even one entry is NaN or infinite. The digital and analog harnesses pass
    // this as HeldRoundTrip's last check, testing the arrays the load filled.
    return std::ranges::any_of(held, [](float v) { return !std::isfinite(v); });
}

// A file the load writes when it is missing.
Seeds created(const QString &name, const std::function<void()> &load)
{
    // The only seed is what the load writes for a missing file, so the program's defaults come
    // first. Callers then change global state and append a saved file as a second seed.
    return {Written(name, load)};
}

Registration prefs({"prefs",
                    [](const QByteArray &input) {
                        channels(2);
                        SettingsRoundTrip("prefs", "prefs.ini", input, core::LoadPrefsIni, core::SavePrefsIni);
                    },
                    [] {
                        channels(2);
                        Seeds seeds = created("prefs.ini", core::LoadPrefsIni);
                        // Fractional bounds and a negative value make the second seed differ from
                        // the defaults, and 0.5 and 0.25 are exact in binary, so their text
                        // converts back unchanged.
                        global.AxisRanges[2] = {350.5, 650.25, -5, 120};
                        seeds.push_back(Written("prefs.ini", core::SavePrefsIni));
                        return seeds;
                    }});

Registration curstep({"curstep",
                      [](const QByteArray &input) {
                          SettingsRoundTrip("curstep", "curstep.ini", input, core::LoadCurStepIni,
                                            core::SaveCurStepIni);
                      },
                      [] {
                          Seeds seeds = created("curstep.ini", core::LoadCurStepIni);
                          // 0.125 is an exact binary fraction, so the saved text reads back as the
                          // same double.
                          global.CursorStepSmall = 0.125;
                          global.CursorStepLarge = 12;
                          seeds.push_back(Written("curstep.ini", core::SaveCurStepIni));
                          return seeds;
                      }});

Registration lines({"lines",
                    [](const QByteArray &input) {
                        SettingsRoundTrip("lines", "lines.ini", input, core::LoadLinesIni, core::SaveLinesIni);
                    },
                    [] {
                        Seeds seeds = created("lines.ini", core::LoadLinesIni);
                        global.ChartSeriesLines[3].SmallDots = true;
                        global.ChartSeriesLines[5].Style = 2;
                        // The cast sets the top bit, so this colour is stored as -2147483643 and
                        // the seed holds a negative colour number.
                        global.ChartSeriesLines[9].Color = static_cast<int32_t>(0x80000005u);
                        seeds.push_back(Written("lines.ini", core::SaveLinesIni));
                        return seeds;
                    }});

// "<serial>.ini": read while the channels are set up, written at close.
Registration deviceSettings({"devicesettings",
                             [](const QByteArray &input) {
                                 // One channel, so the file read and written is "FZ1.ini", named
                                 // after the first secure block's serial number.
                                 channels(1);
                                 SettingsRoundTrip(
                                     "devicesettings", "FZ1.ini", input, [] { core::RestoreDeviceSettings(); },
                                     core::SaveDeviceSettings);
                             },
                             [] {
                                 channels(1);
                                 Seeds seeds = created("FZ1.ini", [] { core::RestoreDeviceSettings(); });
                                 // The second seed holds non-default values for per-channel
                                 // settings and for the text field ExperimentName.
                                 global.SplineEnabled[0] = 1;
                                 global.PwmFrequency[0] = 5000;
                                 global.ExperimentName = QStringLiteral("run");
                                 seeds.push_back(Written("FZ1.ini", core::SaveDeviceSettings));
                                 return seeds;
                             }});

Registration merge({"merge",
                    [](const QByteArray &input) {
                        channels(2);
                        SettingsRoundTrip(
                            "merge", "merge.ini", input,
                            core::ReadMergeSettings,
                            core::WriteMergeSettingsFile);
                    },
                    [] {
                        channels(2);
                        Seeds seeds = created("merge.ini", core::ReadMergeSettings);
                        global.MergeSettings.MergeEnabled = true;
                        // Both channels are placed in group 1 and that group is named, so the seed
                        // carries a non-default group and its name.
                        global.MergeSettings.MergeGroup = {1, 1};
                        global.MergeSettings.MergeGroupName[0] = QStringLiteral("Pair");
                        seeds.push_back(Written("merge.ini", core::WriteMergeSettingsFile));
                        return seeds;
                    }});

// The groups the program holds, written and read again: each channel keeps its group whatever the
// serial numbers of the channels are. The first byte gives the channel count, the next ones each
// channel's serial number (from a few, some shared) and group.
Registration mergeGroups({"mergegroups",
                          [](const QByteArray &input) {
                              // A byte past the input's end reads as 0, so any input gives a full
                              // setup. An empty input gives one channel with serial "FZ1", group 0
                              // and merging off.
                              const auto byte = [&](int i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : 0; };
                              // The count is always 1 to MaxChannels. The bit that sets
                              // MergeEnabled also enters this modulo.
                              const int count = 1 + byte(0) % core::MaxChannels;
                              channels(static_cast<int16_t>(count));
                              // The list holds two plain serials, one with a space, and one that
                              // differs from "FZ1" only by a trailing tab. Groups must stay per
                              // channel even when serials are this close or shared.
                              const QString serials[] = {QStringLiteral("FZ1"), QStringLiteral("FZ2"), QStringLiteral("FZ 3"),
                                                         QStringLiteral("FZ1\t")};
                              auto &s = global.MergeSettings;
                              // Second seed, bytes 03 00 01 00 02 01 01 03 02: 4 channels. Channel
                              // 0 is FZ1 in group 1, channel 1 is FZ1 in group 2, channel 2 is FZ2
                              // in group 1, and channel 3 is "FZ1\t" in group 2.
                              for (int ch = 0; ch < count; ++ch) {
                                  core::SetFixedText(global.SecureBlocks[static_cast<std::size_t>(ch)].SerialNumber,
                                                     serials[byte(1 + 2 * ch) % 4]);
                                  // Each group is 0, 1 or 2, from the byte after the channel's
                                  // serial byte.
                                  s.MergeGroup[static_cast<std::size_t>(ch)] = static_cast<uint8_t>(byte(2 + 2 * ch) % 3);
                              }
                              // Bit 7 of the first byte turns merging on, as in the first seed's
                              // 0x81.
                              s.MergeEnabled = byte(0) & 0x80;
                              const auto held = s.MergeGroup;
                              core::WriteMergeSettingsFile();
                              s.MergeGroup.fill(0);
                              const QString kept = SettingsFolder() + QStringLiteral("merge.ini.damaged");
                              // The damaged copy is removed first, so its presence after the read
                              // can only come from this read setting aside the file just written.
                              QFile::remove(kept);
                              core::ReadMergeSettings();
                              Check(!QFile::exists(kept), "mergegroups", QStringLiteral("what the program wrote is refused"));
                              for (int ch = 0; ch < count; ++ch)
                                  Check(s.MergeGroup[static_cast<std::size_t>(ch)] == held[static_cast<std::size_t>(ch)],
                                        "mergegroups", QStringLiteral("channel %1 reads back in group %2 instead of %3")
                                                           .arg(ch)
                                                           .arg(s.MergeGroup[static_cast<std::size_t>(ch)])
                                                           .arg(held[static_cast<std::size_t>(ch)]));
                          },
                          [] {
                              // Two channels of their own serial numbers; four of which two share one.
                              return Seeds{QByteArray("\x81\x00\x01\x01\x01", 5),
                                           QByteArray("\x03\x00\x01\x00\x02\x01\x01\x03\x02", 9)};
                          }});

// "<serial>.bak": what a backup restores is what the next backup holds.
Registration backup({"backup",
                     [](const QByteArray &input) {
                         auto config = std::make_unique<core::DeviceConfig>();
                         // A refused backup ends the run with no check. Only accepted input goes
                         // through write, read and write again.
                         if (Refused([&] { core::ReadDeviceBackup(input, *config); }))
                             return;
                         // The check compares the second write with the first write, not with the
                         // input, so it tests only that what the program writes reads back to the
                         // same bytes.
                         const QByteArray saved = core::DeviceBackupBytes(*config);
                         auto again = std::make_unique<core::DeviceConfig>();
                         Check(!Refused([&] { core::ReadDeviceBackup(saved, *again); }), "backup",
                               QStringLiteral("a backup the program wrote is refused"));
                         Check(core::DeviceBackupBytes(*again) == saved, "backup",
                               QStringLiteral("a backup reads back otherwise"));
                     },
                     [] {
                         Seeds seeds;
                         // The two seeds are the backup of a default instrument declaration and
                         // that of a TCD1304 instrument named "FZ5", "Wide".
                         for (const auto &instrument :
                              {platform::virt::InstrumentDeclaration{},
                               platform::virt::Tcd1304Instrument(QStringLiteral("FZ5"), QStringLiteral("Wide"))}) {
                             const auto config = std::make_unique<core::DeviceConfig>(
                                 platform::virt::MakeDeviceConfig(instrument));
                             seeds.push_back(core::DeviceBackupBytes(*config));
                         }
                         return seeds;
                     }});

Registration digital({"digital",
                      [](const QByteArray &input) {
                          // The load reads "digital.ini" from the settings folder itself, so the
                          // path it is given goes unused. The last argument flags held thresholds
                          // that are not finite.
                          HeldRoundTrip("digital", "digital.ini", input, [](const QString &) { core::LoadDigitalIni(); },
                                        [] { return Written("digital.ini", core::SaveDigitalIni); },
                                        [](const QByteArray &) { return anyNonFinite(global.DigitalOutThresholds); });
                      },
                      [] {
                          // All sixteen thresholds and one inversion flag differ from zero, so the
                          // seed holds each threshold field with a value of its own.
                          global.DigitalOutThresholds = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 50, 60, 70, 80};
                          global.DigitalOutInvert[2] = true;
                          return Seeds{Written("digital.ini", core::SaveDigitalIni)};
                      }});

Registration analog({"analog",
                     [](const QByteArray &input) {
                         HeldRoundTrip("analog", "analog.ini", input, [](const QString &) { core::LoadAnalogIni(); },
                                       [] { return Written("analog.ini", core::SaveAnalogIni); }, [](const QByteArray &) {
                                           // The check covers both arrays the load fills, since
                                           // either can take a value that is not finite.
                                           return anyNonFinite(global.AnalogOutRanges) || anyNonFinite(global.AnalogOutSettings);
                                       });
                     },
                     [] {
                         // Only range 8 and the three settings are set; the other ranges keep
                         // their values.
                         global.AnalogOutRanges[8] = 100;
                         global.AnalogOutSettings = {1, 2, 1};
                         return Seeds{Written("analog.ini", core::SaveAnalogIni)};
                     }});

Registration oxygen({"oxygen",
                     [](const QByteArray &input) {
                         HeldRoundTrip("oxygen", "oxygen.ini", input, [](const QString &) { core::LoadOxygenIni(); },
                                       [] { return Written("oxygen.ini", core::SaveOxygenIni); });
                     },
                     [] { return created("oxygen.ini", core::LoadOxygenIni); }});

Registration chem({"chem",
                   [](const QByteArray &input) {
                       SettingsRoundTrip(
                           "chem", "chem.ini", input, [] { core::LoadChemModelList(QStringLiteral("chem.ini")); },
                           [] { core::SaveChemModelList(QStringLiteral("chem.ini")); });
                   },
                   [] {
                       // Only entries 0 and 3 are set, so the seed's list has gaps between used
                       // entries.
                       global.ChemModelFiles[0] = QStringLiteral("sugar.cal");
                       global.ChemModelFiles[3] = QStringLiteral("salt.cal");
                       return Seeds{Written("chem.ini", [] { core::SaveChemModelList(QStringLiteral("chem.ini")); })};
                   }});

Registration libs({"libs",
                   [](const QByteArray &input) {
                       // Two channels are set up in both the run and the seed writer, matching the
                       // seed's default file.
                       channels(2);
                       HeldRoundTrip("libs", "libs.ini", input, [](const QString &) { core::LoadLibsIni(); },
                                     [] { return Written("libs.ini", core::SaveLibsIni); });
                   },
                   [] {
                       channels(2);
                       return created("libs.ini", core::LoadLibsIni);
                   }});

// Lamp line lists: nothing in the program writes them.
Registration lampLines({"lamplines",
                        [](const QByteArray &input) {
                            // The count starts at -1, so a read that accepts the file but never
                            // sets the count fails the range check.
                            int16_t count = -1;
                            auto lines = std::make_unique<core::LampLineList>();
                            const QString path = PutFile("lamps.txt", input);
                            if (Refused([&] { core::ReadLampLines(path, count, *lines); }))
                                return;
                            // Only the number of lines taken is checked, which must be 0 to
                            // MaxLampLines; the values of the lines are not checked.
                            Check(count >= 0 && count <= core::MaxLampLines, "lamplines",
                                  QStringLiteral("%1 lines taken").arg(count));
                        },
                        [] {
                            // The seed's lines are separated by spaces, semicolons and a decimal
                            // comma, and include a blank line and a line with only a wavelength.
                            return Seeds{"253.652 100 1\r\n435.833;80;0\r\n546,074 60\r\n\r\n696.543\r\n"};
                        }});

// "<serial>.cfg": the wavelength polynomial after four values of a fixed head. A polynomial
// taken fits the spectrum files' 4-byte coefficients.
Registration wavelengthCalibration({"wavecal",
                                    [](const QByteArray &input) {
                                        channels(1);
                                        global.DeviceHandles[0] = 1;  // written back only for a device
                                        // 2048 pixels here matches the 2048 given to
                                        // FirstPixelNotRising below.
                                        global.DeviceConfigs[0].NrPixels = 2048;
                                        // A simulated channel keeps its polynomial when the file gives none.
                                        global.WavelengthCoefs[0] = {100, 0.5, 0, 0, 0};
                                        SettingsRoundTrip(
                                            "wavecal", "FZ1.cfg", input,
                                            [] {
                                                // The checks sit inside the load, so they test
                                                // whatever coefficients each load leaves, whichever
                                                // file SettingsRoundTrip has it read.
                                                core::LoadWavelengthCalibrations(nullptr);
                                                for (const double c : global.WavelengthCoefs[0])
                                                    Check(kit::FitsSingle(c), "wavecal",
                                                          QStringLiteral("coefficient %1 taken").arg(c));
                                                // A negative result means no pixel up to 2048 was
                                                // found where the wavelength stops rising.
                                                Check(core::FirstPixelNotRising(global.WavelengthCoefs[0], 2048) < 0,
                                                      "wavecal", QStringLiteral("wavelengths that do not rise taken"));
                                            },
                                            [] { core::SaveWavelengthCalibration(0); });
                                    },
                                    [] {
                                        channels(1);
                                        global.DeviceHandles[0] = 1;
                                        // The slope 0.45 - 2e-5 p + 6e-9 p² stays near 0.43 even
                                        // at pixel 2047, so the wavelengths rise throughout.
                                        global.WavelengthCoefs[0] = {195, 0.45, -1e-5, 2e-9, 0};
                                        return Seeds{Written("FZ1.cfg", [] { core::SaveWavelengthCalibration(0); })};
                                    }});

// "simulation.cfg": eight channels' polynomials, each after four values; nothing writes it. A
// polynomial taken fits the spectrum files' 4-byte coefficients.
Registration simulation({"simulation",
                         [](const QByteArray &input) {
                             // The array starts at zero and is replaced only by an accepted read;
                             // a refused file ends the run with no check.
                             std::array<std::array<double, 5>, 8> coefs{};
                             if (Refused([&] { coefs = core::ReadSimulationCoefficients(PutFile("simulation.cfg", input)); }))
                                 return;
                             for (const auto &row : coefs) {
                                 for (const double c : row)
                                     Check(kit::FitsSingle(c), "simulation",
                                           QStringLiteral("coefficient %1 taken").arg(c));
                                 // The rising check uses the simulated pixel count for every
                                 // channel's polynomial.
                                 Check(core::FirstPixelNotRising(row, core::SimulatedPixels) < 0, "simulation",
                                       QStringLiteral("wavelengths that do not rise taken"));
                             }
                         },
                         [] {
                             kit::BinaryWriter w;
                             // Each channel gets nine doubles: the four head values 0.5, 0, 0.3,
                             // 0, then a polynomial whose offset rises by 1 nm per channel. Each
                             // channel writes 72 bytes.
                             for (int ch = 0; ch < core::MaxChannels; ++ch)
                                 for (double v : {0.5, 0.0, 0.3, 0.0, 195.0 + ch, 0.45, -1e-5, 0.0, 0.0})
                                     w.writeDouble(v);
                             return Seeds{w.bytes()};
                         }});

// "comport.ini": the COM port on its first line. A port taken is one of 1 to 99, and the
// number that line holds, not one cut to a port.
Registration comPort({"comport",
                      [](const QByteArray &input) {
                          // The port starts at 0, which is outside 1 to 99, and the save below
                          // writes whatever the last read left.
                          int16_t port = 0;
                          const QString path = PutFile(QStringLiteral("comport.ini"), input);
                          if (!Refused([&] { port = core::ReadComPort(path); })) {
                              Check(port >= 1 && port <= 99, "comport", QStringLiteral("port %1 taken").arg(port));
                              bool plain = false;
                              // When the input has no newline, indexOf gives -1 and left returns
                              // the whole input. A first line of " 3 " trims to 3, so the port
                              // taken must then be 3.
                              const qlonglong held = input.left(input.indexOf('\n')).trimmed().toLongLong(&plain);
                              Check(!plain || held == port, "comport",
                                    QStringLiteral("port %1 taken from %2").arg(port).arg(held));
                          }
                          // This runs whether or not the direct read above was refused. Both
                          // lambdas share port by reference, so the save writes what the round
                          // trip's read just took.
                          SettingsRoundTrip(
                              "comport", "comport.ini", input,
                              [&port] { port = core::ReadComPort(core::SettingsPath(QStringLiteral("comport.ini"))); },
                              [&port] { core::SaveComPort(port); });
                      },
                      [] {
                          Seeds seeds;
                          // The seeds cover both ends of the accepted range, 1 and 99, and one
                          // port between them.
                          for (const int16_t port : {1, 3, 99})
                              seeds.push_back(Written("comport.ini", [port] { core::SaveComPort(port); }));
                          return seeds;
                      }});

} // namespace

} // namespace fuzz
