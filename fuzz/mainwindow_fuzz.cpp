// The files of the main window's tools: integral ranges, the equidistant grid, the thin-layer
// settings, reflectance standards, baseline marks and the density factor.
#include "harness.h"
#include "roundtrip.h"

#include "files/textexport.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/commands/mainwindowlogic.h"
#include "mainwindow/commands/thinlayer.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/tools/baseline.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace {

using core::global;

// The same bits: a NaN read back is the same NaN.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A line holding a word for a number that is not finite ("nan", "1.#INF") is refused, not read as
// the number beside it or as none.
void checkNoNonFiniteWord(const char *harness, const QStringList &lines)
{
    Check(std::none_of(lines.begin(), lines.end(), [](const QString &line) { return kit::HoldsNonFiniteWord(line); }),
          harness, QStringLiteral("a word for a number that is not finite was taken"));
}

Registration integral({"integral",
                       [](const QByteArray &input) {
                           mainwindow::IntegralRangeTable ranges{};
                           const QString path = PutFile("integral.ini", input);
                           if (Refused([&] { ranges = mainwindow::ReadIntegralFile(path); }))
                               return;
                           SettingsRoundTrip(
                               "integral", "integral.ini", FileBytes(path),
                               [&] { ranges = mainwindow::ReadIntegralFile(path); },
                               [&] { mainwindow::WriteIntegralFile(path, ranges); });
                       },
                       [] {
                           mainwindow::IntegralRangeTable ranges{};
                           ranges[0] = {true, 8, 400.5, 450.25, 2.5};
                           ranges[9] = {false, 1, 200, 1100, 1};
                           const QString path = SettingsFolder() + "integral.ini";
                           return Seeds{Written("integral.ini", [&] { mainwindow::WriteIntegralFile(path, ranges); })};
                       }});

// equi.ini: a damaged file, or one whose grid the export would refuse, is replaced by the defaults;
// what is taken is a grid the export takes.
Registration equi({"equi",
                   [](const QByteArray &input) {
                       SettingsRoundTrip("equi", "equi.ini", input, mainwindow::ReadEquiIni, mainwindow::WriteEquiIni);
                       const core::Global &g = global;
                       const double held[3] = {g.EquiStartWavelength, g.EquiStopWavelength, g.EquiInterval};
                       Check(files::EquidistantGridFault(held[0], held[1], held[2]).isEmpty(), "equi",
                             QStringLiteral("the settings took a grid the export refuses"));
                       // A grid the exports take is one they can hold.
                       Check(files::EquidistantGridPoints(files::CheckedEquidistantGrid(held[0], held[1], held[2]))
                                     .size() <= files::MaxEquidistantGridPoints,
                             "equi", QStringLiteral("a grid the exports take is too long"));
                       // The file keeps 15 digits: what the program wrote, not the input, reads back as it was.
                       mainwindow::ReadEquiIni();
                       Check(same(g.EquiStartWavelength, held[0]) && same(g.EquiStopWavelength, held[1]) &&
                                 same(g.EquiInterval, held[2]),
                             "equi", QStringLiteral("the grid reads back otherwise"));
                   },
                   [] {
                       global.EquiStartWavelength = 350.5;
                       global.EquiStopWavelength = 900;
                       global.EquiInterval = 0.25;
                       return Seeds{Written("equi.ini", mainwindow::WriteEquiIni)};
                   }});

// thinf.ini is taken only whole: a damaged file is kept aside whole and gives the defaults, nothing
// of it. The log it names is written with it: the round trip only for a log in the folder.
Registration thinf({"thinf",
                    [](const QByteArray &input) {
                        core::Global &g = global;
                        g.ThinLayerMinThickness = 1;
                        g.ThinLayerMaxThickness = 2;
                        const QString kept = PutFile("thinf.ini", input) + QStringLiteral(".damaged");
                        mainwindow::ReadThinLayerIni();
                        if (QFile::exists(kept)) {
                            Check(FileBytes(kept) == input && same(g.ThinLayerMinThickness, 95) &&
                                      same(g.ThinLayerMaxThickness, 105),
                                  "thinf", QStringLiteral("a damaged file was not kept aside whole for the defaults"));
                            QFile::remove(kept);
                            return;
                        }
                        const QString log = QDir::cleanPath(QFileInfo(g.ThinLayerLogFile).absoluteFilePath());
                        if (!log.startsWith(SettingsFolder()) || g.ThinLayerLogFile.contains(u'\0'))
                            return;
                        SettingsRoundTrip("thinf", "thinf.ini", input, mainwindow::ReadThinLayerIni,
                                          mainwindow::WriteThinLayerIni);
                    },
                    [] {
                        global.ThinLayerMinThickness = 95;
                        global.ThinLayerMaxThickness = 105.5;
                        global.ThinLayerLogFile = QStringLiteral("data/Quib_100.txt");
                        return Seeds{Written("thinf.ini", mainwindow::WriteThinLayerIni)};
                    }});

// ".wst": what a load gives, saved, loads again and saves the same text.
Registration wst({"wst",
                  [](const QByteArray &input) {
                      auto values = std::make_unique<mainwindow::ReflectanceTable>();
                      const QString path = PutFile("in.wst", input);
                      if (Refused([&] { mainwindow::LoadReflectanceStandard(path, *values); }))
                          return;
                      checkNoNonFiniteWord("wst", kit::ReadTextLines(path));
                      SettingsRoundTrip(
                          "wst", "out.wst", Written("out.wst", [&] { mainwindow::SaveReflectanceStandard(SettingsFolder() + "out.wst", *values); }),
                          [&] { mainwindow::LoadReflectanceStandard(SettingsFolder() + "out.wst", *values); },
                          [&] { mainwindow::SaveReflectanceStandard(SettingsFolder() + "out.wst", *values); });
                  },
                  [] {
                      mainwindow::ReflectanceTable values;
                      values.fill(100);
                      values[1] = 42.5f;
                      values[470] = 98.125f;
                      return Seeds{Written("a.wst", [&] { mainwindow::SaveReflectanceStandard(SettingsFolder() + "a.wst", values); })};
                  }});

// ".bcf": the marks and how they are joined, saved, read back as they were.
Registration bcf({"bcf",
                  [](const QByteArray &input) {
                      mainwindow::BaselineFile file;
                      const QString path = PutFile("in.bcf", input);
                      if (Refused([&] { file = mainwindow::ReadBaselineFile(path); }))
                          return;
                      // The marks' lines, after the one of the connection.
                      checkNoNonFiniteWord("bcf", kit::ReadTextLines(path).mid(1, static_cast<qsizetype>(file.marks.size())));
                      const QString out = SettingsFolder() + "out.bcf";
                      const auto write = [&] { mainwindow::WriteBaselineFile(out, file.connection == 1, file.marks); };
                      SettingsRoundTrip("bcf", "out.bcf", Written("out.bcf", write),
                                        [&] { file = mainwindow::ReadBaselineFile(out); }, write);
                  },
                  [] {
                      const std::vector<double> marks{100.5, 200.25, 0, 3648};
                      const QString path = SettingsFolder() + "a.bcf";
                      return Seeds{Written("a.bcf", [&] { mainwindow::WriteBaselineFile(path, true, marks); }),
                                   Written("a.bcf", [&] { mainwindow::WriteBaselineFile(path, false, {}); })};
                  }});

// "k.ini": the density factor, read when the item is checked.
Registration density({"density",
                      [](const QByteArray &input) {
                          const auto measure = [] {
                              core::MainUi().setChecked(ui::MeasureDensity1, false);
                              mainwindow::MeasureDensity();
                          };
                          SettingsRoundTrip("density", "k.ini", input, measure, measure);
                      },
                      [] {
                          return Seeds{Written("k.ini", [] {
                              core::MainUi().setChecked(ui::MeasureDensity1, false);
                              mainwindow::MeasureDensity();
                          })};
                      }});

} // namespace

} // namespace fuzz
