#pragma once
// Tests of the whole program: the forms made by the main block (mainwindow::CreateForms) are
// freed after each test, and driven time passes with every message handled.
#include "device_fixture.h"
#include "mainwindow/window/mainblock.h"

namespace testsupport {

class ProgramFixture : public DeviceFixture {
protected:
    void TearDown() override
    {
        mainwindow::FreeForms();
        DeviceFixture::TearDown();
    }
    static void pass(int ms)
    {
        const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
        while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
            platform::Delay(0);
    }
    // Passes time until `done` holds or `ms` have passed; whether it held is returned.
    template <class Done>
    static bool passUntil(Done done, int ms)
    {
        const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
        while (!done()) {
            if (static_cast<int32_t>(platform::GetTickCount() - deadline) >= 0)
                return false;
            pass(10);
        }
        return true;
    }
};

} // namespace testsupport
