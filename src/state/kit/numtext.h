#pragma once
// Number texts of the program: the 23-character settings real, FormatValue, the run-time's
// fixed and exponent forms, and the conversions of typed numbers. The decimal separator is the
// one in kit::formatSettings().
#include <QString>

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

// The 23-character settings real: a blank or '-', one digit, the separator '.', 14 decimals, 'E',
// the exponent's sign and four digits (200 -> " 2.00000000000000E+0002").
QString SettingsReal(double x);

// Display text of a number: 0 to 5 decimals by magnitude, exponent form with 4 significant digits
// at or below 0.01 and from 100000 up, "0" below 1.5e-45.
QString FormatValue(long double x);

// Typed number: the first ',' or '.' is mapped to the system separator; on failure shows
// "<text> is not a valid value." for 2 s (left 400, top 400) and leaves value unchanged.
bool ParseFloat(const QString &text, double &value);

// Text to number without any message (the run-time's StrToFloat with the system separator);
// throws platform::EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString &text);
// Accepts any decimal or exponent form with '.' or the system separator, and the settings texts
// of NaN and the infinities ("Nan", "+Inf", "-Inf"); false when the text holds no number. Used by
// the settings readers.
bool TryReadNumber(const QString &text, double &value);
// The run-time's StrToInt; throws platform::EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString &text);

// x to the power y in single precision arguments; 0 when x <= 0.00001.
double PowerOf(float x, float y);

// Reads count numbers from one line of text (see the utility routines); error when the text runs
// out; malformed runs throw platform::EConvertError.
void ParseFloatList(int count, const QString &text, float *values, bool &error);

} // namespace kit
