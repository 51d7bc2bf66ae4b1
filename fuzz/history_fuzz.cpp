// The history functions' definitions: "hcf.ini" and the user's ".hcf" files, one layout.
#include "harness.h"
#include "roundtrip.h"

#include "history/historydefinitions.h"
#include "state/global.h"

namespace fuzz {

namespace {

using core::global;

// A refused file changes no definition; what a load takes, saved, reads back the same.
Registration hcf({"hcf",
                  [](const QByteArray &input) {
                      core::Global &g = global;
                      g.HcfFunctions[0].Expression = QStringLiteral("kept");
                      g.HistoryOutputFile = QStringLiteral("kept.dat");
                      const auto before = g.HcfFunctions;
                      const QString path = PutFile("in.hcf", input);
                      if (Refused([&] { history::LoadHcfFile(path); })) {
                          Check(g.HcfFunctions == before && g.HistoryOutputFile == QStringLiteral("kept.dat"), "hcf",
                                QStringLiteral("a refused file changed the definitions"));
                          return;
                      }
                      SettingsRoundTrip("hcf", "hcf.ini", Written("hcf.ini", history::SaveHistorySettings),
                                        history::LoadHistorySettings, history::SaveHistorySettings);
                  },
                  [] {
                      Seeds seeds = {Written("hcf.ini", history::LoadHistorySettings)};
                      core::Global &g = global;
                      g.HcfFunctions[1] = {2, 1, 1, 400.5, 700.25, 1, QStringLiteral("(a+b)/2"), 1, 0, 30, 0, -5, 120, 1, 3};
                      g.HistorySave = 1;
                      g.HistorySaveEvery = 10;
                      g.HistoryOutputFile = g.DataDir + QStringLiteral("run.dat");
                      seeds.push_back(Written("a.hcf", [] { history::SaveHcfFile(SettingsFolder() + "a.hcf"); }));
                      return seeds;
                  }});

} // namespace

} // namespace fuzz
