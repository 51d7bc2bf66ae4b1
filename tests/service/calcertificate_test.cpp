/*
 * Checks the calibration certificate helpers. CertificateBytes renders an RTF document from the
 * certificate data, the stored coefficient table and the grid rows. NextCertificateRow picks which
 * row is printed next. CalibrationCorrelation scores a fit, and CertificateFileName builds the
 * output path. The certificate test fixes every byte of the output, so any change to spacing,
 * escaping or number format must be matched here.
 */
#include "service/calcertificate.h"

#include <gtest/gtest.h>

namespace calcertificate_test {

using namespace service;

// Puts CRLF after each text, the last one included, because the certificate is compared with that
// line ending.
QByteArray lines(std::initializer_list<const char *> texts)
{
    QByteArray out;
    for (const char *t : texts)
        out += QByteArray(t) + "\r\n";
    return out;
}

TEST(CalibrationCertificate, IsWrittenByteForByteWithItsPointsInPixelOrder)
{
    CertificateData d;
    // d.coefs give the printed coefficients. The Present column comes from stored[1], the table of
    // d.channel: pixel 400 gives 200 + 0.25 * 400 = 300.00 and pixel 1500 gives 575.00, so 200.4
    // plays no part there.
    d.coefs = {200.4L, 0.25L, -1.5e-5L, 0, 0};
    // Bandwidth prints whole nanometres: 1000.7 appears as 1001.
    d.rangeEnd = 1000.7;
    // The deviation prints with five decimals (0.01235) and the correlation with nine.
    d.deviation = 0.0123456L;
    d.correlation = 0.999876543L;
    d.channel = 1;
    d.serial = "AB12";
    // The name is escaped for RTF: each brace gets a backslash and the UTF-8 e-acute becomes \'e9.
    d.channelName = QString::fromUtf8("Bench {A} \xc3\xa9");
    // The date prints day first, as 07/03/2026.
    d.date = QDate(2026, 3, 7);
    core::WavelengthCoefTable stored{};
    stored[1] = {200, 0.25, 0, 0, 0};
    // Rows in grid order; rows 1 and 4 share a pixel (the later first), row 2's standard is not
    // a number (left out), row 3 is no point.
    std::array<bool, 60> used{true, true, true, false, true};
    // Output sorts by pixel, and a tie takes the later row first. Row 4 comes first (400, 299.90,
    // delta 300.00 - 299.90 = 0.10), then row 1 (400, 300.00, 0.00), then row 0 (1500, -0.10). Row
    // 2 is taken but prints no line.
    std::array<float, 60> pixels{1500, 400, 800, 900, 400};
    std::array<QString, 60> standards{" 575.10", " 300.00", "abc", " 400.00", " 299.90"};

    const QByteArray expected = lines({
        R"({\rtf1\ansi \deff0\deflang1033)",
        R"({\fonttbl)",
        R"({\f0\fmodern\fcharset0\fprq2 Courier New;})",
        R"({\f1\ftech\fcharset2\fprq2 Symbol;})",
        R"({\f2\froman\fcharset0\fprq2 Times New Roman;})",
        R"({\f3\fswiss\fcharset0\fprq2 Arial;}})",
        R"(\paperw11907 \paperh16839)",
        R"(\margl850 \margr850 \margt850 \margb850)",
        R"(\f0 \fs20 )",
        R"(\par \par \par \par \par)",
        R"(\b        Kelmora Calibration Certificate\b0)",
        R"(       \par \par        Model             :)",
        R"(       \par        Description       :)",
        R"(       \par        Grating           :)",
        R"(       \par        Bandwidth         : from 200 nm to 1001 nm)",
        R"(       \par        Options Installed :)",
        R"(       \par        Serial Number     : AB12 Bench \{A\} \'e9)",
        // Lambda and delta lambda for readers of Unicode, the Symbol font's "l" and "Dl" for others.
        R"(       \par \par \par        \b Pixel #   Present {\f1\u955 l}    Standard {\f1\u955 l}      {\f1\u916 D\u955 l}\b0)",
        R"(       \par        __________________________________________________)",
        R"(       \par )",
        R"(       \par         400.0      300.00      299.90        0.10)",
        R"(       \par         400.0      300.00      300.00        0.00)",
        R"(       \par        1500.0      575.00      575.10       -0.10)",
        R"(       \par \par \par        \b Calibration Coefficients\b0)",
        R"(       \par        __________________________________________________)",
        R"(       \par )",
        R"(       \par        Intercept               :  2.004000000E+002)",
        R"(       \par        First Coefficient       :  2.500000000E-001)",
        R"(       \par        Second Coefficient      : -1.500000000E-005)",
        R"(       \par        Third Coefficient       :  0.000000000E+000)",
        R"(       \par        Fourth Coefficient      :  0.000000000E+000)",
        R"(       \par        Standard Deviation      :  0.01235)",
        R"(       \par        Correlation Coefficient :  0.999876543)",
        R"(\par \par \par \par \par \par \par)",
        R"(\par                       07/03/2026)",
        R"(    __________________________)",
        R"(\par                         (date)             (signature))",
        R"(})",
    });
    // The same points in another grid order give the same document.
    std::array<bool, 60> usedSorted{true, true, true, true};
    std::array<float, 60> pixelsSorted{400, 400, 800, 1500};
    std::array<QString, 60> standardsSorted{" 300.00", " 299.90", "abc", " 575.10"};
    EXPECT_EQ(CertificateBytes(d, stored, used, pixels, standards), expected);
    // Row 2 is cleared although its standard is no number, so a second call with this same array
    // would find no rows.
    EXPECT_EQ(used, (std::array<bool, 60>{false, false, false, false, false})) << "every row taken is cleared";
    // Here the tie at 400 puts row 1 (299.90) before row 0 (300.00), which is the same order as
    // expected.
    EXPECT_EQ(CertificateBytes(d, stored, usedSorted, pixelsSorted, standardsSorted), expected);
}

TEST(CalibrationCertificate, TheCorrelationIsOneForAPerfectFitAndZeroForOnePoint)
{
    core::WavelengthCoefTable table{};
    table[3] = {900, -0.25, 0, 0, 0};
    std::array<long double, 60> x{100, 400, 1000}, y{875, 800, 650};
    // a is y and b is the table's wavelengths at x (900 - 0.25x = 875, 800, 650). Equal series
    // give 1 even though wavelength falls as pixel rises.
    EXPECT_NEAR(double(CalibrationCorrelation(3, 3, table, x, y)), 1.0, 1e-15) << "falling wavelengths too";
    y[1] = 801;  // a = (875, 801, 650) against b = (875, 800, 650)
    // Pearson's coefficient from the sums of the two series.
    const long double sa = 875 + 801 + 650, sb = 875 + 800 + 650;
    const long double saa = 875.0L * 875 + 801.0L * 801 + 650.0L * 650, sbb = 875.0L * 875 + 800.0L * 800 + 650.0L * 650;
    const long double sab = 875.0L * 875 + 801.0L * 800 + 650.0L * 650;
    const long double expected = (3 * sab - sa * sb) / std::sqrt((3 * saa - sa * sa) * (3 * sbb - sb * sb));
    EXPECT_NEAR(double(CalibrationCorrelation(3, 3, table, x, y)), double(expected), 1e-15);
    EXPECT_LT(expected, 1);
    // With fewer than two points the result is 0, the case where the formula's denominator would
    // be zero.
    EXPECT_EQ(CalibrationCorrelation(3, 1, table, x, y), 0) << "a single point";
    EXPECT_EQ(CalibrationCorrelation(3, 0, table, x, y), 0);
}

TEST(CalibrationCertificate, NamesComeFromTheSerialUpToItsEndOrAreRefused)
{
    // The name is folder + serial + "_" + suffix + ".rtf". An empty serial still yields "_m".
    EXPECT_EQ(CertificateFileName("/set/", "AB12", "s1"), "/set/AB12_s1.rtf");
    EXPECT_EQ(CertificateFileName("/set/", "", "m"), "/set/_m.rtf") << "simulation: no serial";
    EXPECT_EQ(CertificateFileName("/set/", "123456789", "m"), "/set/123456789_m.rtf");
    // A serial holding "..", a slash or a newline gives an empty name instead of a path.
    for (const char *unsafe : {"../x", "a/b", "a\nb"})
        EXPECT_EQ(CertificateFileName("/set/", unsafe, "m"), "") << unsafe;
}

TEST(CalibrationCertificate, NextRowIsTheSmallestPixelAndTheLaterRowOnATie)
{
    // Row 0 has the smallest pixel but is not in use, so it is skipped. Rows 2 and 3 tie at 300,
    // and row 3, the later one, wins.
    std::array<bool, 60> used{false, true, true, true, true};
    const std::array<float, 60> pixels{10, 700, 300, 300, 200000};
    int row = -1;
    ASSERT_TRUE(NextCertificateRow(used, pixels, row));
    EXPECT_EQ(row, 3);
    used[3] = false;
    ASSERT_TRUE(NextCertificateRow(used, pixels, row));
    EXPECT_EQ(row, 2);
    used[2] = used[1] = false;
    row = 42;
    // Only row 4 is left, and its pixel 200000 is over the limit, so the call fails and leaves row
    // at 42.
    EXPECT_FALSE(NextCertificateRow(used, pixels, row)) << "a pixel above 100000 is never taken";
    EXPECT_EQ(row, 42);
}

} // namespace calcertificate_test
