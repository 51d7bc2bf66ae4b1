// The calibration and test tools' files: the literature lines of the wavelength calibration
// (".lit") and the detector test's criteria ("detcritUSB2.ini" on the production share).
#include "harness.h"
#include "roundtrip.h"

#include "platform/ioerror.h"
#include "service/detectorcriteria.h"
#include "service/productionshare.h"
#include "service/wavecalibration.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <cmath>
#include <cstring>

namespace fuzz {

namespace servicefiles {

namespace {

using core::global;

// --- ".lit" ------------------------------------------------------------------------------------

bool sameTable(const service::LiteratureTable &a, const service::LiteratureTable &b)
{
    return std::memcmp(a.wavelengths.data(), b.wavelengths.data(), sizeof a.wavelengths) == 0 &&
           std::memcmp(a.column2.data(), b.column2.data(), sizeof a.column2) == 0 &&
           std::memcmp(a.orders.data(), b.orders.data(), sizeof a.orders) == 0;
}

// A table read whole or not at all; the lines taken are matched to peaks and colour the grid.
Registration lit({"lit",
                  [](const QByteArray &input) {
                      service::LiteratureTable table = service::BuiltInLiterature();
                      service::SetHigherOrderLines(table, true);
                      const service::LiteratureTable before = table;
                      const QString path = PutFile("lines.lit", input);
                      const auto read = NamingRefusals("lit", [&](const QString &file) { service::ReadLiteratureFile(file, table); });
                      if (Refused([&] { read(path); })) {
                          Check(sameTable(table, before), "lit", QStringLiteral("a refused file changed the table"));
                          return;
                      }
                      Check(!FieldsNotFinite(input, 3), "lit", QStringLiteral("a number that is not finite was taken"));
                      for (std::size_t i = 0; i < table.wavelengths.size(); ++i)
                          Check(std::isfinite(table.wavelengths[i]) && std::isfinite(table.column2[i]) &&
                                    std::isfinite(table.orders[i]),
                                "lit", QStringLiteral("entry %1 is not finite").arg(i));

                      // Peaks at each line's wavelength under a polynomial of one nm per pixel.
                      platform::PeakTable peaks{};
                      int n = 0;
                      for (float nm : table.wavelengths)
                          if (nm != -1.0f && n < platform::PeakTableSize && std::abs(nm) < 1e6f) {
                              peaks[static_cast<std::size_t>(n)].valid = 2;
                              peaks[static_cast<std::size_t>(n)].position = nm + 0.5f;
                              ++n;
                          }
                      platform::findwavelengths(n, peaks, {0, 1, 0, 0, 0}, table.wavelengths, service::LineMatchTolerance,
                                                service::LiteratureLastIndex);
                      service::KalGrid grid;
                      service::FillPeakRows(peaks, n, {}, 0, grid);
                      for (int row = 0; row < service::KalRowCount; ++row)
                          service::StandardCellColor(grid, row, service::ColStandard, table);
                  },
                  [] {
                      // Nothing in the program writes them: lines as the dialog's filter names them.
                      return Seeds{"253.65 100 1\r\n365.01, 80, 1\r\n\r\n404.66;55;2\r\n546.08\r\n811.53 5.5 3\r\n",
                                   "696,54 0 4\n"};
                  }});

// --- "detcritUSB2.ini" -------------------------------------------------------------------------

// The criteria file on a production share that is the settings folder: its name there.
QString criteriaFile()
{
    PutFile(QLatin1String(service::ProductionShareFile), SettingsFolder().toUtf8() + "\r\n");
    service::CriteriaFilePath();  // makes its folder
    return QStringLiteral("detector/") + QLatin1String(service::CriteriaFileName);
}

Registration detcrit({"detcrit",
                      [](const QByteArray &input) {
                          const QString name = criteriaFile();
                          service::CriteriaTable held = service::DefaultCriteria(service::CriteriaDefaults::TestWindow);
                          HeldRoundTrip(
                              "detcrit", name, input,
                              NamingRefusals("detcrit", [&](const QString &) {
                                  held = service::LoadCriteria(service::CriteriaDefaults::TestWindow);
                              }),
                              [&] { return Written("held.ini", [&] { service::WriteCriteriaFile(SettingsFolder() + "held.ini", held); }); });
                          // Each record as the defaults dialog shows it converts back when confirmed.
                          for (const service::DetectorCriteria &c : held)
                              Check(!Refused([&] { service::CriteriaFromTexts(service::CriteriaTexts(c)); }), "detcrit",
                                    QStringLiteral("a record shown is refused: ") + service::CriteriaTexts(c).join(u' '));
                      },
                      [] {
                          Seeds seeds{Written(criteriaFile(), [] { service::LoadCriteria(service::CriteriaDefaults::DefaultsDialog); })};
                          service::CriteriaTable table = service::DefaultCriteria(service::CriteriaDefaults::TestWindow);
                          table[3] = {12.5f, 7.25f, 3, 4.5f, 2.75f, 0.5f, 1250, 1600};
                          table[19].allowedHotPixels = -2;
                          seeds.push_back(Written("a.ini", [&] { service::WriteCriteriaFile(SettingsFolder() + "a.ini", table); }));
                          return seeds;
                      }});

} // namespace

} // namespace servicefiles

} // namespace fuzz
