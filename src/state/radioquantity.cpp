#include "state/radioquantity.h"

#include <array>

namespace core {

namespace {

struct RadioQuantityText {
    int16_t code;
    const char16_t *name;
    const char16_t *unit;
};

constexpr std::array<RadioQuantityText, 15> kQuantities = {{
    {-1, u"None", u"[-]"},
    {0, u"Irradiance", u"[µWatt/cm²]"},
    {1, u"Power (r)", u"[µWatt]"},
    {2, u"Energy/cm²", u"[µJoule/cm²]"},
    {3, u"Energy (r)", u"[µJoule]"},
    {4, u"Photon/sm²", u"[µMol/s.m²]"},
    {5, u"Photon/s", u"[µMol/s]"},
    {6, u"Photon/m²", u"[µMol/m²]"},
    {7, u"Photon", u"[µMol]"},
    {8, u"R.Intensity", u"[µWatt/sr]"},
    {9, u"R.Energy", u"[µJoule/sr]"},
    {10, u"Power (e)", u"[µWatt]"},
    {11, u"Energy (e)", u"[µJoule]"},
    {12, u"Power (e)", u"[µWatt]"},
    {13, u"Energy (e)", u"[µJoule]"},
}};

const RadioQuantityText *find(int16_t code)
{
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
