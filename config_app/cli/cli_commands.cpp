/*
 * Chooses and runs a radiodesk-cli command. RunCli first finds the command from the leading words
 * that are not options, stepping over connection options and their separate values. It then parses
 * the whole command line again against that command's own option list, answers --help, and calls
 * the command's run function with the words after its name. Commands come from four tables
 * searched in order, and the first match wins. Any CliFailure thrown while parsing or by the
 * command is printed with a "radiodesk-cli: " prefix, and its code becomes the exit status.
 */
#include "cli/cli_commands.h"

#include "cli/cli_args.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_link.h"

#include <string>

namespace {

// The options every command that reaches a module takes, and --help.
std::vector<CCliArgs::OptionSpec> baseOptions(bool withConnection)
{
    // --help is always accepted. The connection options, each taking a value, are added only for
    // commands that reach a module.
    std::vector<CCliArgs::OptionSpec> options { { "help", false } };
    if (withConnection)
        for (size_t i = 0; i < kConnectionOptionCount; ++i)
            options.push_back({ kConnectionOptionNames[i], true });
    return options;
}

// The command's own options: "name=" takes a value, "name" is a flag.
std::vector<CCliArgs::OptionSpec> commandOptions(const CommandSpec& spec, std::vector<std::string>& storage)
{
    std::vector<CCliArgs::OptionSpec> options = baseOptions(spec.usesModule);
    // reserve stops push_back from reallocating, which keeps every c_str() pointer given to an
    // OptionSpec valid. The caller must keep `storage` alive while the specs are used.
    storage.reserve(spec.options.size());
    for (const char* option : spec.options) {
        std::string name(option);
        // "file=" gives the name "file" with a value, and "force" gives a flag.
        const bool takesValue = !name.empty() && name.back() == '=';
        if (takesValue)
            name.pop_back();
        storage.push_back(name);
        options.push_back({ storage.back().c_str(), takesValue });
    }
    return options;
}

// The words before the command's own options: the command's name is among
// them; connection options (which take a value) may come first.
QStringList leadingWords(const QStringList& arguments)
{
    QStringList words;
    // Two words are enough for the two-word names such as "gateways search". In "--port
    // /dev/ttyUSB0 read", the path is skipped, so "read" is found. "--port=/dev/x" has no separate
    // value to skip.
    for (qsizetype i = 0; i < arguments.size() && words.size() < 2; ++i) {
        const QString& word = arguments[i];
        if (!word.startsWith(QLatin1String("--"))) {
            words << word;
            continue;
        }
        if (!word.contains(QLatin1Char('=')) && isConnectionOption(word.mid(2)))
            ++i;
    }
    return words;
}

const char* const kToolHelp = "radiodesk-cli: RadioDesk's modules and gateways on the command line.\n"
                              "\n"
                              "Usage: radiodesk-cli [CONNECTION] COMMAND [ARGUMENTS] [--json]\n"
                              "\n"
                              "Connection (as on RadioDesk's connection pages):\n"
                              "  --port PATH [--baud N] [--data-bits 5-8] [--stop-bits 1|1.5|2]\n"
                              "              [--parity none|odd|even|mark|space]   serial port (115200 8N1)\n"
                              "  --tcp HOST:PORT                 a module behind a TCP gateway\n"
                              "  --udp GROUP:PORT[,LOCAL_IP]     a module behind a UDP multicast gateway\n"
                              "  --type zigbee|lora|trm57x       the module family (zigbee)\n"
                              "  --remote ADDR                   work on this remote module through the local one\n"
                              "  --password TEXT                 log in first\n"
                              "  --timeout MS                    reply time-out (2000)\n"
                              "\n"
                              "Commands:\n";

const char* const kExitHelp = "\n"
                              "Results go to standard output, progress and errors to standard error.\n"
                              "Exit status: 0 success, 1 differences found (diff), 2 wrong command line\n"
                              "(nothing was sent), 3 the module, the gateway or a file failed.\n"
                              "radiodesk-cli COMMAND --help describes a command.\n";

std::vector<const CommandSpec*> allCommands()
{
    std::vector<const CommandSpec*> all;
    // The group order here decides both the help listing and which command wins when names
    // collide.
    for (const auto* group : { &moduleCommands(), &moduleOpsCommands(), &toolCommands(), &gatewayCommands() })
        for (const CommandSpec& spec : *group)
            all.push_back(&spec);
    return all;
}

// The command named by the first word, or the first two ("gateways search").
const CommandSpec* findCommand(const QStringList& words, int* wordsUsed)
{
    // A one-word command listed before a two-word command with the same first word would be chosen
    // for both.
    for (const CommandSpec* spec : allCommands()) {
        const QStringList name = QString::fromLatin1(spec->name).split(QLatin1Char(' '));
        // The leading words must equal the name's words exactly, with case counting.
        if (words.size() >= name.size() && words.mid(0, name.size()) == name) {
            *wordsUsed = static_cast<int>(name.size());
            return spec;
        }
    }
    return nullptr;
}

// The list is built from the tables, so a new command appears in it without changes here.
void printToolHelp()
{
    QString text = QString::fromLatin1(kToolHelp);
    for (const CommandSpec* spec : allCommands())
        text += QStringLiteral("  %1\n").arg(
            QStringLiteral("%1 %2").arg(QLatin1String(spec->name), QLatin1String(spec->usage)).trimmed());
    text += QString::fromLatin1(kExitHelp);
    printLine(text.trimmed());
}

void printCommandHelp(const CommandSpec& spec)
{
    // CONNECTION appears only for commands that reach a module.
    QString text = QStringLiteral("Usage: radiodesk-cli %1%2 %3\n\n%4\n\n%5")
                       .arg(spec.usesModule ? QStringLiteral("CONNECTION ") : QString(), QLatin1String(spec.name),
                           QLatin1String(spec.usage), QLatin1String(spec.summary), QLatin1String(spec.details));
    printLine(text.trimmed());
}

} // namespace

int RunCli(const QStringList& arguments, IRadioCoreApi& radioCore, ILanSetupApi& lanSetup, const CConfigDocument& texts)
{
    try {
        int used = 0;
        const CommandSpec* spec = findCommand(leadingWords(arguments), &used);
        // Parsing with the base options still lets a bare "--help", or connection options alone,
        // through. An unknown option already throws inside parse.
        if (spec == nullptr) {
            const CCliArgs args = CCliArgs::parse(arguments, baseOptions(true));
            if (args.has("help") && args.words().isEmpty()) {
                printToolHelp();
                return kExitOk;
            }
            // "--help reed" has words, so it is reported as an unknown command rather than
            // printing help.
            usageError(args.words().isEmpty() ? QStringLiteral("no command given (see radiodesk-cli --help)")
                                              : QStringLiteral("unknown command \"%1\" (see radiodesk-cli --help)")
                                                    .arg(args.words().join(QLatin1Char(' '))));
        }
        // The option specs point into these strings, which stay alive until the end of the try
        // block.
        std::vector<std::string> names;
        const CCliArgs args = CCliArgs::parse(arguments, commandOptions(*spec, names));
        if (args.has("help")) {
            printCommandHelp(*spec);
            return kExitOk;
        }
        // args.words() starts with the command's name, and mid(used) drops it: "gateways search x"
        // gives ["x"].
        CommandContext context { args, args.words().mid(used), radioCore, lanSetup, texts };
        return spec->run(context);
    } catch (const CliFailure& failure) {
        // Usage errors thrown before any command was found also end here, with exit code 2.
        printError(QStringLiteral("radiodesk-cli: ") + failure.message);
        return failure.exitCode;
    }
}
