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

} // namespace core
