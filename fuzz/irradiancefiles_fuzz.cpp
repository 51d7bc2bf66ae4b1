// The irradiance application's own files: the chart page's settings ("irrchart.ini"), the
// automatic integration time's ("irraai.ini"), the lamp table (".lmp"), the intensity
// calibration files (".fbr", ".dfr") and the legacy time-function entry's settings
// ("irrtime.ini"). Each is read by the function the program reads it with, into the forms that
// hold what it reads.
#include "harness.h"
#include "roundtrip.h"

#include "irradiance/TIrrTimeForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/autoadjust.h"
#include "irradiance/intcal.h"
#include "irradiance/irrchartsettings.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <vector>

namespace fuzz {

namespace irradiancefiles {

namespace {

using core::global;

// The number a line (from 1) of a settings file holds as the settings readers take it; 0 past
// the end of the file.
double numberOnLine(const QStringList &lines, int line)
{
    double value = 0;
    if (line <= lines.size())
        kit::TryReadNumber(lines[line - 1], value);
    return value;
}

// --- "irrchart.ini" ----------------------------------------------------------------------------

// The chart page with two calibrated channels listed, its settings the defaults of a new file.
irradiance::TirrSettingsForm &chartPage()
{
    // The static pointer is created on the first call and never deleted, so every later call and
    // every input works on the same form. That is why the rest of this function resets the
    // channels and reloads on each call.
    static auto *form = new irradiance::TirrSettingsForm;  // lives as long as the process
    core::Global &g = global;
    // Two channels give the channel list exactly two items, which the check on the held channel
    // below measures against.
    g.NrOfChannels = 2;
    g.ChannelNames[0] = QStringLiteral("Unit 0");
    g.ChannelNames[1] = QStringLiteral("Unit 1");
    // Clearing first keeps repeated calls from growing the list past two items.
    form->cbIrrchartChannel->clear();
    form->cbIrrchartChannel->addItems({g.ChannelNames[0], g.ChannelNames[1]});
    // The load runs after the two items are in place, so any channel it picks is chosen from this
    // list.
    form->LoadIrrChartSettings();
    return *form;
}

// The bytes SaveIrrChartSettings writes for the form as it stands, captured from "irrchart.ini" by
// Written.
QByteArray heldChartSettings(irradiance::TirrSettingsForm &form)
{
    return Written("irrchart.ini", [&] { form.SaveIrrChartSettings(); });
}

Registration irrchart({"irrchart",
                       [](const QByteArray &input) {
                           // Each input starts from the page as chartPage leaves it: two channels
                           // and freshly loaded settings.
                           irradiance::TirrSettingsForm &form = chartPage();
                           // The input is loaded as "irrchart.ini" through the page's own reader,
                           // wrapped by NamingRefusals under the same name, and heldChartSettings
                           // supplies the saved bytes the round trip compares.
                           HeldRoundTrip("irrchart", "irrchart.ini", input,
                                         NamingRefusals("irrchart", [&](const QString &) { form.LoadIrrChartSettings(); }),
                                         [&] { return heldChartSettings(form); });
                           // What the page holds fits it: a channel of the list (or none), an
                           // item of each two-item radio group, a results file that is a file.
                           const QStringList lines = QString::fromLatin1(heldChartSettings(form)).split(QStringLiteral("\r\n"));
                           Check(lines.size() > irradiance::IrrChartSettingsLines, "irrchart", QStringLiteral("lines are missing"));
                           const int channel = lines[0].toInt();
                           // The upper bound is inclusive, so with two channels the values 0, 1
                           // and 2 all pass.
                           Check(channel >= 0 && channel <= global.NrOfChannels, "irrchart",
                                 QStringLiteral("channel %1 held").arg(lines[0]));
                           // Each of these lines holds the chosen item of a two-item radio group,
                           // so only "0" or "1" fits; line - 1 turns the line number into a list
                           // index.
                           for (int line : {2, 3, 25})
                               Check(lines[line - 1] == u"0" || lines[line - 1] == u"1", "irrchart",
                                     QStringLiteral("item %1 held for line %2").arg(lines[line - 1]).arg(line));
                           // After the load the named results file must exist as a regular file,
                           // not be missing or be a folder.
                           Check(QFileInfo(global.IrrResultsFile).isFile(), "irrchart",
                                 QStringLiteral("a results file that is no file: ") + global.IrrResultsFile);
                       },
                       [] {
                           irradiance::TirrSettingsForm &form = chartPage();
                           // The first seed is the page as loaded, before anything is changed.
                           Seeds seeds{heldChartSettings(form)};
                           // The settings are moved off their loaded values so that the second
                           // seed differs from the first in each of these fields.
                           form.rgDetectorType->setItemIndex(1);
                           form.rgobserver->setItemIndex(1);
                           form.cbIrrchartChannel->setCurrentIndex(1);
                           form.chkDisplayChrom->setChecked(false);
                           form.chkPeak->setChecked(true);
                           form.chkCRI->setChecked(true);
                           // WriteResultsHeader creates the file, so this seed's results file
                           // passes the isFile check above.
                           global.IrrResultsFile = global.DataDir + QStringLiteral("mine.txt");
                           irradiance::WriteResultsHeader(global.IrrResultsFile);
                           seeds.push_back(heldChartSettings(form));
                           return seeds;
                       }});

// --- "irraai.ini" ------------------------------------------------------------------------------

// The automatic integration time page: a damaged file is kept aside whole and the defaults take
// its place; what the page saves loads again and saves the same bytes.
Registration autoAdjust({"irraai",
                         [](const QByteArray &input) {
                             irradiance::TirrSettingsForm &form = chartPage();
                             // Loading and saving both go through the page, so the round trip
                             // tests the page's own reader and writer.
                             SettingsRoundTrip("irraai", "irraai.ini", input, [&] { form.LoadAutoAdjustSettings(false); },
                                               [&] { form.SaveAutoAdjustSettings(); });
                         },
                         [] {
                             irradiance::TirrSettingsForm &form = chartPage();
                             // The first seed is whatever "irraai.ini" holds once a load has run.
                             Seeds seeds{Written("irraai.ini", [&] { form.LoadAutoAdjustSettings(false); })};
                             // These values are written straight by WriteAutoAdjustFile rather
                             // than through the page, so the seed comes from the file writer
                             // alone.
                             irradiance::AutoAdjustValues values;
                             values.apply = true;
                             values.minLimit = 35.5;
                             values.maxIntTime = 250;
                             values.recalcAverages = false;
                             values.scanDuration = 0.5;
                             seeds.push_back(Written("irraai.ini", [&] {
                                 irradiance::WriteAutoAdjustFile(SettingsFolder() + "irraai.ini", values);
                             }));
                             return seeds;
                         }});

// --- ".lmp" ------------------------------------------------------------------------------------

platform::Grid &lampTable()
{
    // Only the form's grid is used; the form stays alive for the whole process so the grid does
    // too.
    static auto *form = new irradiance::TLampform;  // lives as long as the process
    return *form->StringGrid1;
}

QByteArray heldLampTable()
{
    // The held table is the grid turned into file lines by LampFileLines and written to
    // "held.lmp".
    return Written("held.lmp", [] { kit::WriteTextLines(SettingsFolder() + "held.lmp", irradiance::LampFileLines(lampTable())); });
}

// A lamp table as the viewer holds one: points of ascending wavelength.
QByteArray lampSeed(int points)
{
    // Both columns of every row from 1 up are cleared first, so points from a longer earlier seed
    // don't linger below the new ones.
    platform::Grid &table = lampTable();
    for (int row = 1; row < irradiance::LampTableRows; ++row)
        for (int col = 0; col < 2; ++col)
            table.setCell(col, row, QString());
    // Row r holds wavelength 300 + 2.5·r and value 0.0125·r². Row 2, for example, gets "305.00"
    // and "0.05000", so wavelengths rise by 2.5 nm per row.
    for (int row = 1; row <= points; ++row) {
        table.setCell(0, row, kit::FloatToStrF(300 + 2.5 * row, kit::FloatFormat::Fixed, 8, 2));
        table.setCell(1, row, kit::FloatToStrF(0.0125 * row * row, kit::FloatFormat::Fixed, 15, 5));
    }
    return heldLampTable();
}

Registration lamp({"lamp",
                   [](const QByteArray &input) {
                       // A lamp in use, which a refused file leaves as it was: its name and table.
                       const QString before = PutFile("before.lmp", lampSeed(3));
                       // Naming and loading the lamp puts a known lamp in use before the input is
                       // tried.
                       global.LampFile = before;
                       irradiance::LoadLampFile();
                       HeldRoundTrip("lamp", "in.lmp", input, NamingRefusals("lamp", [&](const QString &path) {
                                         try {
                                             // SelectLampFile is the reader under test; any
                                             // exception it throws counts as a refusal.
                                             irradiance::SelectLampFile(path);
                                         } catch (...) {
                                             // The check runs inside the handler, while the
                                             // refusal is still in hand, and the rethrow then lets
                                             // the round trip see the refusal as before.
                                             Check(global.LampFile == before, "lamp", QStringLiteral("a refused file was named"));
                                             throw;
                                         }
                                     }),
                                     heldLampTable,
                                     [&input](const QByteArray &held) { return HoldsNonFinite(held) || FieldsNotFinite(input, 2); });
                       // The calibration's walk over the table, forward by ascending wavelengths.
                       int16_t row = 1;
                       // The walk runs from 250 to 1100 nm in steps of 3.25, about 262 calls. It
                       // starts below and ends above any seed's range of 302.5 to 315 nm, so the
                       // lookup is tested before, inside and past the table.
                       for (float nm = 250; nm <= 1100; nm += 3.25f) {
                           // row carries over between calls as the hint, starting at 1, so each
                           // lookup begins where the previous one stopped.
                           double value = 0;
                           irradiance::LampValueAt(value, row, nm);
                           Check(std::isfinite(value), "lamp", QStringLiteral("no finite lamp value at %1 nm").arg(nm));
                           // The hint must stay a valid table row after every call.
                           Check(row >= 0 && row < irradiance::LampTableRows, "lamp", QStringLiteral("row %1 as the hint").arg(row));
                       }
                   },
                   [] { return Seeds{lampSeed(6), lampSeed(1)}; }});

// --- ".fbr" and ".dfr" -------------------------------------------------------------------------

constexpr int kCalibrationPixels = 16;

// One channel of a few pixels whose calibration is read.
void calibrationChannel()
{
    // One channel of 16 pixels with smoothing 3 is the setup that both the check and its seed use.
    core::Global &g = global;
    g.NrOfChannels = 1;
    g.DeviceConfigs[0].NrPixels = kCalibrationPixels;
    g.SmoothingPixels[0] = 3;
    // The lamp file named here is set but not checked for existence in this code.
    g.LampFile = g.ProgramDir + QStringLiteral("Lamp 7.LMP");
}

QByteArray heldCalibration()
{
    // The held bytes are channel 0's calibration turned into lines by CalibrationFileLines and
    // written to "held.fbr".
    return Written("held.fbr", [] { kit::WriteTextLines(SettingsFolder() + "held.fbr", irradiance::CalibrationFileLines(0)); });
}

// What a load must leave as it was when it refuses the file, bit for bit.
struct CalibrationState {
    float time;
    int32_t diameter;
    std::vector<float> factors;
    int16_t smoothing, calibrationSmoothing;
    static CalibrationState now()
    {
        const core::Global &g = global;
        return {g.IntCalIntegrationTime[0], g.FiberDiameter[0], g.IntensityCalibration[0], g.SmoothingPixels[0],
                g.IrrCalSmoothingPixels[0]};
    }
    // The float and the factors are compared as raw bytes, so a NaN matches itself while 0.0 and
    // -0.0 differ. Any change to a bit counts.
    bool operator==(const CalibrationState &o) const
    {
        return std::memcmp(&time, &o.time, sizeof time) == 0 && diameter == o.diameter &&
               std::memcmp(factors.data(), o.factors.data(), factors.size() * sizeof(float)) == 0 &&
               smoothing == o.smoothing && calibrationSmoothing == o.calibrationSmoothing;
    }
};

Registration intcal({"intcal",
                     [](const QByteArray &input) {
                         calibrationChannel();
                         core::Global &g = global;
                         // Values unlike anything a seed holds are set before the load, so a
                         // refused load that overwrote them would show.
                         g.IntCalIntegrationTime[0] = 12.5f;
                         g.FiberDiameter[0] = 600;
                         // All MaxPixels factors are set, not just the channel's 16 pixels.
                         g.IntensityCalibration[0].assign(core::MaxPixels, 2.5f);
                         const CalibrationState before = CalibrationState::now();
                         // This starts true and becomes false only once ReadCalibrationFile has
                         // run and returned true.
                         bool refused = true;
                         HeldRoundTrip("intcal", "FZ1.fbr", input, NamingRefusals("intcal", [&](const QString &path) {
                                           // The message of a refusal is told; the load takes nothing.
                                           refused = !irradiance::ReadCalibrationFile(path, 0);
                                           // Throwing turns the false result into a refusal the
                                           // round trip can see, with the path in its message.
                                           if (refused)
                                               throw platform::EInOutError(path + QStringLiteral(" holds no usable calibration"));
                                       }),
                                       heldCalibration);
                         // A refused file must leave every field of the snapshot exactly as it
                         // was; the loaded-value checks below then don't apply.
                         if (refused) {
                             Check(CalibrationState::now() == before, "intcal",
                                   QStringLiteral("a refused file changed the calibration"));
                             return;
                         }
                         // A taken calibration needs more than 0.001 ms of integration time and a
                         // fiber diameter of at least 2 micron.
                         Check(g.IntCalIntegrationTime[0] > 0.001f && g.FiberDiameter[0] >= 2, "intcal",
                               QStringLiteral("a calibration of %1 ms and %2 micron taken")
                                   .arg(static_cast<double>(g.IntCalIntegrationTime[0]))
                                   .arg(g.FiberDiameter[0]));
                         // All MaxPixels factors must be finite, including those beyond the
                         // channel's 16 pixels.
                         for (int p = 0; p < core::MaxPixels; ++p)
                             Check(std::isfinite(g.IntensityCalibration[0][static_cast<std::size_t>(p)]), "intcal",
                                   QStringLiteral("pixel %1's factor is not finite").arg(p));
                         Check(g.SmoothingPixels[0] >= 0, "intcal", QStringLiteral("negative smoothing"));
                     },
                     [] {
                         calibrationChannel();
                         core::Global &g = global;
                         g.IntCalIntegrationTime[0] = 100;
                         g.FiberDiameter[0] = 3900;
                         g.IrrCalSmoothingPixels[0] = 2;
                         // Pixels 0 and 1 get NoCalibrationFactor and the rest 1234.5678 / p;
                         // pixel 2, for example, gets about 617.28.
                         for (int p = 0; p < kCalibrationPixels; ++p)
                             g.IntensityCalibration[0][static_cast<std::size_t>(p)] = p < 2 ? irradiance::NoCalibrationFactor : 1234.5678f / float(p);
                         const QString path = SettingsFolder() + "FZ1.dfr";
                         // The seed is written with the same line writer that heldCalibration
                         // uses, but named ".dfr".
                         return Seeds{Written("FZ1.dfr", [&] { kit::WriteTextLines(path, irradiance::CalibrationFileLines(0)); })};
                     }});

// --- the legacy "irrtime.ini" ------------------------------------------------------------------

irradiance::TIrrTimeForm &legacyEntry()
{
    // One form serves every input for the life of the process.
    static auto *form = new irradiance::TIrrTimeForm;  // lives as long as the process
    return *form;
}

QByteArray heldLegacyFunctions()
{
    return Written("irrtime.ini", [] { legacyEntry().SaveIrrTimeIni(); });
}

Registration irrtime({"irrtime",
                      [](const QByteArray &input) {
                          irradiance::TIrrTimeForm &form = legacyEntry();
                          // The functions are cleared before each input, so nothing left from an
                          // earlier input can match the file by chance.
                          form.Functions = {};
                          const QStringList lines = kit::ReadTextLines(PutFile("input.ini", input));
                          // This becomes true only if LoadIrrTimeIni returns without throwing.
                          bool taken = false;
                          HeldRoundTrip("irrtime", "irrtime.ini", input, NamingRefusals("irrtime", [&](const QString &) {
                                            form.LoadIrrTimeIni();
                                            taken = true;
                                        }),
                                        heldLegacyFunctions);
                          if (!taken)
                              return;
                          // A taken file's numbers are held as the file has them.
                          for (int k = 0; k < 8; ++k) {
                              const irradiance::LegacyIrrTimeFunction &f = form.Functions[static_cast<std::size_t>(k)];
                              const int first = 10 * k + 1;
                              // Integer fields are compared with the line's number rounded to the
                              // nearest whole number, so a line holding 2.6 must be held as 3.
                              const auto whole = [&](int offset) { return std::nearbyint(numberOnLine(lines, first + offset)); };
                              const auto real = [&](int offset) { return numberOnLine(lines, first + offset); };
                              // The order here must match the offsets 1 to 9 used in read.
                              const double held[] = {double(f.Channel), f.From, f.To, double(f.XAxisMode), double(f.YAxisMode),
                                                     double(f.DisplayTime), double(f.DisplayUnit), f.YMin, f.YMax};
                              const double read[] = {whole(1), real(2), real(3), whole(4), whole(5), whole(6), whole(7), real(8), real(9)};
                              // The comparison is exact, so a real field must be held as exactly
                              // the number on its line.
                              for (int i = 0; i < 9; ++i)
                                  Check(held[i] == read[i], "irrtime",
                                        QStringLiteral("line %1 holds %2, taken as %3").arg(first + 1 + i).arg(read[i]).arg(held[i]));
                          }
                      },
                      [] {
                          Seeds seeds{heldLegacyFunctions()};
                          irradiance::TIrrTimeForm &form = legacyEntry();
                          // The second seed changes function 0, function 7's Parameter and the
                          // global save settings before it is written.
                          form.Functions[0] = {2, 4, 400.5, 700.25, 1, 1, 30, 2, -5, 120.5};
                          form.Functions[7].Parameter = 12;
                          global.IrrTimeSave = true;
                          global.IrrTimeSaveEvery = 10;
                          global.IrrTimeOutputFile = global.DataDir + QStringLiteral("run.dat");
                          seeds.push_back(heldLegacyFunctions());
                          return seeds;
                      }});

} // namespace

} // namespace irradiancefiles

} // namespace fuzz
