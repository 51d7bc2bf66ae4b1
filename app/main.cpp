#include "colour/colourapplication.h"
#include "history/historyapplication.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/mainblock.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "service/serviceapplication.h"
#include "state/kit/formatsettings.h"

#include <csignal>

int main(int argc, char **argv)
{
    // A file-size limit then refuses a write, which is told, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quintelle"));
    kit::LoadSystemFormatSettings();
    modes::RegisterModes();
    history::RegisterHistory();
    irradiance::RegisterIrradiance();
    colour::RegisterColour();
    service::RegisterService();
    return mainwindow::RunProgram();
}
