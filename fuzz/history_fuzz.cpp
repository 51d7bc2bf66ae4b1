// The history functions' definitions: "hcf.ini" and the user's ".hcf" files, one layout.
#include "harness.h"
#include "roundtrip.h"

#include "history/historydefinitions.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QFile>

#include <cmath>

namespace fuzz {

namespace {

using core::global;

// What the definitions hold, as a ".hcf" file writes them.
QByteArray heldDefinitions()
{
    return Written("held.hcf", [] { history::SaveHcfFile(SettingsFolder() + "held.hcf"); });
}

enum class HcfField { Integer, Real, Text, Flag, OutputFile };

// The kind of field j (0 .. 14) of a function.
HcfField functionField(int j)
{
    switch (j) {
    case 3: case 4: case 5: case 11: case 12: return HcfField::Real;
    case 6: return HcfField::Text;
    default: return HcfField::Integer;
    }
}

// A file taken holds in every field what its line says: an integer line the same integer (none
// cut to its field's width), a real line the same finite number to the 15 digits written, a text
// line the same text (a carriage return inside it a blank, as written). fromIni: "hcf.ini", whose
// type 5 may have become 0.
void checkFields(const QStringList &input, bool fromIni)
{
    const QStringList held = kit::ReadTextLines(PutFile("held.txt", heldDefinitions()));
    bool ok = false;
    const bool marked = static_cast<int8_t>(input.value(0).trimmed().toLongLong(&ok) & 0xFF) < 0;
    const int start = marked ? 1 : 0;
    const int fields = marked ? 15 : 13;
    const auto compare = [&](int in, int out, HcfField kind) {
        const QString &a = input.at(in);
        const QString &b = held.at(out);
        const QString where = QStringLiteral("line %1 \"%2\" held as \"%3\"").arg(in + 1).arg(a, b);
        switch (kind) {
        case HcfField::Integer:
            Check(a.trimmed().toLongLong() == b.toLongLong(), "hcf", where);
            break;
        case HcfField::Flag:
            Check((a.trimmed().toLongLong() != 0) == (b == QStringLiteral("1")), "hcf", where);
            break;
        case HcfField::Real: {
            double x = 0;
            double y = 0;
            Check(kit::TryReadNumber(a, x) && kit::TryReadNumber(b, y) && std::isfinite(x)
                      && std::fabs(x - y) <= 1e-14 * std::fabs(x),
                  "hcf", where);
            break;
        }
        case HcfField::Text:
            // The settings writer puts a line break inside a value as a blank.
            Check(QString(a).replace(u'\r', u' ').replace(u'\n', u' ') == b, "hcf", where);
            break;
        case HcfField::OutputFile:
            break;  // moved to the data folder when its own is gone
        }
    };
    for (int f = 0; f < 8; ++f)
        for (int j = 0; j < fields; ++j) {
            const int in = start + f * fields + j;
            if (j == 0 && fromIni && input.at(in).trimmed().toLongLong() == 5 && held.at(1 + f * 15) == QStringLiteral("0"))
                continue;
            compare(in, 1 + f * 15 + j, functionField(j));
        }
    const HcfField closing[] = {HcfField::Integer, HcfField::Integer, HcfField::OutputFile, HcfField::Flag, HcfField::Flag};
    for (int t = 0; t < 5; ++t)
        compare(start + 8 * fields + t, 121 + t, closing[t]);
}

// Both readers of the layout: a refused ".hcf" file changes neither itself nor a definition, a
// damaged "hcf.ini" is kept aside whole and replaced by the defaults; a file taken holds its
// fields as they stand; what a load takes, written, reads back the same.
Registration hcf({"hcf",
                  [](const QByteArray &input) {
                      core::Global &g = global;
                      const auto keep = [&g] {
                          g.HcfFunctions[0].Expression = QStringLiteral("kept");
                          g.HistoryOutputFile = QStringLiteral("kept.dat");
                      };
                      keep();
                      const QStringList lines = kit::ReadTextLines(PutFile("lines.txt", input));
                      HeldRoundTrip("hcf", "in.hcf", input, history::LoadHcfFile, heldDefinitions);
                      if (!Refused([] { history::LoadHcfFile(SettingsFolder() + "lines.txt"); }))
                          checkFields(lines, false);
                      keep();
                      const QString kept = SettingsFolder() + "hcf.ini.damaged";
                      HeldRoundTrip("hcf", "hcf.ini", input, [](const QString &) { history::LoadHistorySettings(); },
                                    heldDefinitions);
                      QFile::remove(kept);
                      PutFile("hcf.ini", input);
                      if (Refused(history::LoadHistorySettings))
                          return;
                      if (QFile::exists(kept))
                          Check(FileBytes(kept) == input, "hcf", QStringLiteral("the damaged file is not kept whole"));
                      else
                          checkFields(lines, true);
                  },
                  [] {
                      Seeds seeds = {Written("hcf.ini", history::LoadHistorySettings)};
                      core::Global &g = global;
                      g.HcfFunctions[1] = {2, 1, 1, 400.5, 700.25, 1, QStringLiteral("(a+b)/2"), 1, 0, 30, 0, -5, 120, 1, 3};
                      g.HcfFunctions[4] = {5, 0, 7, -1e300, 2.5e-300, 0, QStringLiteral("m(456)"), 0, 1, 2147483647, 2, 0, 1, 0, 100};
                      g.HistorySave = 1;
                      g.HistorySaveEvery = 10;
                      g.HistoryOutputFile = g.DataDir + QStringLiteral("run.dat");
                      seeds.push_back(Written("a.hcf", [] { history::SaveHcfFile(SettingsFolder() + "a.hcf"); }));
                      return seeds;
                  }});

} // namespace

} // namespace fuzz
