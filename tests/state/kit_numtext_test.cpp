/*
 * Checks kit's number text helpers against tables of expected strings: display formatting, the
 * run-time forms of FloatToStrF, FloatToStr and Format, the fixed-width settings form, lenient and
 * strict parsing, float lists and count texts. Cases that depend on the decimal or thousands
 * separator pin them with PinnedSeparator, which copies the global format settings before
 * overwriting them and writes the copy back when it goes out of scope. Each case therefore leaves
 * the settings as it found them. The ParseFloat cases set up a DrivenClock and ScriptedDialogs,
 * and the warning is checked through the dialog requests that ScriptedDialogs records.
 */
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit_numtext_test {

using namespace kit;

// Pins the decimal separator for one test and restores the settings afterwards.
class PinnedSeparator {
public:
    // Sets both separators, so a case that names only the decimal one still runs with ',' as the
    // thousands separator.
    explicit PinnedSeparator(QChar separator, QChar thousands = u',')
    {
        formatSettings().DecimalSeparator = separator;
        formatSettings().ThousandSeparator = thousands;
    }
    // Assigns the whole saved struct, so every field changed while the pin lived reverts, not just
    // the two separators.
    ~PinnedSeparator() { formatSettings() = m_saved; }

private:
    // Member initializers run before the constructor body, so this copy holds the settings as they
    // were before the pin changed them.
    FormatSettings m_saved = formatSettings();
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Zero prints as "0". Exactly 0.01 and anything from 100000 upward switch to four-digit exponent
// form, while 0.0100001 stays fixed. Fixed values keep five significant digits: 0.1 gives
// "0.10000", 10 gives "10.0000", -123.456 gives "-123.46". 1e-46 prints as plain "0".
TEST(KitNumText, FormatValueChoosesDecimalsAndExponentByMagnitude)
{
    struct Case {
        QChar separator;
        long double x;
        const char *text;
    };
    const Case cases[] = {
        {u'.', 0.0L, "0"},
        {u'.', 0.01, "1.000E-2"},
        {u'.', 0.0100001, "0.01000"},
        {u'.', 0.1, "0.10000"},
        {u'.', 10.0, "10.0000"},
        {u'.', 99999.0, "99999"},
        {u'.', 100000.0, "1.000E+5"},
        {u'.', -123.456, "-123.46"},
        {u'.', 123456.0, "1.235E+5"},
        {u'.', -0.005, "-5.000E-3"},
        {u'.', 1500.25, "1500.3"},  // exact halves round up, as the run-time does
        {u'.', 1e-46L, "0"},
        {u'.', 5e300, "5.000E+300"},
        {u',', 12.3456, "12,346"},
        {u',', 100000.0, "1,000E+5"},
    };
    for (const Case &c : cases) {
        PinnedSeparator pin(c.separator);
        EXPECT_EQ(FormatValue(c.x), QString::fromLatin1(c.text)) << static_cast<double>(c.x);
    }
}

// Exponent takes precision as significant digits and digits as the minimum exponent width, so
// -2.5e-12 with 3 and 3 gives "-2.50E-012". Rounding can carry: 9.99996 to four digits becomes
// "1.000E+1", and 99.96 fixed to one decimal becomes "100.0". A negative value that rounds to zero
// loses its sign. Fixed falls back to an exponent form, with no '+' and two exponent digits, when
// the integer digits exceed the precision.
TEST(KitNumText, FloatToStrFFollowsTheRunTimeForms)
{
    PinnedSeparator pin(u'.', u',');
    struct Case {
        double x;
        FloatFormat format;
        int precision;
        int digits;
        const char *text;
    };
    const Case cases[] = {
        {123456.0, FloatFormat::Exponent, 4, 1, "1.235E+5"},
        {0.01, FloatFormat::Exponent, 4, 1, "1.000E-2"},
        {-2.5e-12, FloatFormat::Exponent, 3, 3, "-2.50E-012"},
        {0.0, FloatFormat::Exponent, 4, 1, "0.000E+0"},
        {9.99996, FloatFormat::Exponent, 4, 0, "1.000E+1"},
        {12.34567, FloatFormat::Fixed, 7, 3, "12.346"},
        {99.96, FloatFormat::Fixed, 7, 1, "100.0"},
        {0.006, FloatFormat::Fixed, 7, 2, "0.01"},
        {-0.001, FloatFormat::Fixed, 7, 2, "0.00"},
        {5.0, FloatFormat::Fixed, 7, 0, "5"},
        {123456789.0, FloatFormat::Fixed, 7, 2, "1.234568E08"},  // more integer digits than precision
        {1234567.891, FloatFormat::Number, 15, 2, "1,234,567.89"},
        {-999.5, FloatFormat::Number, 15, 0, "-1,000"},
        {kNaN, FloatFormat::Fixed, 7, 2, "NAN"},
        {-kInf, FloatFormat::Exponent, 4, 1, "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.x, c.format, c.precision, c.digits), QString::fromLatin1(c.text))
            << c.x << " " << c.text;
}

// Up to 15 significant digits with no trailing zeros. 0.0001 stays fixed and 0.00001 becomes
// "1E-5". A 15-digit integer prints whole while 1e15 becomes "1E15". Exponents carry no '+' and no
// padding.
TEST(KitNumText, FloatToStrIsTheShortestGeneralForm)
{
    PinnedSeparator pin(u'.');
    const std::pair<double, const char *> cases[] = {
        {0.0, "0"},
        {1.5, "1.5"},
        {-2.5e-7, "-2.5E-7"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.0 / 3.0, "0.333333333333333"},
        {kInf, "INF"},
    };
    for (const auto &[x, text] : cases)
        EXPECT_EQ(FloatToStr(x), QString::fromLatin1(text)) << x;
    EXPECT_EQ(FixedText(2.0 / 3.0, 3), QStringLiteral("0.667"));
}

// Each result is 23 characters wide: a sign or blank, one digit, a '.', 14 decimals, 'E', a signed
// exponent padded to four digits. The pinned ',' shows that the settings form ignores the display
// separator. 999999.9999999999 carries into "1.00000000000000E+0006".
TEST(KitNumText, SettingsRealIsTheFixedWidthExponentForm)
{
    PinnedSeparator pin(u',');  // settings files always use '.'
    const std::pair<double, const char *> cases[] = {
        {200.0, " 2.00000000000000E+0002"},
        {-0.5, "-5.00000000000000E-0001"},
        {0.0, " 0.00000000000000E+0000"},
        {1e-300, " 1.00000000000000E-0300"},
        {-2.5e-305, "-2.50000000000000E-0305"},
        {12345.678, " 1.23456780000000E+0004"},
        {999999.9999999999, " 1.00000000000000E+0006"},
        {1.0 / 3.0, " 3.33333333333333E-0001"},
        // The ends of the double range: 15 digits rounded up would be 1.79769313486232e308,
        // beyond the largest double (1.7976931348623157e308), so the digits are cut there.
        {std::numeric_limits<double>::max(), " 1.79769313486231E+0308"},
        {-std::numeric_limits<double>::max(), "-1.79769313486231E+0308"},
        {1.797693134862315e308, " 1.79769313486231E+0308"},
        {1.7976931348623e308, " 1.79769313486230E+0308"},
        {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-0324"},
        {-std::numeric_limits<double>::min(), "-2.22507385850720E-0308"},
    };
    for (const auto &[x, text] : cases) {
        const QString s = SettingsReal(x);
        EXPECT_EQ(s, QString::fromLatin1(text)) << x;
        double back = 0;
        ASSERT_TRUE(TryReadNumber(s, back)) << text;
        // The tolerance is relative. For 0 it is 0, and for denorm_min, 4.94e-324 times 1e-14
        // underflows to 0, so both must read back exactly.
        EXPECT_NEAR(back, x, std::fabs(x) * 1e-14) << text;
    }
}

// NaN keeps the same 23-character width as finite values, and -Inf is blank-padded to that width.
// Both parse back to the same special value.
TEST(KitNumText, SettingsRealOfNaNAndInfinityReadsBack)
{
    const QString nan = SettingsReal(kNaN);
    const QString inf = SettingsReal(-kInf);
    EXPECT_EQ(nan.size(), 23);
    EXPECT_EQ(inf.trimmed(), QStringLiteral("-Inf"));
    double v = 0;
    ASSERT_TRUE(TryReadNumber(nan, v));
    EXPECT_TRUE(std::isnan(v));
    ASSERT_TRUE(TryReadNumber(inf, v));
    EXPECT_EQ(v, -kInf);
}

// Accepts either separator whatever is pinned, a leading '+', missing integer or fraction digits,
// and surrounding blanks or tabs. It rejects blanks only, trailing letters, an exponent without
// digits, two points, "1e999" (beyond double range), or a lone sign or point. The second loop
// checks that a rejected text leaves v at 42.
TEST(KitNumText, TryReadNumberAcceptsEitherSeparatorAndRejectsNonNumbers)
{
    PinnedSeparator pin(u',');
    const std::pair<const char *, double> good[] = {
        {" 2.00000000000000E+0002", 200.0}, {"1,5", 1.5}, {"1.5", 1.5}, {"-7", -7.0},
        {"+.25", 0.25}, {"3.", 3.0}, {"\t1e-3 ", 0.001},
    };
    for (const auto &[text, expected] : good) {
        double v = 0;
        EXPECT_TRUE(TryReadNumber(QString::fromLatin1(text), v)) << text;
        EXPECT_DOUBLE_EQ(v, expected) << text;
    }
    for (const char *text : {"", " ", "abc", "1.5x", "E5", "1e", "1.2.3", "1e999", "-", "."}) {
        double v = 42;
        EXPECT_FALSE(TryReadNumber(QString::fromLatin1(text), v)) << text;
        EXPECT_EQ(v, 42) << text;
    }
}

// The first separator that is not the pinned one is turned into it before parsing. The warning
// quotes the mapped text: "1,000.5" under '.' becomes "1.000.5" and fails on its two points. A
// failure leaves value at -1 and records exactly one timed warning request with no buttons. The
// tick count must have advanced by at least 2000 since the call began.
TEST(KitNumText, ParseFloatMapsTheFirstSeparatorAndWarnsForTwoSecondsOnFailure)
{
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    struct Case {
        QChar separator;
        const char *text;
        bool ok;
        double value;
        const char *warning;
    };
    const Case cases[] = {
        {u'.', "1,5", true, 1.5, nullptr},
        {u'.', " 2.5e1 ", true, 25.0, nullptr},
        {u'.', "1,000.5", false, 0, "1.000.5 is not a valid value."},
        {u'.', "abc", false, 0, "abc is not a valid value."},
        {u',', "2.5", true, 2.5, nullptr},
        {u',', "2,5", true, 2.5, nullptr},
        {u',', "1.5.5", false, 0, "1,5.5 is not a valid value."},
    };
    for (const Case &c : cases) {
        PinnedSeparator pin(c.separator);
        dialogs.clear();
        const uint32_t start = platform::GetTickCount();
        double value = -1;
        EXPECT_EQ(ParseFloat(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
            EXPECT_TRUE(dialogs.shown().isEmpty()) << c.text;
            continue;
        }
        EXPECT_EQ(value, -1) << c.text;
        ASSERT_EQ(dialogs.requests().size(), 1u) << c.text;
        const platform::DialogRequest &r = dialogs.requests().front();
        EXPECT_EQ(r.kind, platform::DialogKind::Timed);
        EXPECT_EQ(r.text, QString::fromLatin1(c.warning));
        EXPECT_EQ(r.type, platform::MsgDlgType::Warning);
        EXPECT_EQ(r.buttons, 0u);
        EXPECT_EQ(r.value, QStringLiteral("400,400"));
        EXPECT_GE(platform::GetTickCount() - start, 2000u) << "the warning stays for 2 s";
    }
}

// StrToFloat accepts only the pinned separator, so "1,5" under '.' throws EConvertError quoting
// the text. StrToInt takes the full int range, a leading blank, a '+', leading zeros and '$' hex
// ("$1F" gives 31). It rejects a trailing blank, a fraction, inner signs and either end of the
// range exceeded by one.
TEST(KitNumText, StrToFloatAndStrToIntRaiseTheRunTimeConversionErrors)
{
    PinnedSeparator pin(u'.');
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("-1.25E2")), -125.0);
    try {
        StrToFloat(QStringLiteral("1,5"));
        ADD_FAILURE() << "no conversion error";
    } catch (const platform::EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1,5' is not a valid floating point value"));
    }

    EXPECT_EQ(StrToInt(QStringLiteral(" -2147483648")), std::numeric_limits<int>::min());
    EXPECT_EQ(StrToInt(QStringLiteral("+2147483647")), std::numeric_limits<int>::max());
    EXPECT_EQ(StrToInt(QStringLiteral("007")), 7);
    EXPECT_EQ(StrToInt(QStringLiteral("$1F")), 31);
    for (const char *text : {"", "-", "1-2", "2147483648", "-2147483649", "1.0", "12 ", "x"}) {
        try {
            StrToInt(QString::fromLatin1(text));
            ADD_FAILURE() << "no conversion error for '" << text << "'";
        } catch (const platform::EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(text)));
        }
    }
}

// A zero base, a negative base (-8 to the 1/3 gives 0, not -2) and a base as small as 0.00001 all
// give 0. Other bases give the ordinary power, computed from single-precision arguments.
TEST(KitNumText, PowerOfIsZeroAtAndBelowTheThreshold)
{
    EXPECT_DOUBLE_EQ(PowerOf(10, -2), 0.01);
    EXPECT_DOUBLE_EQ(PowerOf(2, 10), 1024.0);
    EXPECT_DOUBLE_EQ(PowerOf(0.5f, 0.5f), std::sqrt(0.5));
    EXPECT_EQ(PowerOf(0, 5), 0.0);
    EXPECT_EQ(PowerOf(-8, 1.0f / 3.0f), 0.0);
    EXPECT_EQ(PowerOf(0.00001f, 1), 0.0);
    // Arguments are singles: 0.1 is taken as 0.1f.
    EXPECT_DOUBLE_EQ(PowerOf(0.1f, 1), static_cast<double>(0.1f));
}

// Numbers are taken from runs of digits, signs, points and exponents, and any other character
// separates them. Each case allows exactly count values. Slots the text could not fill are zeroed
// and error is set, as in "1 2" read for three values. Surplus text such as "8 9" for one value is
// ignored without error.
TEST(KitNumText, ParseFloatListReadsNumbersUntilTheTextRunsOut)
{
    struct Case {
        int count;
        const char *text;
        std::vector<float> values;
        bool error;
    };
    const Case cases[] = {
        {3, "12,5;-0.25 3e2", {12.5f, -0.25f, 300.0f}, false},
        {3, "1 2", {1.0f, 2.0f, 0.0f}, true},
        {2, "1.5E-1 +7", {0.15f, 7.0f}, false},
        {2, "", {0.0f, 0.0f}, true},
        {1, "no number here", {0.0f}, true},
        {2, "abc 12. -3,05", {12.0f, -3.05f}, false},
        {2, "x-0.5e+1y", {-5.0f, 0.0f}, true},
        {1, "7 8 9", {7.0f}, false},
        {0, "", {}, false},
        // An exponent beyond 16 bits holds no number (65537 would wrap to 1); the numbers before
        // it stay.
        {1, "1E+65537", {0.0f}, true},
        {3, "2 1E-65535 3", {2.0f, 0.0f, 0.0f}, true},
        {2, "4 1E32768", {4.0f, 0.0f}, true},
        {1, "1E-32768", {0.0f}, false},
        // Beyond a single's range: infinite, for the callers to refuse.
        {2, "1E50 -2.5e39", {INFINITY, -INFINITY}, false},
    };
    for (const Case &c : cases) {
        std::vector<float> values(c.values.size() + 1, -99.0f);  // one guard element
        // Starts as the opposite of the expected result, so the test sees ParseFloatList write
        // error in both directions.
        bool error = !c.error;
        ParseFloatList(c.count, QString::fromLatin1(c.text), values.data(), error);
        EXPECT_EQ(error, c.error) << c.text;
        for (std::size_t k = 0; k < c.values.size(); ++k)
            EXPECT_FLOAT_EQ(values[k], c.values[k]) << c.text << " value " << k;
        EXPECT_EQ(values.back(), -99.0f) << c.text;
    }
}

// Malformed runs throw EConvertError instead of setting error. Examples are a sign inside or
// alone, integer or fraction digits beyond 32 bits, and an exponent letter with no digits.
TEST(KitNumText, ParseFloatListRaisesConversionErrorsForMalformedRuns)
{
    const char *texts[] = {
        "1-2",           // signs inside a run
        "3 - 4",         // a lone sign
        "99999999999",   // beyond 32 bits
        "1.99999999999", // fraction beyond 32 bits
        "5E",            // exponent without digits at the end
        "5e x",          // exponent without digits
    };
    for (const char *text : texts) {
        float values[2] = {};
        bool error = false;
        EXPECT_THROW(ParseFloatList(2, QString::fromLatin1(text), values, error), platform::EConvertError)
            << text;
    }
}

// %d precision zero-pads after the sign ("-0007"). %u shows -1 as 4294967295, and %x is upper
// case. %s precision cuts the string. %f defaults to two decimals and rounds halves away from zero
// (2.5 gives "3", -1.25 gives "-1.3"). %e precision counts significant digits, with a three-digit
// exponent and 15 digits by default. "%1:s" picks an argument index and a later plain %s continues
// after it. '*' takes the width or precision from the next argument.
TEST(KitNumText, FormatFollowsTheRunTimeSpecifiers)
{
    struct Case {
        QChar separator;
        const char *format;
        std::initializer_list<FormatArg> args;
        const char *text;
    };
    const Case cases[] = {
        {u'.', "%d|%5d|%-5d|", {42, -42, 42}, "42|  -42|42   |"},
        {u'.', "%.4d %3.2d", {-7, 5}, "-0007  05"},
        {u'.', "%u %x %.4X", {-1, 255, 255}, "4294967295 FF 00FF"},
        {u'.', "%s  %-16s  %s  %s", {"SER01", "Sony-ILX554", "001.020", "005.000"},
         "SER01  Sony-ILX554       001.020  005.000"},
        {u'.', "[%8s][%-4s][%.2s]", {"abc", "abcdef", "abcdef"}, "[     abc][abcdef][ab]"},
        {u'.', "%f %8.3f %.0f %.1f", {2.0, 3.14159, 2.5, -1.25}, "2.00    3.142 3 -1.3"},
        {u',', "%.3f|%7.2f", {1.5, -12.345}, "1,500| -12,35"},
        {u'.', "%e", {1234.5}, "1.23450000000000E+003"},
        {u'.', "%.3e|%12.4e", {-0.000123456, 5.0}, "-1.23E-004|  5.000E+000"},
        {u',', "%.3e", {1234.5}, "1,23E+003"},
        {u'.', "%g %g %.3g %g", {1234.5, 0.5, 2.0 / 3.0, 0.00001}, "1234.5 0.5 0.667 1E-005"},
        {u'.', "%n %.0n", {1234567.891, 999.5}, "1,234,567.89 1,000"},
        {u'.', "100%% %d%%", {5}, "100% 5%"},
        {u'.', "%1:s %0:s %s", {"a", "b"}, "b a b"},
        {u'.', "%*.*f|%-*d|", {7, 2, 3.14159, 3, 1}, "   3.14|1  |"},
        {u'.', "no specifiers", {}, "no specifiers"},
    };
    for (const Case &c : cases) {
        PinnedSeparator pin(c.separator);
        EXPECT_EQ(Format(QString::fromLatin1(c.format), c.args), QString::fromLatin1(c.text)) << c.format;
    }

    // A type mismatch, an unknown letter, a specifier without a letter and too few arguments each
    // throw EConvertError whose message quotes the whole format string.
    struct Failure {
        const char *format;
        std::initializer_list<FormatArg> args;
        const char *message;
    };
    const Failure failures[] = {
        {"%d", {"x"}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {3}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {2.5}, "Format '%s' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
        {"%s %s", {"a"}, "No argument for format '%s %s'"},
    };
    for (const Failure &f : failures) {
        try {
            Format(QString::fromLatin1(f.format), f.args);
            ADD_FAILURE() << f.format << " gave no error";
        } catch (const platform::EConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(f.message));
        }
    }
}

// The same QString is reused across cases, so the last, shorter case shows that SetCountText
// replaces the whole earlier text rather than overwriting its start. INT64_MIN prints its full
// value.
TEST(KitNumText, CountTextsAreWrittenIntoTheirBuffer)
{
    QString text;
    const struct {
        const char16_t *prefix;
        int64_t n;
        const char *expected;
    } cases[] = {
        {u"", 0, "0"},
        {u"", 1234567890123, "1234567890123"},
        {u"NrACScan: ", 7, "NrACScan: 7"},
        {u"", -12, "-12"},
        {u"", INT64_MIN, "-9223372036854775808"},
        {u"", 5, "5"},  // shorter than the text before
    };
    for (const auto &c : cases) {
        kit::SetCountText(text, c.prefix, c.n);
        EXPECT_EQ(text, QString::fromLatin1(c.expected));
    }
}

} // namespace kit_numtext_test
