#pragma once
// Number texts of the program: the 23-character settings real, FormatValue, the run-time's
// fixed and exponent forms, and the run-time's conversions. The decimal separator is the one in
// kit::formatSettings(). A typed text of a field is read on the typed-value road (typedvalue.h).
#include "state/kit/typedvalue.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <variant>

namespace kit {

enum class FloatFormat { General, Exponent, Fixed, Number };

// The run-time's FloatToStrF: General (shortest of fixed/exponent with precision significant
// digits), Exponent ("1.235E+5": precision significant digits, at least digits exponent digits,
// sign always), Fixed (digits decimals; the General form when the value has more than precision
// integer digits), Number (Fixed with thousands separators). Precision is taken in 2..18.
QString FloatToStrF(double x, FloatFormat format, int precision, int digits);
// The run-time's FloatToStr: General with 15 significant digits.
QString FloatToStr(double x);
// Fixed with precision 7 and d decimals: the common display form of the program.
QString FixedText(double x, int decimals);

// Writes prefix and the whole number n into text, in text's own storage when it has room: for
// counters shown with every scan.
void SetCountText(QString &text, QStringView prefix, int64_t n);

// The 23-character settings real: a blank or '-', one digit, the separator '.', 14 decimals, 'E',
// the exponent's sign and four digits (200 -> " 2.00000000000000E+0002").
QString SettingsReal(double x);
// x as a settings file gives it back: its settings real read again (15 significant digits).
double AsWritten(double x);

// A real a 4-byte field holds: finite, and no larger than what rounds to the largest float (so
// the largest float's 15-digit text, a little above it, fits).
bool FitsSingle(double x);
// x as a 4-byte float, rounded; a finite x beyond the largest float gives the largest float of
// its sign (as a value that fits but lies above it rounds), NaN and the infinities stay.
float ToSingle(double x);

// Display text of a number: 0 to 5 decimals by magnitude, exponent form with 4 significant digits
// at or below 0.01 and from 100000 up, "0" below 1.5e-45.
QString FormatValue(long double x);

// An argument of Format: an integer, a real or a text.
class FormatArg {
public:
    template <std::integral T>
    FormatArg(T value) : m_value(static_cast<long long>(value)) {}
    template <std::floating_point T>
    FormatArg(T value) : m_value(static_cast<double>(value)) {}
    FormatArg(const QString &text) : m_value(text) {}
    FormatArg(const char *text) : m_value(QString::fromUtf8(text)) {}

    const std::variant<long long, double, QString> &value() const { return m_value; }

private:
    std::variant<long long, double, QString> m_value;
};

// The run-time's Format. Each specifier is "%" [index ":"] ["-"] [width] ["." precision] type,
// width and precision also "*" (taken from the next argument, an integer); "%%" is a '%'.
// Types: d (integer; precision = least digits, zero-padded), u (unsigned), x (hexadecimal,
// upper case), e (exponent form, precision significant digits, default 15, at least 3 exponent
// digits), f (fixed, precision decimals, default 2), g (shortest of fixed and exponent, precision
// significant digits, default 15), n (f with thousands separators), s (text; precision = most
// characters). The result is padded with blanks to width, on the left or with "-" on the right;
// reals take the decimal separator in force. A missing argument, an argument of the wrong kind or
// an unknown type throws platform::EConvertError.
QString Format(const QString &format, std::initializer_list<FormatArg> args);

// Text to number without any message (the run-time's StrToFloat with the system separator);
// throws platform::EConvertError "'<text>' is not a valid floating point value". For files and
// the run-time's own conversions; a typed value takes the typed-value road.
double StrToFloat(const QString &text);
// Accepts any decimal or exponent form with '.' or the system separator, and the settings texts
// of NaN and the infinities ("Nan", "+Inf", "-Inf"); false when the text holds no number. Used by
// the settings readers.
bool TryReadNumber(const QString &text, double &value);
// The run-time's StrToInt; throws platform::EConvertError "'<text>' is not a valid integer value".
// For files and where the conversion error itself is the behaviour, not for a typed value.
int StrToInt(const QString &text);

// x to the power y in single precision arguments; 0 when x <= 0.00001.
double PowerOf(float x, float y);

// Reads count numbers from one line of text (see the utility routines); error when the text runs
// out or an exponent does not fit 16 bits (the numbers read before it stay, the rest are 0);
// malformed runs throw platform::EConvertError. A number beyond a single's range is infinite.
void ParseFloatList(int count, const QString &text, float *values, bool &error);
// True when the text holds a word that stands for a number that is not finite as writers put
// one: "nan", "inf" or "infinity" in any case, also after "1.#" ("1.#INF", "1.#QNAN", "1.#IND").
// ParseFloatList skips letters, so it would read such a field as the next number, or as 0.
bool HoldsNonFiniteWord(const QString &text);

// Removes every blank and turns every ',' into '.': a typed expression or number before it is read.
void NormalizeExpressionText(QString &text);

} // namespace kit
