/*
 * Starts the command-line tool: it loads the texts from config.xml beside the program, creates
 * both device libraries, and returns RunCli's result as the exit code.
 */
#include <QCoreApplication>

#include "cli/cli_commands.h"
#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "services/lan_setup/lan_setup_library.h"
#include "services/radio_core/radio_core_library.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The shipped configuration, not the user's copy: messages stay in English.
    CConfigDocument texts;
    texts.Load((GetProgramDir() + QStringLiteral("/config.xml")).toStdString());
    CRadioCoreLibrary radioCore;
    CLanSetupLibrary lanSetup;
    QStringList arguments = app.arguments();
    // The program name is dropped, so RunCli receives only the command words and options.
    arguments.removeFirst();
    return RunCli(arguments, radioCore, lanSetup, texts);
}
