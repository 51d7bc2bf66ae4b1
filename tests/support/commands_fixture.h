#pragma once
// Virtual instruments started as the program starts them, with a fresh settings directory, a
// driven clock, scripted dialogs and the main window's starting state; scans are taken through
// the driver into ScopeData.
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/kr4107/kr4107.h"

#include <cmath>
#include <gtest/gtest.h>

namespace commandstest {

namespace virt = platform::virt;

class CommandsTest : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        mainwindow::InitMainUi();
    }

    static virt::InstrumentDeclaration instrument(const QString &serial, uint8_t detector = core::DetectorSonyILX554)
    {
        virt::InstrumentDeclaration s;
        s.serial = serial;
        s.name = "Bench " + serial;
        s.detectorType = detector;
        return s;
    }

    // Adds the instruments and runs detection, run-state reset, allocation and configuration.
    void startUp(const std::vector<virt::InstrumentDeclaration> &instruments)
    {
        for (const auto &s : instruments)
            ASSERT_TRUE(virt::AddInstrument(s));
        startAdded();
        ASSERT_EQ(core::global.NrOfChannels, static_cast<int16_t>(instruments.size()));
    }
    // The same for the instruments added already (their EEPROM images set by the test).
    void startAdded()
    {
        StartUp();
        dialogs.clear();
    }

    // One scan of the channel with its measurement configuration, read into ScopeData (the
    // configuration known as its scan's).
    void scan(int ch)
    {
        core::Global &g = core::global;
        const int32_t handle = g.DeviceHandles[ch];
        const core::MeasConfig &m = g.MeasConfigs[ch];
        ASSERT_EQ(platform::QVX_PrepareMeasure(handle, m), platform::QVX_OK);
        ASSERT_EQ(platform::QVX_Measure(handle, nullptr, 1), platform::QVX_OK);
        clock.advance(static_cast<uint32_t>(std::ceil(m.IntegrationTime * m.NrOfAverages)) + 1);
        uint32_t timestamp = 0;
        ASSERT_EQ(platform::QVX_GetScopeData(handle, timestamp, g.ScopeData[ch].data(), core::MaxPixels),
                  platform::QVX_OK);
        g.ScanConfigs[ch] = m;
        g.ScanConfigKnown[ch] = true;
    }
};

} // namespace commandstest
