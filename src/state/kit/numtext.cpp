/*
 * Converts between numbers and text in the run-time's forms. Every real-to-text path first goes
 * through toDecimal, which turns a value into at most 18 rounded significant digits and a decimal
 * exponent. Most paths then pass those digits to formatGeneral, formatExponent or formatFixed,
 * which lay them out in a ShortText with the separators from formatSettings(); SettingsReal lays
 * out its own fixed-width form. Text-to-real paths share parseNumber, which checks the grammar and
 * hands an ASCII copy to strtod_l in the C locale, so the process locale never changes the result.
 * StrToInt and ParseFloatList read integers by hand, and Format interprets specifiers over typed
 * arguments, reusing the same real layouts.
 */
#include "state/kit/numtext.h"
#include "state/kit/shorttext.h"

#include "platform/ioerror.h"
#include "state/kit/formatsettings.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace kit {

namespace {

// At most 18 significant digits, in storage of their own.
class DigitString {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    char back() const { return m_chars[m_size - 1]; }
    char &operator[](std::size_t i) { return m_chars[i]; }
    char operator[](std::size_t i) const { return m_chars[i]; }
    const char *begin() const { return m_chars.data(); }
    const char *end() const { return m_chars.data() + m_size; }
    // Characters beyond the 24-character store are dropped; toDecimal pushes at most 18.
    void push_back(char c)
    {
        if (m_size < m_chars.size())
            m_chars[m_size++] = c;
    }
    // Precondition: not empty.
    void pop_back() { --m_size; }
    // Only shortens: an n above the current size leaves it unchanged.
    void resize(std::size_t n) { m_size = std::min(n, m_size); }
    void clear() { m_size = 0; }

private:
    std::array<char, 24> m_chars{};
    std::size_t m_size = 0;
};

// The decimal digits of a value as the run-time keeps them: value = 0.digits x 10^exponent,
// digits without trailing zeros (empty for zero).
struct Decimal {
    // For NaN only kind is set; for Infinite also negative. Digits and exponent then stay empty
    // and 0.
    enum Kind { Finite, NaN, Infinite } kind = Finite;
    bool negative = false;
    DigitString digits;
    int exponent = 0;
};

// Large enough that min(precision, exponent + decimals) is always the precision, so only
// significant digits bound the rounding.
constexpr int kAllDecimals = 9999;

// Rounds like the run-time: first to 18 significant digits, then half up on those digits to at
// most `precision` digits and at most `decimals` digits after the decimal point; with cut the
// digits beyond are dropped instead.
Decimal toDecimal(long double x, int precision, int decimals, bool cut = false)
{
    Decimal d;
    if (std::isnan(x)) {
        d.kind = Decimal::NaN;
        return d;
    }
    d.negative = std::signbit(x);
    if (std::isinf(x)) {
        d.kind = Decimal::Infinite;
        return d;
    }
    const long double a = std::fabs(x);
    if (a == 0)
        return d;

    char buf[64];
    // With one digit before the point and 17 after, this prints 18 significant digits, already
    // rounded by the C library.
    std::snprintf(buf, sizeof buf, "%.17Le", a);  // d.ddddddddddddddddde±x
    DigitString digits;
    const char *p = buf;
    // Only digit characters are kept, so the decimal point, whatever character the C locale
    // prints, drops out; p stops at the 'e'.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    // Converts d.ddd x 10^x into 0.dddd x 10^(x+1): 123.456 prints "e+02", so the exponent is 3.
    int exponent = std::atoi(p + 1) + 1;

    // Digits kept. For 123.456 with precision 15 and 2 decimals: min(15, 3 + 2) = 5, so
    // "123456..." is cut to "12345", then rounded to "12346", which is 123.46.
    const long long limit = std::min<long long>(precision, static_cast<long long>(exponent) + decimals);
    // A negative limit means the value lies below a tenth of the last decimal place kept, so it
    // becomes zero. For 0.0004 with 2 decimals: exponent -3, limit -1, result 0.
    if (limit < 0) {
        digits.clear();
    } else if (limit < static_cast<long long>(digits.size())) {
        const auto n = static_cast<std::size_t>(limit);
        // Half up on the first dropped digit alone; digits past it are not looked at.
        const bool up = !cut && digits[n] >= '5';
        digits.resize(n);
        if (up) {
            std::size_t i = n;
            // Carry: "995" kept to 2 digits turns its nines to zeros. With i reaching 0, the
            // result is "1" with the exponent raised: 9.95 rounds to 10.
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                // All nines (or no digit kept): the value rounds up to the next power of ten.
                digits.clear();
                digits.push_back('1');
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // Restores the no-trailing-zeros invariant, also for zeros left by a carry. A value that
    // rounds to nothing ends with empty digits and exponent 0, but keeps its negative flag.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty()) {
        d.exponent = 0;
        return d;
    }
    d.digits = digits;
    d.exponent = exponent;
    return d;
}

// NaN prints without a sign.
void specialText(const Decimal &d, ShortText &s)
{
    if (d.kind == Decimal::NaN)
        s.append("NAN");
    else
        s.append(d.negative ? "-INF" : "INF");
}

void appendSign(const Decimal &d, ShortText &s)
{
    // Negative zero, or a negative value rounded to zero, prints without '-'.
    if (d.negative && !d.digits.empty())
        s.append(u'-');
}

void appendExponent(int e, int minDigits, bool alwaysSign, ShortText &s)
{
    s.append(u'E');
    if (e < 0)
        s.append(u'-');
    else if (alwaysSign)
        s.append(u'+');
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", std::abs(e));
    // Zeros pad between the sign and the digits: e = 5, minDigits 4 and alwaysSign give "E+0005".
    for (int i = n; i < minDigits; ++i)
        s.append(u'0');
    s.append(digits);
}

QChar digitAt(const Decimal &d, long long i)
{
    // Positions before or past the kept digits read as '0', so layouts can print zeros beyond the
    // significant digits.
    return i >= 0 && i < static_cast<long long>(d.digits.size()) ? QChar(d.digits[i]) : QChar(u'0');
}

void appendDigits(const Decimal &d, std::size_t from, ShortText &s)
{
    for (std::size_t i = from; i < d.digits.size(); ++i)
        s.append(QChar(d.digits[i]));
}

void formatGeneral(const Decimal &d, int precision, int expDigits, QChar sep, ShortText &s)
{
    appendSign(d, s);
    const int e = d.exponent;
    const auto n = static_cast<int>(d.digits.size());
    // Exponent form when the integer part needs more than precision digits or the value is below
    // 0.0001. 0.0001 (exponent -3) prints "0.0001", while 0.00001 (exponent -4) prints "1E-5".
    if (e > precision || e < -3) {
        s.append(digitAt(d, 0));
        if (n > 1) {
            s.append(sep);
            appendDigits(d, 1, s);
        }
        appendExponent(e - 1, expDigits, false, s);
        return;
    }
    // Zeros after the separator number -e: digits "5" with exponent -1 give "0.05". Zero prints as
    // "0".
    if (e <= 0) {
        s.append(u'0');
        if (n > 0) {
            s.append(sep);
            for (int i = 0; i < -e; ++i)
                s.append(u'0');
            appendDigits(d, 0, s);
        }
        return;
    }
    // digitAt pads the integer part: digits "12" with exponent 4 give "1200".
    for (int i = 0; i < e; ++i)
        s.append(digitAt(d, i));
    if (n > e) {
        s.append(sep);
        appendDigits(d, static_cast<std::size_t>(e), s);
    }
}

void formatExponent(const Decimal &d, int precision, int expDigits, QChar sep, ShortText &s)
{
    appendSign(d, s);
    s.append(digitAt(d, 0));
    s.append(sep);
    // Always precision digits, padded with zeros; zero prints "0.000E+0" at precision 4.
    for (int i = 1; i < precision; ++i)
        s.append(digitAt(d, i));
    appendExponent(d.digits.empty() ? 0 : d.exponent - 1, expDigits, true, s);
}

void formatFixed(const Decimal &d, int decimals, bool thousands, ShortText &s)
{
    const FormatSettings &fs = formatSettings();
    appendSign(d, s);
    // Fraction digits start at index exponent, read through digitAt: 0.05 (digits "5", exponent
    // -1) with 3 decimals gives "0.050".
    if (d.exponent > 0) {
        for (int i = 0; i < d.exponent; ++i) {
            // A separator goes before each digit that leaves a multiple of three after it:
            // exponent 7 gives "1,234,567".
            if (thousands && i > 0 && (d.exponent - i) % 3 == 0)
                s.append(fs.ThousandSeparator);
            s.append(digitAt(d, i));
        }
    } else {
        s.append(u'0');
    }
    if (decimals > 0) {
        s.append(fs.DecimalSeparator);
        for (int i = 0; i < decimals; ++i)
            s.append(digitAt(d, static_cast<long long>(d.exponent) + i));
    }
}

ShortText floatToStrF(long double x, FloatFormat format, int precision, int digits)
{
    ShortText s;
    // digits means the least exponent digits for Exponent and General, and the decimals for Fixed
    // and Number.
    precision = std::clamp(precision, 2, 18);
    const int expDigits = std::clamp(digits, 0, 4);
    const QChar sep = formatSettings().DecimalSeparator;
    if (format == FloatFormat::Exponent) {
        const Decimal d = toDecimal(x, precision, kAllDecimals);
        if (d.kind != Decimal::Finite)
            specialText(d, s);
        else
            formatExponent(d, precision, expDigits, sep, s);
        return s;
    }
    // General rounds only to precision; Fixed and Number also to the decimals.
    const int decimals = format == FloatFormat::General ? kAllDecimals : std::clamp(digits, 0, 18);
    const Decimal d = toDecimal(x, precision, decimals);
    if (d.kind != Decimal::Finite)
        specialText(d, s);
    // Values with more integer digits than the precision take the general form.
    else if (format == FloatFormat::General || d.exponent > precision)
        formatGeneral(d, precision, expDigits, sep, s);
    else
        formatFixed(d, decimals, format == FloatFormat::Number, s);
    return s;
}

// The number grammar of the run-time's text-to-float conversion: blanks, sign, digits with at
// most one decimal separator (at least one digit), an optional exponent with digits, blanks.
bool parseNumber(const QString &text, QChar sepA, QChar sepB, double &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    // Only U+0020 counts as a blank.
    while (i < n && text[i] == u' ')
        ++i;
    std::string ascii;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ascii.push_back(static_cast<char>(text[i++].unicode()));
    int mantissaDigits = 0;
    // Integer and fraction digits count together, so "5." and ".5" pass but "." alone does not.
    for (; isDigit(i); ++i, ++mantissaDigits)
        ascii.push_back(static_cast<char>(text[i].unicode()));
    if (i < n && (text[i] == sepA || text[i] == sepB)) {
        ascii.push_back('.');
        for (++i; isDigit(i); ++i, ++mantissaDigits)
            ascii.push_back(static_cast<char>(text[i].unicode()));
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ascii.push_back(static_cast<char>(text[i++].unicode()));
        // An 'e' needs at least one digit after its optional sign: "1e" and "1e+" are refused.
        if (!isDigit(i))
            return false;
        for (; isDigit(i); ++i)
            ascii.push_back(static_cast<char>(text[i].unicode()));
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;

    // Built once and reused for every call.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const double v = strtod_l(ascii.c_str(), nullptr, cLocale);
    // Too large for a double: refused rather than turned into an infinity.
    if (std::isinf(v))
        return false;
    value = v;
    return true;
}

} // namespace

QString FloatToStrF(double x, FloatFormat format, int precision, int digits)
{
    return floatToStrF(x, format, precision, digits).toString();
}

QString FloatToStr(double x)
{
    // expDigits 0: the exponent gets no leading zeros.
    return floatToStrF(x, FloatFormat::General, 15, 0).toString();
}

QString FixedText(double x, int decimals)
{
    return FixedShortText(x, decimals).toString();
}

ShortText GeneralShortText(double x, int precision)
{
    return floatToStrF(x, FloatFormat::General, precision, 0);
}

ShortText FixedShortText(double x, int decimals)
{
    // A value with more than 7 integer digits takes the general form: 12345678 with 2 decimals
    // rounds to "1234568", exponent 8 > 7, giving "1.234568E07". The exponent is padded to 2
    // digits because digits is also the least exponent width.
    return floatToStrF(x, FloatFormat::Fixed, 7, decimals);
}

QString SettingsReal(double x)
{
    constexpr int kWidth = 23;
    const auto text = [x](bool cut) {
        // 15 significant digits: one before the point and 14 after.
        const Decimal d = toDecimal(x, 15, kAllDecimals, cut);
        if (d.kind == Decimal::NaN)
            return QStringLiteral("Nan").rightJustified(kWidth);
        if (d.kind == Decimal::Infinite)
            return (d.negative ? QStringLiteral("-Inf") : QStringLiteral("+Inf")).rightJustified(kWidth);
        ShortText s;
        // The sign column is a blank for positive values and for zero, so every finite text is 23
        // characters long.
        s.append(d.negative && !d.digits.empty() ? u'-' : u' ');
        s.append(digitAt(d, 0));
        s.append(u'.');
        for (int i = 1; i < 15; ++i)
            s.append(digitAt(d, i));
        // Zero gives "E+0000".
        appendExponent(d.digits.empty() ? 0 : d.exponent - 1, 4, true, s);
        return s.toString();
    };
    // At the top of the range 15 digits rounded up lie beyond the largest double, which the
    // reader refuses: there the digits are cut instead, so that every finite value reads back.
    const QString rounded = text(false);
    double back = 0;
    // Only finite values are re-read: the NaN and infinity texts lie outside parseNumber's
    // grammar.
    if (std::isfinite(x) && !parseNumber(rounded, u'.', u'.', back))
        return text(true);
    return rounded;
}

double AsWritten(double x)
{
    // Starts as x, so a text that does not read back leaves x unchanged.
    double back = x;
    TryReadNumber(SettingsReal(x), back);
    return back;
}

bool FitsSingle(double x)
{
    // Halfway between the largest float and the next power of two rounds to infinity.
    constexpr double kBeyondSingle = 0x1p128 - 0x1p103;
    // NaN compares false and the infinities are too large, so neither fits.
    return std::fabs(x) < kBeyondSingle;
}

float ToSingle(double x)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    // NaN and the infinities go straight to the cast, which keeps them.
    return static_cast<float>(std::isfinite(x) ? std::clamp(x, -kLargest, kLargest) : x);
}

QString FormatValue(long double x)
{
    return ValueText(x).toString();
}

ShortText ValueText(long double x)
{
    // The thresholds are compared in double precision, the precision of every value shown.
    const double a = std::fabs(static_cast<double>(x));
    // Below the threshold the text is "0", with no sign or decimals.
    if (a < 1.5e-45) {
        ShortText zero;
        zero.append(u'0');
        return zero;
    }
    // The later tests overwrite the earlier ones, so d ends at the largest threshold passed: 50
    // gives 3, printed "50.000", and 0.05 gives 5, printed "0.05000".
    int d = 5;
    if (a > 0.1)
        d = 4;
    if (a > 10)
        d = 3;
    if (a > 100)
        d = 2;
    if (a > 1000)
        d = 1;
    if (a > 10000)
        d = 0;
    if (a <= 0.01 || a >= 100000)
        return floatToStrF(x, FloatFormat::Exponent, 4, 1);
    return floatToStrF(x, FloatFormat::Fixed, 7, d);
}

QString Format(const QString &format, std::initializer_list<FormatArg> args)
{
    const std::vector<FormatArg> list(args);
    // Index of the argument take returns next. Each take moves it on, and an index specifier
    // resets it.
    std::size_t next = 0;
    auto invalid = [&]() -> platform::EConvertError {
        return platform::EConvertError(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
    };
    auto take = [&]() -> const FormatArg & {
        if (next >= list.size())
            throw platform::EConvertError(QStringLiteral("No argument for format '%1'").arg(format));
        return list[next++];
    };
    auto integer = [&](const FormatArg &arg) {
        if (const auto *v = std::get_if<long long>(&arg.value()))
            return *v;
        throw invalid();
    };
    auto real = [&](const FormatArg &arg) {
        if (const auto *v = std::get_if<double>(&arg.value()))
            return *v;
        throw invalid();
    };

    QString out;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto digitAt = [&](qsizetype k) { return k < n && format[k] >= u'0' && format[k] <= u'9'; };
    // A number of the specifier, or "*" for the next argument; -1 when absent.
    auto count = [&]() -> long long {
        if (i < n && format[i] == u'*') {
            ++i;
            // A negative width or precision from an argument counts as 0.
            return std::max(0LL, integer(take()));
        }
        if (!digitAt(i))
            return -1;
        long long v = 0;
        for (; digitAt(i); ++i)
            v = std::min(v * 10 + (format[i].unicode() - u'0'), 1000000LL);
        return v;
    };

    while (i < n) {
        const QChar c = format[i++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // An index is a number followed by ':'.
        qsizetype k = i;
        while (digitAt(k))
            ++k;
        if (k > i && k < n && format[k] == u':') {
            // Later specifiers continue from here: "%1:s %s" with "a", "b", "c" gives "b c". An
            // index past the list throws at take.
            next = static_cast<std::size_t>(format.mid(i, k - i).toLongLong());
            i = k + 1;
        }
        const bool left = i < n && format[i] == u'-';
        if (left)
            ++i;
        const long long width = count();
        long long precision = -1;
        if (i < n && format[i] == u'.') {
            ++i;
            // A '.' with no number gives precision 0.
            precision = std::max(0LL, count());
        }
        if (i >= n)
            throw invalid();
        // Types are case-insensitive: "%D" works like "%d".
        const char16_t type = format[i++].toLower().unicode();

        QString text;
        switch (type) {
        case u'd':
        case u'u':
        case u'x': {
            long long v = integer(take());
            bool negative = false;
            QString digits;
            if (type == u'd') {
                negative = v < 0;
                // Negating in unsigned keeps the magnitude of the smallest long long.
                digits = QString::number(negative ? -static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
            } else {
                // Negative values as the unsigned 32-bit (or, beyond, 64-bit) pattern.
                const unsigned long long u = v < 0 && v >= INT32_MIN ? static_cast<uint32_t>(v) : static_cast<unsigned long long>(v);
                digits = type == u'u' ? QString::number(u) : QString::number(u, 16).toUpper();
            }
            // Zero padding goes between the sign and the digits: "%.4d" of -5 gives "-0005".
            if (precision > digits.size())
                digits.prepend(QString(precision - digits.size(), u'0'));
            text = negative ? QStringLiteral("-") + digits : digits;
            break;
        }
        case u'e':
            // Precision is capped at 18 here and raised to at least 2 in floatToStrF. "%e" of 1
            // gives "1.00000000000000E+000".
            text = floatToStrF(real(take()), FloatFormat::Exponent, precision < 0 ? 15 : static_cast<int>(std::min(precision, 18LL)), 3).toString();
            break;
        case u'g':
            text = floatToStrF(real(take()), FloatFormat::General, precision < 0 ? 15 : static_cast<int>(std::min(precision, 18LL)), 3).toString();
            break;
        case u'f':
        case u'n':
            // With precision 18, the general form takes over only above 18 integer digits. "%8.3f"
            // of 3.14159 gives "   3.142".
            text = floatToStrF(real(take()), type == u'f' ? FloatFormat::Fixed : FloatFormat::Number, 18,
                               precision < 0 ? 2 : static_cast<int>(std::min(precision, 18LL)))
                       .toString();
            break;
        case u's': {
            const FormatArg &arg = take();
            const auto *v = std::get_if<QString>(&arg.value());
            if (!v)
                throw invalid();
            // For a text, precision cuts it to that many characters.
            text = precision >= 0 ? v->left(precision) : *v;
            break;
        }
        default:
            throw invalid();
        }
        // Width only pads; a longer text is never cut.
        if (width > text.size())
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

double StrToFloat(const QString &text)
{
    const QChar sep = formatSettings().DecimalSeparator;
    double value = 0;
    // Both separators are the system one, so '.' is refused when the system separator is ','.
    if (!parseNumber(text, sep, sep, value))
        throw platform::EConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool TryReadNumber(const QString &text, double &value)
{
    // trimmed() removes every kind of whitespace, while parseNumber itself skips only blanks.
    const QString t = text.trimmed();
    // The forms the settings writer gives NaN and the infinities, so that such a file reads back.
    if (t.compare(u"nan", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (t.compare(u"inf", Qt::CaseInsensitive) == 0 || t.compare(u"+inf", Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (t.compare(u"-inf", Qt::CaseInsensitive) == 0) {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    // '.' is accepted whatever the system separator is, so settings written with '.' read back.
    return parseNumber(t, u'.', formatSettings().DecimalSeparator, value);
}

int StrToInt(const QString &text)
{
    auto fail = [&]() -> int {
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading blanks are skipped; a trailing blank is not a digit and fails.
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    // The sign comes before a '$' or "0x" prefix: "-$1F" is valid.
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A text that is empty, or holds only a sign or a prefix, fails.
    if (i >= n)
        return fail();
    // Checked after each digit, so v never leaves the long long range. A negative decimal may
    // reach 2147483648, which gives INT_MIN.
    const long long limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    long long v = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return fail();
        v = v * base + digit;
        if (v > limit)
            return fail();
    }
    if (base == 16)
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    return static_cast<int>(negative ? -v : v);
}

double PowerOf(float x, float y)
{
    // Zero and negative bases give 0 too, so the logarithm never sees them.
    if (x <= 0.00001)
        return 0;
    return static_cast<double>(std::exp(static_cast<long double>(y) * std::log(static_cast<long double>(x))));
}

void ParseFloatList(int count, const QString &text, float *values, bool &error)
{
    error = false;
    // Zeroed first, so on error the unread values are 0.
    for (int k = 0; k < count; ++k)
        values[k] = 0;

    const qsizetype n = text.size();
    // Past the end the scan sees 'x', which belongs to no number, so every run stops there.
    auto at = [&](qsizetype pos) { return pos < n ? text[pos] : QChar(u'x'); };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    auto isRunChar = [&](QChar c) { return c == u'+' || c == u'-' || isDigit(c); };
    auto run = [&](qsizetype &pos, bool withSigns) {
        const qsizetype start = pos;
        while (withSigns ? isRunChar(at(pos)) : isDigit(at(pos)))
            ++pos;
        return text.mid(start, pos - start);
    };

    qsizetype pos = 0;
    for (int k = 0; k < count; ++k) {
        // Skips every character that cannot start a run, letters included.
        while (pos < n && !isRunChar(text[pos]))
            ++pos;
        if (pos >= n) {
            error = true;
            return;
        }
        // A run takes signs anywhere, so a text such as "1-2" reaches StrToInt, which throws.
        const QString integerText = run(pos, true);
        QString fractionText;
        if (at(pos) == u',' || at(pos) == u'.') {
            ++pos;
            fractionText = run(pos, false);
        }
        bool hasExponent = false;
        int e = 0;
        if (at(pos) == u'E' || at(pos) == u'e') {
            ++pos;
            // An 'e' without digits gives an empty run, on which StrToInt throws.
            e = StrToInt(run(pos, true));
            hasExponent = true;
        }
        long double v = StrToInt(integerText);
        if (!fractionText.isEmpty()) {
            // "-1.25" reads as -1 and 25 / 100, giving -1.25. The sign is taken from the text
            // because "-0.5" has an integer part of 0.
            const long double f = StrToInt(fractionText) /
                                  static_cast<long double>(PowerOf(10, static_cast<float>(fractionText.size())));
            v = integerText.startsWith(u'-') ? v - f : v + f;
        }
        // An exponent beyond 16 bits would wrap to another number: such a text holds none.
        if (e < std::numeric_limits<int16_t>::min() || e > std::numeric_limits<int16_t>::max()) {
            error = true;
            return;
        }
        if (hasExponent)
            v *= PowerOf(10, static_cast<float>(e));
        values[k] = static_cast<float>(v);
    }
}

bool HoldsNonFiniteWord(const QString &text)
{
    static const QStringList words = {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("infinity"),
                                      QStringLiteral("qnan"), QStringLiteral("snan"), QStringLiteral("ind")};
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const qsizetype n = text.size();
    // Whole letter runs are compared, so "information" does not match, while "1.#INF" yields the
    // run "INF" because '#' and digits end runs.
    for (qsizetype pos = 0; pos < n;) {
        if (!isLetter(text[pos])) {
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < n && isLetter(text[pos]))
            ++pos;
        if (words.contains(text.mid(start, pos - start), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void NormalizeExpressionText(QString &text)
{
    // Only U+0020 is removed, not tabs. "1,5" becomes "1.5".
    text.remove(u' ');
    text.replace(u',', u'.');
}

void SetCountText(QString &text, QStringView prefix, int64_t n)
{
    char16_t digits[24];
    int count = 0;
    // Subtracting from 0 in unsigned keeps the magnitude of INT64_MIN; 24 places hold its 19
    // digits and the sign.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    do {
        // Digits are stored least significant first and copied out in reverse below.
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0)
        digits[count++] = u'-';
    const qsizetype size = prefix.size() + count;
    // Storage is reserved only when it is shared or too small, so a QString reused for each count
    // keeps its buffer. The minimum of 32 leaves room for longer counts.
    if (!text.isDetached() || text.capacity() < size)
        text.reserve(std::max<qsizetype>(size, 32));
    text.resize(size);
    QChar *out = text.data();
    std::copy(prefix.begin(), prefix.end(), out);
    for (int i = 0; i < count; ++i)
        out[prefix.size() + i] = QChar(digits[count - 1 - i]);
}

} // namespace kit
