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

} // namespace core
