// The reference product colour table (".pct") as its window and the add actions read it, and the
// saved spectra a 3D display of saved graphs loads (their ".roh" files and the ".rcm" beside them
// are the "spectrum" and "comment" harnesses' too).
#include "harness.h"

#include "colour/Tcooreftableform.h"
#include "colour/producttable.h"
#include "files/spectrumfile70.h"
#include "modes/graphseries.h"
#include "modes/scanfiles.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/records.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>
#include <stdexcept>

namespace fuzz {

namespace colourmodes {

namespace {

using core::global;

// --- ".pct" ------------------------------------------------------------------------------------

colour::Tcooreftableform &tableWindow()
{
    static auto *form = new colour::Tcooreftableform;  // lives as long as the process
    return *form;
}

// ProductID, L*, a*, b* of every row that has a ProductID, as the window shows them: the rows
// that OK writes back.
QStringList shownProducts(const platform::Grid &grid)
{
    QStringList rows;
    for (int row = 1; row < grid.rowCount(); ++row)
        if (!grid.cell(1, row).isEmpty())
            rows << QStringList{grid.cell(1, row), grid.cell(2, row), grid.cell(3, row), grid.cell(4, row)}.join(u'|');
    return rows;
}

// The table read by the window and written by its OK; what OK wrote reads as the window showed
// it and is written the same.
void tableWindowRoundTrip(const QByteArray &input)
{
    colour::Tcooreftableform &form = tableWindow();
    platform::Grid &grid = *form.AdvStringGrid1;
    global.ProductTableFile = PutFile("in.pct", input);
    form.LoadProductColorTable();
    for (int row = 1; row < grid.rowCount(); ++row)
        for (int col = 2; col <= 4; ++col) {
            const QString text = grid.cell(col, row);
            Check(text.isEmpty() || kit::ReadTyped(text, kit::FieldRule::Double()).taken(), "pct",
                  QStringLiteral("row %1 shows \"%2\"").arg(row).arg(text));
        }
    const QStringList shown = shownProducts(grid);
    form.SaveProductColorTable();
    const QByteArray saved = FileBytes(global.ProductTableFile);
    form.LoadProductColorTable();
    Check(shownProducts(grid) == shown, "pct", QStringLiteral("what OK wrote shows otherwise"));
    form.SaveProductColorTable();
    Check(FileBytes(global.ProductTableFile) == saved, "pct", QStringLiteral("what OK wrote is written otherwise"));
}

// An add of a reference colour: the line it writes, appended or in place of the product's line,
// is found again by the next add with the colour it holds.
void addRoundTrip(const QByteArray &input, const QString &productId)
{
    const colour::TableBytes table(input);
    const colour::AddWalk walk = colour::WalkForAdd(table, productId);
    QByteArray added;
    qsizetype index = 0;
    const QString line = colour::AddLayoutLine(QStringLiteral("51.25"), QStringLiteral("-3.50"), QStringLiteral("7.00"), productId);
    switch (walk.kind) {
    case colour::AddWalk::Append:
        added = table.appended(line);
        index = table.lineCount();
        break;
    case colour::AddWalk::Match:
        Check(walk.index >= 0 && walk.index < table.lineCount(), "pct", QStringLiteral("a match outside the table"));
        added = table.replaced(walk.index, line);
        index = walk.index;
        break;
    default:
        return;  // told, nothing written
    }
    const colour::AddWalk again = colour::WalkForAdd(colour::TableBytes(added), productId);
    Check(again.kind == colour::AddWalk::Match && again.index == index, "pct",
          QStringLiteral("the added line %1 is found as %2 at %3").arg(index).arg(int(again.kind)).arg(again.index));
    Check(again.stored == (std::array<float, 3>{51.25f, -3.5f, 7.0f}), "pct", QStringLiteral("the added colour reads otherwise"));
}

Registration pct({"pct",
                  [](const QByteArray &input) {
                      tableWindowRoundTrip(input);
                      addRoundTrip(input, QStringLiteral("Fuzz 1"));
                      // The product of the first line, whatever its ProductID holds.
                      const colour::TableBytes table(input);
                      for (qsizetype i = 0; i < table.lineCount(); ++i)
                          if (table.line(i).size() >= colour::ShortestProductLine) {
                              const colour::ProductLine p = colour::ReadProductLine(table.line(i));
                              if (p.marker)
                                  addRoundTrip(input, p.productId);
                              break;
                          }
                  },
                  [] {
                      const QString okLine = colour::OkLayoutLine(QStringLiteral("95.125"), QStringLiteral("-0.500"),
                                                                  QStringLiteral("2.250"), QStringLiteral("White 1"));
                      const QString addLine = colour::AddLayoutLine(QStringLiteral("40.00"), QStringLiteral("20.50"),
                                                                    QStringLiteral("-12.75"), QStringLiteral("Red x 5"));
                      const colour::TableBytes empty{QByteArray()};
                      return Seeds{empty.appended(okLine), colour::TableBytes(empty.appended(okLine)).appended(addLine)};
                  }});

// --- saved graphs of the 3D display ------------------------------------------------------------

constexpr int kGraphFirstPixel = 10;
constexpr int kGraphLastPixel = 90;

// The kinds' files as the main window saves them, and a scan of a store-to-RAM block; the first
// byte of an input names the kind it is loaded as.
Seeds graphSeeds()
{
    // Channel 0, over few pixels: small files.
    ChannelsWithSpectra();
    global.MeasConfigs[0].StartPixel = kGraphFirstPixel;
    global.MeasConfigs[0].StopPixel = kGraphLastPixel;
    global.DataDir = SettingsFolder();
    Seeds seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        global.MeasMode = mode;
        seeds.push_back(QByteArray(1, static_cast<char>(mode)) +
                        Written("graph.roh", [] { files::SaveSpectrumFile(SettingsFolder() + "graph.roh", 0); }));
    }
    global.MeasMode = 0;
    global.StoreToRamScans = {std::vector<double>(kGraphLastPixel - kGraphFirstPixel + 1, 2500.0)};
    global.StoreToRamTimestamps = {123456};
    seeds.push_back(QByteArray(1, '\0') + Written("scan.roh", [] { modes::SaveScanFile(SettingsFolder() + "scan.roh", 0, modes::RecordedInstrumentOf(0)); }));
    return seeds;
}

// The input loaded beside a scope file of the program's; each value the series takes is finite
// and lies in its pixel range, and the view shows it as the window does after a load.
Registration graphs3d({"graphs3d",
                       [](const QByteArray &input) {
                           static const QByteArray other = graphSeeds()[0].mid(1);
                           const auto kind = static_cast<modes::GraphKind>(
                               (input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]) % 4) + 1);
                           // Bit 2 of the first byte: "Use Supplied Calibrated White Tile" checked.
                           core::MainUi().setChecked(ui::Tile1, !input.isEmpty() && (input[0] & 4));
                           global.WhiteTile[0].assign(core::MaxPixels, 0.96);
                           QStringList paths{PutFile("F0001.ROH", input.mid(1)), PutFile("F0002.ROH", other)};
                           std::optional<modes::GraphSeries> series;
                           try {
                               series = modes::LoadGraphSeries(paths, kind);
                           } catch (const platform::EInOutError &) {
                               return;
                           } catch (const std::out_of_range &) {
                               return;  // no file of a serial number to choose
                           }
                           if (!series)
                               return;
                           const modes::GraphSeries &s = *series;
                           Check(s.count() >= 1 && s.count() <= 2, "graphs3d", QStringLiteral("%1 files taken").arg(s.count()));
                           Check(s.startPixel >= 0 && s.startPixel <= s.stopPixel && s.stopPixel < core::MaxPixels, "graphs3d",
                                 QStringLiteral("pixels %1..%2 taken").arg(s.startPixel).arg(s.stopPixel));
                           for (int f = 0; f < s.count(); ++f)
                               for (int p = s.startPixel; p <= s.stopPixel; ++p)
                                   Check(std::isfinite(s.spectra[static_cast<std::size_t>(f)][static_cast<std::size_t>(p)]), "graphs3d",
                                         QStringLiteral("file %1 pixel %2 takes a value that is not finite").arg(f).arg(p));
                           for (double nm : s.wavelengths)
                               Check(std::isfinite(nm), "graphs3d", QStringLiteral("a wavelength that is not finite"));
                           Check(std::isfinite(s.defaultMaxCount), "graphs3d", QStringLiteral("a value range that is not finite"));

                           const modes::GraphSeriesSource source(s);
                           modes::SeriesView view(source);
                           view.setPixelRange(s.startPixel, s.stopPixel);
                           view.setDefaultMaxCount(s.defaultMaxCount);
                           view.expectSeries();
                           view.seriesArrived();
                           view.setSpectrumOverlay(true);
                           view.setTraceOverlay(true);
                           view.spectrumOverlay();
                           view.traceOverlay();
                           view.zoom(view.rangeTexts());
                           view.chartsFollowView();
                           view.scrollScan(modes::ScrollCode::Bottom, 0);
                           view.scrollPixel(modes::ScrollCode::PageDown, 0);
                       },
                       graphSeeds});

} // namespace

} // namespace colourmodes

} // namespace fuzz
