#include "mainwindow/mainblock.h"
#include "platform/application.h"
#include "state/kit/formatsettings.h"

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    platform::Application::setApplicationName(QStringLiteral("Quintelle"));
    kit::LoadSystemFormatSettings();
    return mainwindow::RunProgram();
}
