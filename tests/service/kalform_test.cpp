/*
 * Exercises the calibration form end to end against one virtual instrument. Each test declares the
 * lamp's true polynomial and a different EEPROM polynomial, measures once, opens the form, asks
 * for a peak search with a typed count, then presses the save button. It then checks the global
 * coefficients, the ".cfg" file, the main window's wavelength table and the RTF certificate.
 * Dialog answers are registered in advance by their text, and tests check afterwards that every
 * prepared answer was consumed. The fixture pins the clock in SetUp and, in TearDown, drops the
 * form before clearing the clock and any write fault.
 */
#include "core/acquisition/startstop.h"
#include "failing_disk.h"
#include "mainwindow/window/launchers.h"
#include "platform/application.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/radiogroup.h"
#include "scanroad_fixture.h"
#include "service/TKalform.h"
#include "service/serviceapplication.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <cmath>
#include <memory>

namespace kalform_test {

using core::global;
using service::ColDelta;
using service::ColPresent;
using service::ColStandard;
namespace virt = platform::virt;

// The head every ".cfg" starts with, then the five coefficients.
QByteArray cfgBytes(const std::array<double, 5> &coefs)
{
    // Each double is appended as its raw 8 in-memory bytes, four head values then the five
    // coefficients, so 72 bytes in all; the comparison holds only if the form writes doubles in
    // the same byte order.
    QByteArray out;
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, coefs[0], coefs[1], coefs[2], coefs[3], coefs[4]})
        out.append(reinterpret_cast<const char *>(&v), 8);
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields "(none)" rather than an empty array, so comparing it
    // with expected bytes fails visibly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

QDateTime fixedNow()
{
    // A fixed clock keeps the certificate's date line, checked in the first test, the same on
    // every run.
    return QDateTime(QDate(2026, 12, 13), QTime(10, 0));
}

// One virtual instrument whose EEPROM holds another polynomial than the one its lamp lines
// follow, measured once, and the calibration form with the service entry.
class Kalform : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        // The clock source is set right after the base setup, before any instrument is started.
        kit::SetNowSource(fixedNow);
    }
    void TearDown() override
    {
        // The form is destroyed before the clock source and write fault are cleared and before the
        // base fixture tears down.
        form.reset();
        kit::SetNowSource(nullptr);
        testsupport::SetWriteFault({});
        ScanRoadTest::TearDown();
    }

    // The lamp's polynomial truth, the EEPROM's eeprom; light: a light of the test's in place
    // of the mercury-argon lamp.
    void startWith(const std::array<double, 5> &truth, const std::array<float, 5> &eeprom,
                   const virt::LightSpectrum &light = {})
    {
        // The declared coefficients drive where the virtual lamp's lines land on the pixels.
        virt::InstrumentDeclaration d = instrument("KAL1");
        d.coefficients = truth;
        ASSERT_TRUE(virt::AddInstrument(d));
        // The EEPROM is overwritten after AddInstrument, so startup reads a polynomial that
        // disagrees with the lamp lines.
        for (int i = 0; i < 5; ++i)
            virt::Eeprom("KAL1")->WavelengthFit[i] = eeprom[static_cast<std::size_t>(i)];
        if (light)
            virt::SetLight("KAL1", light);
        // One measurement cycle: start, let 60 pass, stop, let 20 more pass, so the form has a
        // spectrum to search.
        startUp();
        core::StartStopbuttonClick(false);
        pass(60);
        core::StartStopbuttonClick(false);
        pass(20);
        form = std::make_unique<service::TKalform>();
        // Calibration1Click reaches the form through this service entry.
        entries.service = &entry;
    }

    void newCalibration(const QString &peaks)
    {
        // The peak count is read from this edit when the calibration is started.
        form->Edit1->setText(peaks);
        mainwindow::Calibration1Click(entries);
    }
    QString cell(int col, int row) const { return form->AdvStringGrid1->cell(col, row); }
    int rowsWithStandard() const
    {
        int n = 0;
        // Counts rows with a non-empty standard column over all KalRowCount rows, not only those
        // asked for.
        for (int row = 0; row < service::KalRowCount; ++row)
            n += cell(ColStandard, row).isEmpty() ? 0 : 1;
        return n;
    }
    QString cfgPath() const { return global.ProgramDir + "KAL1.cfg"; }
    QString certificatePath() const { return global.ProgramDir + "KAL1_m.rtf"; }

    std::unique_ptr<service::TKalform> form;
    service::ServiceApplicationEntry entry;
    mainwindow::ApplicationEntries entries;
};

// Wavelength = 195 + 0.45 p - 1e-5 p²; at p = 1000 that is 195 + 450 - 10 = 635 nm.
const std::array<double, 5> kTruth{195.0, 0.45, -1.0e-5, 0.0, 0.0};

TEST_F(Kalform, ANewCalibrationMatchesTheLampLinesAndStoresTheFittedPolynomial)
{
    // The EEPROM intercept is 0.6 nm above the truth, so every matched peak reads 0.6 nm too high,
    // which is the delta checked below.
    startWith(kTruth, {195.6f, 0.45f, -1.0e-5f, 0, 0});
    const std::array<double, 5> before = global.WavelengthCoefs[0];
    // Before saving, the ".cfg" already holds the startup coefficients.
    ASSERT_EQ(fileBytes(cfgPath()), cfgBytes(before));

    newCalibration("20");
    EXPECT_EQ(form->windowTitle(), "Calibration");
    EXPECT_TRUE(form->isVisible());
    // The strongest lines, each 0.6 nm off by the EEPROM's polynomial.
    const QList<double> lamp{253.65, 296.73, 313.16, 365.01, 404.66, 435.84, 546.08, 576.96, 579.07, 696.54,
                             706.72, 738.40, 750.39, 763.51, 772.40, 794.82, 811.53, 842.46, 912.30, 965.78};
    // At least 15 of the 20 found peaks must be matched to a lamp line.
    EXPECT_GE(rowsWithStandard(), 15);
    for (int row = 0; row < 20; ++row) {
        if (cell(ColStandard, row).isEmpty())
            continue;
        EXPECT_TRUE(lamp.contains(cell(ColStandard, row).toDouble())) << cell(ColStandard, row).toStdString();
        EXPECT_NEAR(cell(ColDelta, row).toDouble(), 0.6, 0.1) << row;
    }
    // Twenty peaks fill rows 0 to 19, so row 20 stays empty.
    EXPECT_EQ(cell(ColPresent, 20), "") << "20 peaks asked for";

    dialogs.answer("Do you want to SAVE these Coefficients ?", platform::mrOk);
    form->Button1Click();
    ASSERT_EQ(dialogs.unanswered(), 0u);
    const QString question = dialogs.shown().last();
    // The save question opens with the count of matched rows followed by two carriage returns.
    EXPECT_TRUE(question.startsWith(QString::number(rowsWithStandard()) + " Points Used\r\r")) << question.toStdString();

    const std::array<double, 5> &after = global.WavelengthCoefs[0];
    // The stored fit must reproduce the truth: at p = 2047, 195 + 921.15 - 41.90 ≈ 1074.25 nm,
    // within 0.05 nm.
    for (double p : {0.0, 500.0, 1000.0, 1500.0, 2047.0})
        EXPECT_NEAR(core::PixelToWavelength(0, global.WavelengthCoefs, float(p)),
                    kTruth[0] + p * (kTruth[1] + p * kTruth[2]), 0.05)
            << p;
    EXPECT_EQ(fileBytes(cfgPath()), cfgBytes(after));
    // The wavelength table is recomputed from the new coefficients, not left at the EEPROM's.
    EXPECT_NEAR(global.WavelengthData[0][1000], core::PixelToWavelength(0, global.WavelengthCoefs, 1000), 1e-9)
        << "the main window reconfigured";
    // After saving, the present column is recomputed with the new fit, so each delta falls to
    // about zero.
    for (int row = 0; row < 20; ++row) {
        if (!cell(ColStandard, row).isEmpty()) {
            EXPECT_NEAR(cell(ColDelta, row).toDouble(), 0, 0.06) << "present refreshed, row " << row;
        }
    }
    EXPECT_EQ(global.SerialText, "KAL1");
    const QByteArray certificate = fileBytes(certificatePath());
    // The certificate's serial line carries the serial and the first channel's name, ending in CR
    // LF.
    EXPECT_TRUE(certificate.contains(R"(\par        Serial Number     : KAL1 )" + global.ChannelNames[0].toLatin1() + "\r\n"));
    EXPECT_TRUE(certificate.contains(R"(\par                       13/12/2026)"));
    // Either rounding of a perfect correlation is accepted.
    EXPECT_TRUE(certificate.contains(R"(Correlation Coefficient :  1.000000000)") ||
                certificate.contains(R"(Correlation Coefficient :  0.99999999)"));
}

TEST_F(Kalform, CancelAndRefusedFitsChangeNothing)
{
    startWith(kTruth, {195.6f, 0.45f, -1.0e-5f, 0, 0});
    const std::array<double, 5> before = global.WavelengthCoefs[0];
    const QByteArray cfg = fileBytes(cfgPath());
    newCalibration("12");
    const QString present = cell(ColPresent, 0);

    // Cancel at the save question must leave coefficients, file, grid and certificate as they
    // were.
    dialogs.answer("Do you want to SAVE", platform::mrCancel);
    form->Button1Click();
    EXPECT_EQ(global.WavelengthCoefs[0], before);
    EXPECT_EQ(fileBytes(cfgPath()), cfg);
    EXPECT_EQ(cell(ColPresent, 0), present);
    EXPECT_FALSE(QFile::exists(certificatePath()));

    // Every standard 12 nm above its line: the intercept would move by 12 nm.
    for (int row = 0; row < 12; ++row)
        if (!cell(ColStandard, row).isEmpty())
            form->AdvStringGrid1->setCell(ColStandard, row, QString::number(cell(ColStandard, row).toDouble() + 12));
    // Only an answer is registered here: this refusal is shown and nothing is stored.
    dialogs.answer("This Calibration would change\ryour Intercept by more than 10 nm\ror your Maximum Range by "
                   "more than 50 nm !!\r\rPlease Check your Setup !!");
    form->Button1Click();

    // Two points only: no polynomial of 3 coefficients.
    for (int row = 2; row < 12; ++row)
        form->AdvStringGrid1->setCell(ColStandard, row, "");
    dialogs.answer("Coefficients could not be calculated!");
    form->Button1Click();

    // A standard that is not a number refuses the whole save.
    form->AdvStringGrid1->setCell(ColStandard, 1, "435,84,1");
    dialogs.answer("Incorrect Input!");
    form->Button1Click();
    // All four refusals together leave the coefficients and file unchanged and write no
    // certificate.
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.WavelengthCoefs[0], before);
    EXPECT_EQ(fileBytes(cfgPath()), cfg);
    EXPECT_FALSE(QFile::exists(certificatePath()));
}

TEST_F(Kalform, LongWaveChannelsGetThreeCoefficientsAndTwoHundredNanometresOfRange)
{
    // Lines every 40 nm from 920 nm read from a ".lit" file; the EEPROM's quartic term bends the
    // present scale by a few nm at the lines and by much more at the stop pixel (2047).
    const QList<double> lines{920, 960, 1000, 1040, 1080};
    // Synthetic spectrum: a flat 30 plus a Gaussian of height 800 and width 0.5 nm at each line.
    const auto light = [lines](double nm) {
        double v = 30;
        for (double l : lines)
            v += 800 * std::exp(-0.5 * std::pow((nm - l) / 0.5, 2));
        return v;
    };
    struct Case {
        double c0;
        float c4;           // the EEPROM's: it moves the stop pixel's wavelength by c4 x 2047^4
        QString refusal;    // empty: accepted
    };
    const Case cases[] = {
        {900, 7e-12f, {}},                               // 1534.6 nm to 1411.75 nm: 123 nm
        {900, 1.3e-11f, "by more than 200 nm !!"},      // 228 nm
        {660, 3e-12f, "by more than 50 nm !!"},         // 1224 nm to 1171.75 nm: 53 nm
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.c0);
        // Each case starts from fresh program state with the main window handle restored.
        testsupport::ResetProgramState();
        core::SetMainWindowHandle(&window);
        form.reset();
        QFile::remove(dir.file("KAL1.cfg"));  // the EEPROM's polynomial, not the last case's
        QList<double> shifted = lines;
        // For c0 = 660 the ".lit" lines move down by 240 nm to fall inside that channel's range.
        if (c.c0 != 900)
            for (double &l : shifted)
                l -= 240;
        // The light is shifted to match: for c0 = 660, caseLight(680) = light(920), so a peak
        // appears where each shifted line is listed.
        const auto caseLight = [light, &c](double nm) { return light(nm + 900 - c.c0); };
        // The truth is linear with slope 0.25; the EEPROM differs only by its quartic term.
        startWith({c.c0, 0.25, 0, 0, 0}, {float(c.c0), 0.25f, 0, 0, c.c4}, caseLight);
        QFile lit(dir.file("lines.lit"));
        ASSERT_TRUE(lit.open(QIODevice::WriteOnly));
        for (double l : shifted)
            lit.write(QByteArray::number(l) + " 0 1\r\n");
        lit.close();
        // Choosing item 1 asks for a file; the request's filter and the disabled 2nd-order box are
        // checked below.
        form->rglitpeaks->setItemIndex(1);
        dialogs.answerFiles("", {dir.file("lines.lit")});
        form->rglitpeaksClick();
        EXPECT_FALSE(form->chk2nd->isEnabled());
        EXPECT_EQ(dialogs.requests().back().filter, "literature peaks|*.lit");
        newCalibration("10");
        ASSERT_EQ(rowsWithStandard(), 5);

        const std::array<double, 5> before = global.WavelengthCoefs[0];
        if (c.refusal.isEmpty()) {
            // An accepted save question shows coefficients 3 and 4 as zero, so the fit keeps
            // three.
            dialogs.answer("Coefficient 3 : 0.00000000000000E+000\rCoefficient 4 : 0.00000000000000E+000",
                           platform::mrOk);
        } else {
            // The range allowance differs by channel: 200 nm for the c0 = 900 cases, 50 nm for c0
            // = 660, per the expected refusal texts.
            dialogs.answer(c.refusal);
        }
        form->Button1Click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        if (c.refusal.isEmpty()) {
            EXPECT_NEAR(global.WavelengthCoefs[0][0], c.c0, 0.05);
            EXPECT_NEAR(global.WavelengthCoefs[0][1], 0.25, 1e-4);
            EXPECT_EQ(global.WavelengthCoefs[0][3], 0);
            EXPECT_EQ(global.WavelengthCoefs[0][4], 0);
        } else {
            // A refused save leaves the coefficients exactly as before.
            EXPECT_EQ(global.WavelengthCoefs[0], before);
        }
    }

    // "File" cancelled: no line at all.
    form->rglitpeaks->setItemIndex(1);
    // A cancelled file dialog leaves no literature lines: the search still fills the present
    // column but matches no standard.
    dialogs.answerFiles("", {}, platform::mrCancel);
    form->rglitpeaksClick();
    form->Run1Click();
    EXPECT_NE(cell(ColPresent, 0), "");
    EXPECT_EQ(rowsWithStandard(), 0);
}

TEST_F(Kalform, PeakCountsAndInactiveChannelsAreHandledAsTyped)
{
    startWith(kTruth, {195.6f, 0.45f, -1.0e-5f, 0, 0});
    struct Case {
        QString typed;
        QString message;  // empty: none
        int rows;  // filled afterwards
    };
    // A count that finds no peak is refused, and the rows of the last search stay.
    const Case cases[] = {
        {"3", {}, 3},
        {"x", "Incorrect Input nr of peaks!", 3},
        {"-3", "Incorrect Input nr of peaks!", 3},
        {"0", "Incorrect Input nr of peaks!", 3},
        {"4", {}, 4},
    };
    // Each case clears the dialog log, so exactly zero or one message is counted per typed value.
    for (const Case &c : cases) {
        dialogs.clear();
        if (!c.message.isEmpty())
            dialogs.answer(c.message);
        newCalibration(c.typed);
        EXPECT_EQ(dialogs.shown().size(), c.message.isEmpty() ? 0 : 1) << c.typed.toStdString();
        if (c.rows > 0) {
            EXPECT_NE(cell(ColPresent, c.rows - 1), "") << c.typed.toStdString();
        }
        // The row just past the expected count must be empty, proving no extra peaks were listed.
        EXPECT_EQ(cell(ColPresent, c.rows), "") << c.typed.toStdString();
    }
    dialogs.answer("Nr of peaks reduced to 60");
    // 75 is cut to 60 with a message, yet the edit keeps showing "75".
    newCalibration("75");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(form->Edit1->text(), "75");
    EXPECT_NE(cell(ColPresent, 15), "") << "all the lamp's peaks";

    // With the channel marked inactive, a search silently empties the grid.
    global.ChannelActive[0] = 0;
    dialogs.clear();
    form->Run1Click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(cell(ColPresent, 0), "") << "an inactive channel empties the grid";
}

TEST_F(Kalform, AFailedCoefficientFileKeepsTheOldCoefficientsAndAnUnsafeSerialWritesNoCertificate)
{
    startWith(kTruth, {195.6f, 0.45f, -1.0e-5f, 0, 0});
    const std::array<double, 5> before = global.WavelengthCoefs[0];
    const QByteArray cfg = fileBytes(cfgPath());
    newCalibration("15");

    // The hook returns 0 for paths ending in ".cfg", so writing the coefficient file fails.
    testsupport::SetWriteFault([](const QString &path, qint64) -> qint64 { return path.endsWith(".cfg") ? 0 : -1; });
    dialogs.answer("Do you want to SAVE", platform::mrOk);
    // The write error propagates out of the click, and the new coefficients are not kept in
    // memory.
    EXPECT_THROW(form->Button1Click(), platform::EInOutError);
    EXPECT_EQ(global.WavelengthCoefs[0], before);
    EXPECT_EQ(fileBytes(cfgPath()), cfg);
    EXPECT_FALSE(QFile::exists(certificatePath()));
    testsupport::SetWriteFault({});

    // The protected block names the certificate: a serial with a path in it names none.
    platform::SetFixedText(global.SecureBlocks[0].SerialNumber, "../KAL1");
    global.SerialText = "before";
    dialogs.answer("Do you want to SAVE", platform::mrOk);
    dialogs.answer("The serial number \"../KAL1\" cannot name a file: no calibration certificate was written.");
    form->Button1Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_NE(global.WavelengthCoefs[0], before) << "the calibration itself is stored";
    EXPECT_EQ(fileBytes(cfgPath()), cfgBytes(global.WavelengthCoefs[0]));
    EXPECT_EQ(global.SerialText, "before");
    EXPECT_EQ(QDir(global.ProgramDir).entryList({"*.rtf"}), QStringList{});
    EXPECT_FALSE(QFile::exists(global.ProgramDir + "../KAL1_m.rtf"));
}

// A refused literature file is told by its line and leaves the lines in use before, with the
// choice that shows them: the built-in lines (with the 2nd order box as it was), or those of the
// file read before.
TEST_F(Kalform, ARefusedLiteratureFileLeavesTheLinesInUse)
{
    startWith(kTruth, {195.0f, 0.45f, -1.0e-5f, 0, 0});
    // ASSERT_TRUE inside the lambda returns only from the lambda, not from the test.
    const auto writeLit = [this](const QString &name, const QByteArray &content) {
        QFile lit(dir.file(name));
        ASSERT_TRUE(lit.open(QIODevice::WriteOnly));
        lit.write(content);
    };
    // Two mercury lines the lamp shows.
    writeLit("two.lit", "546.08 0 1\r\n435.84 0 1\r\n");
    // Each refused content is paired with the line number and text the error message must name.
    const std::pair<const char *, QString> refused[] = {
        {"546.08 0 1\r\n435.84 0 1\r\n404.66 0 1-2\r\n", "line 3: \"404.66 0 1-2\""},
        {"546.08 0 1\r\nnan 0 1\r\n", "line 2: \"nan 0 1\""},
    };
    // Choice 0 uses the built-in lines with the 2nd-order box checked; choice 1 uses "two.lit",
    // giving exactly two standards.
    for (const int choice : {0, 1}) {
        for (const auto &[content, line] : refused) {
            SCOPED_TRACE(std::to_string(choice) + ": " + line.toStdString());
            form->rglitpeaks->setItemIndex(choice);
            if (choice == 1)
                dialogs.answerFiles("", {dir.file("two.lit")});
            form->rglitpeaksClick();
            form->chk2nd->setChecked(choice == 0);
            newCalibration("15");
            // The standards found with the lines in use are kept to compare after the refusal.
            QStringList standards;
            for (int row = 0; row < service::KalRowCount; ++row)
                standards << cell(ColStandard, row);
            if (choice == 0)
                ASSERT_GT(rowsWithStandard(), 2);
            else
                ASSERT_EQ(rowsWithStandard(), 2);

            writeLit("bad.lit", content);
            form->rglitpeaks->setItemIndex(1);
            dialogs.clear();
            dialogs.answerFiles("", {dir.file("bad.lit")});
            dialogs.answer(QStringLiteral("Invalid numeric input in \"%1\", ").arg(dir.file("bad.lit")) + line);
            // The click runs through platform::RunHandler, and the refusal message must be among
            // the prepared answers.
            platform::RunHandler([this] { form->rglitpeaksClick(); });
            EXPECT_EQ(dialogs.unanswered(), 0u);
            // The radio group, and the 2nd-order box's enabled and checked states, return to the
            // choice made before.
            EXPECT_EQ(form->rglitpeaks->itemIndex(), choice);
            EXPECT_EQ(form->chk2nd->isEnabled(), choice == 0);
            EXPECT_EQ(form->chk2nd->isChecked(), choice == 0);

            // A new search with the same count must match the same standards as before the refused
            // file.
            newCalibration("15");
            for (int row = 0; row < service::KalRowCount; ++row)
                EXPECT_EQ(cell(ColStandard, row), standards[row]) << row;
        }
    }
}

} // namespace kalform_test
