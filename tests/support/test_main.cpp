#include "device_fixture.h"
#include "platform/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application app(argc, argv);
    testsupport::FailOnUnknownElements();
    return RUN_ALL_TESTS();
}
