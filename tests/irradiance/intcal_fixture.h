#pragma once
// The intensity calibration on the irradiance forms: the save dialog beside them, the
// application's hooks installed, virtual instruments whose EEPROMs a test may change before the
// program finds them, and a lamp table typed into the viewer.
#include "irradiance/TIntCalForm.h"
#include "irradiance_fixture.h"
#include "platform/grid.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"

#include <QCoreApplication>
#include <functional>
#include <utility>
#include <vector>

namespace irradiancetest {

class IntCalFixture : public IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        hooked = irradiance::InstallIrradianceHooks();
    }

    // Rows 1.. of the lamp table from (wavelength, value) texts, the row after them empty.
    void setLamp(const std::vector<std::pair<const char *, const char *>> &rows)
    {
        platform::Grid &grid = *lamp.StringGrid1;
        grid.setCell(0, 0, QStringLiteral("Wavelength [nm]"));
        int row = 1;
        for (const auto &[w, v] : rows) {
            grid.setCell(0, row, QString::fromLatin1(w));
            grid.setCell(1, row, QString::fromLatin1(v));
            ++row;
        }
        grid.setCell(0, row, {});
        grid.setCell(1, row, {});
    }

    // The instruments, their EEPROMs changed by edit, found by the start-up sequence; the call log
    // starts empty afterwards.
    void startWith(const std::vector<platform::virt::InstrumentDeclaration> &declarations,
                   const std::function<void()> &edit = {})
    {
        for (const auto &d : declarations)
            ASSERT_TRUE(platform::virt::AddInstrument(d));
        if (edit)
            edit();
        StartUp();
        platform::virt::ClearCallLog();
    }

    // A calibration in the EEPROM: time (ms), diameter (µm), every factor and the smoothing.
    static void storeCalibration(const QString &serial, float time, uint32_t diameter, float factor,
                                 uint16_t smoothing = 0)
    {
        core::DeviceConfig *c = platform::virt::Eeprom(serial);
        ASSERT_NE(c, nullptr);
        c->IrrCalIntTime = time;
        c->CalFiberDiameter = diameter;
        for (std::size_t p = 0; p < sizeof c->IrrCalFactors / sizeof(float); ++p)
            c->IrrCalFactors[p] = factor;
        c->IrrCalSmoothPixels = smoothing;
    }

    // Lets ms of driven time pass with every message and scan handled.
    static void pass(int ms)
    {
        const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
        while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
            platform::Delay(0);
        QCoreApplication::processEvents();
    }

    irradiance::TIntCalForm intcal;
    core::HookRegistration hooked;
};

} // namespace irradiancetest
