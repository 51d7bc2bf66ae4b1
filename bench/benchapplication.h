#pragma once
// The application every benchmark that touches widgets or fonts needs, offscreen unless the
// environment names a platform.
#include <QApplication>

namespace bench {

// Made on first use and never destroyed: destroying it among the static objects at exit runs
// Qt's post routines after the font and paint globals are gone, which crashes.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

} // namespace bench
