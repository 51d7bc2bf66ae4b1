#pragma once
// The history fixture's three channels of 1000 pixels at 300 + 0.5 p nm, active, measuring
// pixels 0 .. 999, with the wavelength polynomial to match, dark 10 and reference 2010 saved.
#include "history_fixture.h"

namespace historytest {

class ConcentrationFixture : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        core::Global &g = core::global;
        g.ProgramDir = dir.path() + '/';
        g.DataDir = dir.path() + QStringLiteral("/data/");
        for (std::size_t ch = 0; ch < 3; ++ch) {
            g.ChannelActive[ch] = 1;
            g.WavelengthCoefs[ch] = {300, 0.5, 0, 0, 0};
            g.MeasConfigs[ch].StartPixel = 0;
            g.MeasConfigs[ch].StopPixel = 999;
            g.DarkSaved[ch] = true;
            g.ReferenceSaved[ch] = true;
        }
    }

    // Scope counts whose absorbance against dark 10 and reference 2010 is a(wavelength).
    template <typename F>
    static void setAbsorbance(std::size_t ch, F a)
    {
        setScope(ch, [&](int p) { return 10 + 2000 / std::pow(10.0, a(300 + 0.5 * p)); });
    }
};

} // namespace historytest
