#pragma once
// The radiometric quantities (RadioQuantity codes -1..13): the short name and the bracketed unit
// shown with a value of each.
#include <QString>
#include <cstdint>

namespace core {

// Sets text to the name of quantity code -1..13; any other code leaves it unchanged.
void RadioParamName(int16_t code, QString &text);
// Sets text to the unit of quantity code -1..13; any other code leaves it unchanged.
void RadioParamUnit(int16_t code, QString &text);

// --- irradiance time functions ---
// Sets caption to the name of an irradiance time function's parameter code: "None" for -1,
// colour 0..12, radiometric 20..31, photometric 40..43; empty for any other code.
void GetIrrTimeFunctionCaption(int16_t code, QString &caption);

} // namespace core
