#pragma once
// The radiometric quantities (RadioQuantity codes -1..13): the short name and the bracketed unit
// shown with a value of each, the text a list offers it by and the set-up it is offered with.
#include <QString>
#include <cstdint>

namespace core {

// Sets text to the name of quantity code -1..13; any other code leaves it unchanged.
void RadioParamName(int16_t code, QString &text);
// Sets text to the unit of quantity code -1..13; any other code leaves it unchanged.
void RadioParamUnit(int16_t code, QString &text);

// The set-up under which a quantity is offered: received by the detector surface, emitted by a
// point source at a distance, emitted by a source inside the integrating sphere.
enum class RadioOffer { Always, Received, Emitted, Sphere };
struct RadioSetup {
    bool received = false;
    bool emitted = false;
    bool sphere = false;
};

constexpr int16_t RadioNone = -1;
constexpr int16_t RadioLastCode = 13;

// The list item text of code -1..13 (the long name padded to 18 characters, then the unit);
// empty for any other code. Codes 12 and 13 share the texts of 10 and 11.
QString RadioParamListText(int16_t code);
// The set-up code -1..13 is offered with (Always for any other code).
RadioOffer RadioParamOffer(int16_t code);
// Whether the set-up offers the code.
bool RadioParamOffered(int16_t code, const RadioSetup &setup);
// The code of a list item text: the emitted power and energy texts mean 12 and 13 with the
// sphere set-up, else 10 and 11; RadioNoItem for a text that is no item.
constexpr int16_t RadioNoItem = -2;
int16_t RadioParamFromListText(const QString &text, bool sphere);

// --- irradiance time functions ---
// Sets caption to the name of an irradiance time function's parameter code: "None" for -1,
// colour 0..12, radiometric 20..31, photometric 40..43; empty for any other code.
void GetIrrTimeFunctionCaption(int16_t code, QString &caption);

} // namespace core
