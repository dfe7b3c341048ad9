#pragma once

#include <QStringList>

#include <vector>

class CCliArgs;
class CConfigDocument;
class ILanSetupApi;
class IRadioCoreApi;

// What a command works with: its command line, both libraries and the texts
// (English) of the library error codes.
struct CommandContext {
    const CCliArgs& args;
    QStringList words; // what follows the command's name, options taken out
    IRadioCoreApi& radioCore;
    ILanSetupApi& lanSetup;
    const CConfigDocument& texts;
};

struct CommandSpec {
    const char* name; // "read", "gateways search"
    const char* usage; // what follows the name
    const char* summary;
    const char* details; // --help text after the usage line
    std::vector<const char*> options; // its own: "name=" takes a value, "name" is a flag
    bool usesModule; // takes the connection options
    int (*run)(CommandContext& context); // exit code; failures throw CliFailure
};

// The command tables of each group.
const std::vector<CommandSpec>& moduleCommands();
const std::vector<CommandSpec>& moduleOpsCommands();
const std::vector<CommandSpec>& toolCommands();
const std::vector<CommandSpec>& gatewayCommands();

// Runs radiodesk-cli with the words after the program name; returns the exit code.
int RunCli(
    const QStringList& arguments, IRadioCoreApi& radioCore, ILanSetupApi& lanSetup, const CConfigDocument& texts);
