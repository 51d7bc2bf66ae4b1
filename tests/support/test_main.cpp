#include "device_fixture.h"
#include "platform/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // One screen of 1280 x 800, the smallest every window must fit.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUINTELLE_TEST_SCREEN);
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application app(argc, argv);
    testsupport::FailOnUnknownElements();
    return RUN_ALL_TESTS();
}
