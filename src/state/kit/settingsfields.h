#pragma once
// Values of a settings file that must fit their field: a real that is a finite number, an
// integer its type can hold. Any other throws as a line without a number does, naming the file
// and the line.
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kit {

inline double ReadFiniteReal(SettingsReader &r, const QString &path)
{
    const double value = r.readReal();
    if (!std::isfinite(value))
        ThrowInvalidNumericInput(path, r.lineNumber(), QString::number(value));
    return value;
}

// A finite real that a float field holds.
inline float ReadFittingFloat(SettingsReader &r, const QString &path)
{
    const double value = r.readReal();
    if (!FitsSingle(value))
        ThrowInvalidNumericInput(path, r.lineNumber(), QString::number(value));
    return ToSingle(value);
}

template <typename Int>
Int ReadFittingInt(SettingsReader &r, const QString &path)
{
    const int64_t value = r.readInt64();
    if (!std::in_range<Int>(value))
        ThrowInvalidNumericInput(path, r.lineNumber(), QString::number(value));
    return static_cast<Int>(value);
}

} // namespace kit
