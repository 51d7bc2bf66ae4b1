/*
 * Maps radiometric quantity codes -1..13 to their display texts and the set-up under which each is
 * offered, using one fixed table that is indexed by code plus one. Every lookup goes through find,
 * which answers null for any code outside that range. On null, the text setters leave their
 * argument unchanged, the list text is empty and the offer falls back to Always.
 * RadioParamFromListText inverts RadioParamListText, which is needed because codes 12 and 13
 * repeat the texts of 10 and 11. Captions for irradiance time functions come from three separate
 * tables, picked by code range.
 */
#include "state/radioquantity.h"

#include <array>

namespace core {

namespace {

// One row of the quantity table: the code it describes, its texts and the set-up that offers it.
struct RadioQuantityText {
    int16_t code;
    const char16_t *name;
    const char16_t *unit;
    const char16_t *longName;  // padded to 18 characters in the list texts
    RadioOffer offer;
};

// Row i must hold code i-1, because find indexes the table by position and never checks the code
// field.
constexpr std::array<RadioQuantityText, 15> kQuantities = {{
    {-1, u"None", u"[-]", u"None", RadioOffer::Always},
    {0, u"Irradiance", u"[µWatt/cm²]", u"Irradiance", RadioOffer::Received},
    {1, u"Power (r)", u"[µWatt]", u"Power received", RadioOffer::Received},
    {2, u"Energy/cm²", u"[µJoule/cm²]", u"Energy/cm²", RadioOffer::Received},
    {3, u"Energy (r)", u"[µJoule]", u"Energy received", RadioOffer::Received},
    {4, u"Photon/sm²", u"[µMol/s.m²]", u"Photon Flux/m²", RadioOffer::Received},
    {5, u"Photon/s", u"[µMol/s]", u"Photon Flux", RadioOffer::Received},
    {6, u"Photon/m²", u"[µMol/m²]", u"Photons/m²", RadioOffer::Received},
    {7, u"Photon", u"[µMol]", u"Photons", RadioOffer::Received},
    {8, u"R.Intensity", u"[µWatt/sr]", u"Radiant Intensity", RadioOffer::Emitted},
    {9, u"R.Energy", u"[µJoule/sr]", u"Radiant Energy", RadioOffer::Emitted},
    {10, u"Power (e)", u"[µWatt]", u"Power emitted", RadioOffer::Emitted},
    {11, u"Energy (e)", u"[µJoule]", u"Energy emitted", RadioOffer::Emitted},
    {12, u"Power (e)", u"[µWatt]", u"Power emitted", RadioOffer::Sphere},
    {13, u"Energy (e)", u"[µJoule]", u"Energy emitted", RadioOffer::Sphere},
}};

const RadioQuantityText *find(int16_t code)
{
    // Code 5 reads row 6 and code -1 reads row 0, while -2 or 14 answer null.
    return code >= -1 && code <= 13 ? &kQuantities[static_cast<std::size_t>(code + 1)] : nullptr;
}

} // namespace

void RadioParamName(int16_t code, QString &text)
{
    if (const RadioQuantityText *q = find(code))
        text = QString::fromUtf16(q->name);
}

void RadioParamUnit(int16_t code, QString &text)
{
    if (const RadioQuantityText *q = find(code))
        text = QString::fromUtf16(q->unit);
}

QString RadioParamListText(int16_t code)
{
    const RadioQuantityText *q = find(code);
    if (!q)
        return {};
    // "Irradiance" has 10 characters and gets 8 spaces before "[µWatt/cm²]". Every long name here
    // is at most 17 characters, so none is cut.
    return QString::fromUtf16(q->longName).leftJustified(18, u' ') + QString::fromUtf16(q->unit);
}

RadioOffer RadioParamOffer(int16_t code)
{
    const RadioQuantityText *q = find(code);
    // Codes outside -1..13 get Always.
    return q ? q->offer : RadioOffer::Always;
}

bool RadioParamOffered(int16_t code, const RadioSetup &setup)
{
    switch (RadioParamOffer(code)) {
    case RadioOffer::Always:
        return true;
    case RadioOffer::Received:
        return setup.received;
    case RadioOffer::Emitted:
        return setup.emitted;
    case RadioOffer::Sphere:
        return setup.sphere;
    }
    // This is reached only by a value outside the four enumerators.
    return false;
}

int16_t RadioParamFromListText(const QString &text, bool sphere)
{
    // The scan stops at 11 because 12 and 13 have the same texts as 10 and 11. "Power emitted"
    // with sphere true matches code 10 and answers 12.
    for (int16_t code = RadioNone; code <= 11; ++code)
        if (text == RadioParamListText(code))
            return sphere && code >= 10 ? static_cast<int16_t>(code + 2) : code;
    // -2 means the text matched no item; it is never a quantity code.
    return RadioNoItem;
}

// --- irradiance time functions ---

void GetIrrTimeFunctionCaption(int16_t code, QString &caption)
{
    static constexpr std::array<const char16_t *, 13> colour{u"x", u"y", u"z", u"X", u"Y", u"Z", u"u", u"v",
                                                             u"Color Temp.", u"Dominant Wav.", u"Comp. Dom. Wav.",
                                                             u"Purity", u"CRI"};
    static constexpr std::array<const char16_t *, 12> radio{u"µWatt/cm²", u"µWatt (r)", u"µJoule/cm²", u"µJoule (r)",
                                                            u"µMol/s.m²", u"µMol/s", u"µMol/m²", u"µMol",
                                                            u"µWatt/sr", u"µJoule/sr", u"µWatt (e)", u"µJoule (e)"};
    static constexpr std::array<const char16_t *, 4> photo{u"Lux", u"Lumen (r)", u"Lumen (e)", u"Candela"};
    // Code 25 gives radio[5], "µMol/s". Codes 13..19, 32..39 and above 43 clear the caption.
    if (code == -1)
        caption = QStringLiteral("None");
    else if (code >= 0 && code <= 12)
        caption = QString::fromUtf16(colour[static_cast<std::size_t>(code)]);
    else if (code >= 20 && code <= 31)
        caption = QString::fromUtf16(radio[static_cast<std::size_t>(code - 20)]);
    else if (code >= 40 && code <= 43)
        caption = QString::fromUtf16(photo[static_cast<std::size_t>(code - 40)]);
    else
        caption.clear();
}

} // namespace core
