/*
 * Checks that core::RadioParamName and core::RadioParamUnit set a name and a unit for each listed
 * code, and leave the given string untouched for codes such as 14 and −2. Presetting both strings
 * to "kept" makes an untouched string visible.
 */
#include "state/radioquantity.h"

#include <gtest/gtest.h>

namespace radioquantity_test {

TEST(RadioQuantity, NamesAndUnitsOfTheCodesAndNothingForOthers)
{
    const struct {
        int16_t code;
        QString name, unit;
    } cases[] = {
        {-1, "None", "[-]"},           {0, "Irradiance", "[µWatt/cm²]"}, {4, "Photon/sm²", "[µMol/s.m²]"},
        {8, "R.Intensity", "[µWatt/sr]"}, {12, "Power (e)", "[µWatt]"},   {13, "Energy (e)", "[µJoule]"},
        {14, "kept", "kept"},          {-2, "kept", "kept"},
    };
    for (const auto &c : cases) {
        QString name = "kept";
        QString unit = "kept";
        core::RadioParamName(c.code, name);
        core::RadioParamUnit(c.code, unit);
        EXPECT_EQ(name, c.name) << c.code;
        EXPECT_EQ(unit, c.unit) << c.code;
    }
}

} // namespace radioquantity_test
