// The applications' settings and definition files: the irradiance time functions ("irrtime62.ini",
// ".ICF"), the radiometric lines ("radio.ini"), the chemometry calibrations (".cal"), the colour
// chart, the colour time functions and the product table in use ("colchrt.ini", "cootime.ini",
// ".coo", "cootable.ini"), the fibre switch ("FOS.ini"), the battery alarms ("VoltageAlarm.ini")
// and the production share ("production.ini").
#include "harness.h"
#include "roundtrip.h"

#include "colour/coosettings.h"
#include "colour/producttable.h"
#include "core/settings/irrtimesettings.h"
#include "core/settings/outputfolder.h"
#include "history/Tcalibrationform.h"
#include "history/chemometry.h"
#include "irradiance/irrchartlogic.h"
#include "modes/TFOSSettingsF.h"
#include "modes/batteryalarms.h"
#include "platform/ioerror.h"
#include "service/productionshare.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"
#include "state/global.h"
#include "state/kit/settingsfile.h"

#include <cmath>
#include <limits>

namespace fuzz {

namespace {

using core::global;

QByteArray heldIrrTime()
{
    // Returns the bytes Written collects for "held.ini" after WriteIrrTimeSettings writes the
    // settings now held; both irradiance harnesses hand it to HeldRoundTrip as the writer of what
    // a load took.
    return Written("held.ini", [] { core::WriteIrrTimeSettings(SettingsFolder() + "held.ini", core::CurrentIrrTimeSettings()); });
}

// Functions that differ from the defaults in every kind of field.
void someIrrTimeFunctions()
{
    // A reference, so every assignment below changes the shared state that later writes read.
    core::Global &g = global;
    // Aggregate initialisation fills record 0 in field declaration order, so the sixteen values
    // must keep that order; they include fractional wavelengths and a negative entry, so the seed
    // holds non-default floats and signs.
    g.IrrTimeFunctions[0] = {1, 3, 2, 1, 1, 380.5, 780.25, 400, 700, 2.5, 3.25, 60, 2, 1, -5, 120};
    // Record 7 differs from the defaults only in its Code, so a seed also holds a record that is
    // default except for one field.
    g.IrrTimeFunctions[7].Code = 12;
    // The save flag, interval and output file are set too, so the seed's save fields are not the
    // defaults either.
    g.IrrTimeSave = true;
    g.IrrTimeSaveEvery = 10;
    g.IrrTimeOutputFile = g.DataDir + QStringLiteral("run.dat");
}

Registration icf({"icf",
                  [](const QByteArray &input) {
                      // The input is placed as "in.ICF", loaded by LoadIrrTimeDefinitionFile, and
                      // what it took is written back through heldIrrTime.
                      HeldRoundTrip("icf", "in.ICF", input, core::LoadIrrTimeDefinitionFile, heldIrrTime);
                  },
                  [] {
                      // Changes the functions before the save, so the seed file differs from one
                      // written from defaults.
                      someIrrTimeFunctions();
                      return Seeds{Written("a.ICF", [] { core::SaveIrrTimeDefinitionFile(SettingsFolder() + "a.ICF"); })};
                  }});

Registration irrtime62({"irrtime62",
                        [](const QByteArray &input) {
                            // LoadIrrTimeSettings takes no path, so the lambda drops the one it is
                            // given.
                            HeldRoundTrip("irrtime62", "irrtime62.ini", input,
                                          [](const QString &) { core::LoadIrrTimeSettings(); }, heldIrrTime);
                        },
                        [] {
                            // The first seed is the bytes of "irrtime62.ini" that Written collects
                            // when a load is its action, taken before the functions are changed
                            // below.
                            Seeds seeds{Written("irrtime62.ini", core::LoadIrrTimeSettings)};
                            someIrrTimeFunctions();
                            // The second seed is the changed functions as heldIrrTime writes them.
                            seeds.push_back(heldIrrTime());
                            return seeds;
                        }});

// "radio.ini": what the chart window takes of it is the file's values.
Registration radio({"radio",
                    [](const QByteArray &input) {
                        // Starts from the defaults for 350 .. 1000 and is captured by reference,
                        // so the writer writes whatever the read last assigned, or these defaults
                        // if the read threw.
                        auto file = irradiance::DefaultRadioFile(350, 1000);
                        HeldRoundTrip(
                            "radio", "radio.ini", input, [&](const QString &path) { file = irradiance::ReadRadioIni(path); },
                            [&] { return Written("held.ini", [&] { irradiance::WriteRadioIni(SettingsFolder() + "held.ini", file); }); });
                    },
                    [] {
                        auto file = irradiance::DefaultRadioFile(350, 1000);
                        file.quantity[0] = 2;
                        file.from[0] = 400.5;
                        file.to[0] = 700.25;
                        file.quantity[9] = 13;
                        file.distance = 0.5;
                        file.unit = 3;
                        return Seeds{Written("radio.ini", [&] { irradiance::WriteRadioIni(SettingsFolder() + "radio.ini", file); })};
                    }});

// ".cal": a file the calibration form refuses (a channel or a point count out of range) is a
// refusal too; what it takes, written again, reads back the same.
Registration cal({"cal",
                  [](const QByteArray &input) {
                      core::Global &g = global;
                      // The channel count is set before every input, so each file is judged
                      // against the same two channels.
                      g.NrOfChannels = 2;
                      history::ChemCalFile file;
                      HeldRoundTrip(
                          "cal", "in.cal", input,
                          [&](const QString &path) {
                              file = history::ReadChemCalFile(path);
                              // An empty refusal text means the form accepts the file; any other
                              // text is thrown as EInOutError, which stops before file.channel is
                              // used as an index below.
                              const QString refusal = history::ChemCalFileError(path, file);
                              if (!refusal.isEmpty())
                                  throw platform::EInOutError(refusal);
                              // Only reached after ChemCalFileError returned no refusal; the path
                              // is stored for the channel before LoadChemCalFile is called with
                              // that channel.
                              g.ChemModelFiles[static_cast<std::size_t>(file.channel)] = path;
                              history::LoadChemCalFile(file.channel);
                          },
                          [&] {
                              // Writes the file as read, not what LoadChemCalFile made of it.
                              return Written("held.cal", [&] { history::WriteChemCalFile(SettingsFolder() + "held.cal", file); });
                          });
                  },
                  [] {
                      history::ChemCalFile file;
                      file.channel = 1;
                      file.peak = 540.5;
                      file.width = 10;
                      file.unit = QStringLiteral("mg/l");
                      file.fitOrder = 1;
                      // Three points with first-order fit, so the count matches the three
                      // absorbances and three concentrations given.
                      file.count = 3;
                      file.absorbance[0] = 0.1;
                      file.absorbance[1] = 0.2;
                      file.absorbance[2] = 0.4;
                      file.concentration = {10, 20, 41};
                      // Coefficients and deviation are long double literals, so the seed carries
                      // values of that width.
                      file.coefficients = {0.5L, 100, 1.5L};
                      file.standardDeviation = 0.25L;
                      return Seeds{Written("a.cal", [&] { history::WriteChemCalFile(SettingsFolder() + "a.cal", file); })};
                  }});

Registration colchrt({"colchrt",
                      [](const QByteArray &input) {
                          // Starts as the defaults, so an input the reader refuses leaves the
                          // defaults to be written.
                          colour::ColorChartSettings held = colour::DefaultColorChartSettings();
                          HeldRoundTrip(
                              "colchrt", "colchrt.ini", input,
                              [&](const QString &path) { held = colour::ReadColorChartSettings(path); },
                              [&] { return Written("held.ini", [&] { colour::WriteColorChartSettings(SettingsFolder() + "held.ini", held); }); });
                      },
                      [] {
                          colour::ColorChartSettings s = colour::DefaultColorChartSettings();
                          // The seed differs from the defaults in channel, illuminant, one box
                          // parameter, product ID and observer.
                          s.Channel = 2;
                          s.Illuminant = 1;
                          s.Parameters[colour::BoxdE] = false;
                          s.ProductID = QStringLiteral("Red 5");
                          s.Observer = 1;
                          return Seeds{Written("colchrt.ini", [&] { colour::WriteColorChartSettings(SettingsFolder() + "colchrt.ini", s); })};
                      }});

// "cootime.ini" and ".coo" share one layout and one load.
Registration cootime({"cootime",
                      [](const QByteArray &input) {
                          HeldRoundTrip(
                              "cootime", "in.coo", input,
                              [](const QString &path) {
                                  // The output folder is checked before TakeColorTimeSettings, so
                                  // the settings come into effect only after that check has run.
                                  colour::ColorTimeSettings s = colour::ReadColorTimeSettings(path);
                                  core::CheckOutputFolder(s.OutputFile, QStringLiteral("the color time series output file"));
                                  colour::TakeColorTimeSettings(s);
                              },
                              [] {
                                  // Writes the settings currently in effect, that is what
                                  // TakeColorTimeSettings left, not the struct as parsed.
                                  return Written("held.ini", [] {
                                      colour::WriteColorTimeSettings(SettingsFolder() + "held.ini", colour::CurrentColorTimeSettings());
                                  });
                              });
                      },
                      [] {
                          colour::ColorTimeSettings s = colour::DefaultColorTimeSettings();
                          // Only functions 0 and 3 and the save fields differ from the defaults.
                          s.Functions[0].Channel = 1;
                          s.Functions[0].Parameter = 4;
                          s.Functions[0].YMin = -10.5;
                          s.Functions[0].LRef = 95.25;
                          s.Functions[3].Observer = 1;
                          s.Save = true;
                          s.SaveEvery = 5;
                          return Seeds{Written("a.coo", [&] { colour::WriteColorTimeSettings(SettingsFolder() + "a.coo", s); })};
                      }});

// "FOS.ini": the values the fibre-switch form shows; nothing but the form writes it. The program
// keeps the integration time as a float.
Registration fos({"fos",
                  [](const QByteArray &input) {
                      modes::FosIniValues v;
                      // Refused returns true when the read throws; only a read that succeeds
                      // reaches the check.
                      if (Refused([&] { v = modes::ReadFosIni(PutFile("FOS.ini", input)); }))
                          return;
                      // A NaN fails too: fabs of NaN compared with the float maximum is false; an
                      // infinity or a double beyond the float range fails the same way.
                      Check(std::fabs(v.intTime) <= std::numeric_limits<float>::max(), "fos",
                            QStringLiteral("an integration time that is no finite float: %1").arg(v.intTime));
                  },
                  [] { return Seeds{"12.5\r\n10\r\n1\r\n0\r\n60\r\n1\r\n"}; }});

// "VoltageAlarm.ini": the records read (or the file refused), written as the form writes them,
// read again the same; every level held is a number.
Registration voltageAlarm({"voltagealarm",
                           [](const QByteArray &input) {
                               modes::BatteryAlarmTable records;
                               const QString path = PutFile("VoltageAlarm.ini", input);
                               // The file is split into text lines first, then parsed into the
                               // fixed table; the path goes along to the parser.
                               if (Refused([&] { modes::ReadBatteryAlarms(kit::ReadTextLines(path), records, path); }))
                                   return;
                               // std::isfinite rejects NaN and both infinities for either level of
                               // any record held.
                               for (const modes::BatteryAlarmRecord &r : records)
                                   Check(std::isfinite(r.AlarmLevel) && std::isfinite(r.ShutdownLevel), "voltagealarm",
                                         QStringLiteral("a level that is not a finite number"));
                               // The lines as the form writes them from the records read.
                               const QStringList lines = modes::BatteryAlarmLines(records);
                               modes::BatteryAlarmTable again;
                               // Not wrapped in Refused: lines written from records the reader
                               // accepted are expected to read again.
                               modes::ReadBatteryAlarms(lines, again, path);
                               // Compares the written lines of both tables, so any field that
                               // changed shows as a text difference.
                               Check(modes::BatteryAlarmLines(again) == lines, "voltagealarm",
                                     QStringLiteral("the records read back otherwise"));
                           },
                           [] {
                               modes::BatteryAlarmTable records;
                               records[0] = modes::NewBatteryAlarm(QStringLiteral("VX1001"));
                               // The second record gets a longer serial, the alarm on and a
                               // fractional level, so the seed is not two default records.
                               records[1] = modes::NewBatteryAlarm(QStringLiteral("VX1002-LONG"));
                               records[1].AlarmOn = true;
                               records[1].AlarmLevel = 80.25f;
                               // The lines are joined by CR LF with a final CR LF and encoded as
                               // Latin-1.
                               return Seeds{modes::BatteryAlarmLines(records).join(QStringLiteral("\r\n")).toLatin1() + "\r\n"};
                           }});

// "cootable.ini": the table it names is the one in use when it exists, and what is written reads
// back the same.
Registration cootable({"cootable",
                       [](const QByteArray &input) {
                           PutFile("cootable.ini", input);
                           // The check below requires the table named after this load to exist as
                           // a file.
                           colour::LoadColorTableSetting();
                           const QString table = global.ProductTableFile;
                           Check(kit::FileExists(table), "cootable", QStringLiteral("the table in use does not exist"));
                           // Saves the setting and loads it again; the name must come back
                           // unchanged.
                           colour::SaveColorTableSetting();
                           colour::LoadColorTableSetting();
                           Check(global.ProductTableFile == table, "cootable", QStringLiteral("the table reads back otherwise"));
                       },
                       [] {
                           // An empty table file is created first, so the name the seed holds
                           // points at a file that exists.
                           PutFile("mine.pct", "");
                           global.ProductTableFile = SettingsFolder() + "mine.pct";
                           return Seeds{Written("cootable.ini", colour::SaveColorTableSetting)};
                       }});

// "production.ini": a root that is a folder, or the error.
Registration production({"production",
                         [](const QByteArray &input) {
                             PutFile(service::ProductionShareFile, input);
                             QString root;
                             // A refused root ends the run; any other root must be an existing
                             // folder.
                             if (Refused([&] { root = service::ProductionShareRoot(); }))
                                 return;
                             Check(kit::DirectoryExists(root), "production", QStringLiteral("a root that is no folder"));
                         },
                         [] { return Seeds{SettingsFolder().toUtf8() + "data\r\n"}; }});

} // namespace

} // namespace fuzz
