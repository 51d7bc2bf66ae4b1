#include "colour/colourapplication.h"
#include "history/historyapplication.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/mainblock.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "service/serviceapplication.h"
#include "state/kit/formatsettings.h"

int main(int argc, char **argv)
{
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
