/*
 * Implements the module commands read, set, diff, apply, reset and factory-reset on a device
 * reached through CModuleLink. Each handler opens the link and loads the module's rows. read and
 * diff only print or compare, while set and apply pass through applyValues. applyValues checks
 * each value in a property grid model, refuses the whole request on any refusal, and submits and
 * reloads only when something changed. The batch apply reuses applyValues, and the gateway
 * commands reuse parseAssignments.
 */
#include "cli/module_commands.h"

#include <QJsonArray>
#include <QJsonObject>

#include <set>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_link.h"
#include "cli/module_values.h"
#include "controllers/configuration/module_writer.h"
#include "foundation/property_ids.h"
#include "models/module/property_grid_model.h"

namespace {

// Settings that make each module what it is: a profile leaves them alone.
const std::set<QString> kIdentitySettings
    = { QStringLiteral("MyAddr"), QStringLiteral("MyMAC"), QStringLiteral("DevID") };

QString changeLine(const PropItem& before, const PropItem& after)
{
    // Both sides go through shownValue, so the line reads "NAME: old -> new" in the grid's own
    // texts.
    return QStringLiteral("%1: %2 -> %3").arg(after.key, shownValue(before), shownValue(after));
}

// Sets one value in the grid; the refusal, or empty.
QString setInGrid(CPropertyGridModel& grid, const PropItem& row, const QString& text)
{
    // checkValue gives either the text to put into the grid or a refusal reason, which is returned
    // as "KEY reason".
    const ValueCheck check = checkValue(row, text);
    if (!check.gridText)
        return QStringLiteral("%1 %2").arg(row.key, check.refusal);
    // The grid can still reject a text that passed the check; this is reported as a lock by
    // another setting.
    if (!grid.SetValueText(grid.FindById(row.id), *check.gridText))
        return QStringLiteral("%1 cannot be changed now (another setting locks it)").arg(row.key);
    return {};
}

bool profileMaySet(const PropItem& row, const QString& value, const QStringList& include)
{
    // A profile skips read-only rows, masked rows and values already equal to the module's.
    // MyAddr, MyMAC and DevID are set only when named in --include.
    if (row.readOnly || isMasked(row) || sameValue(row, row.value, value))
        return false;
    return !kIdentitySettings.count(row.key) || include.contains(row.key);
}

void submitRows(CModuleLink& link, const std::vector<PropItem>& edited)
{
    // Login comes first, and the password rows are checked for the device type before anything is
    // written.
    link.requireLogin();
    if (!PasswordRowsAcceptable(edited, link.deviceType()))
        fail(QStringLiteral("the password may not be empty or mix \"*\" with other characters"));
    // WriteRows returns the names it did not write. They are reported after the submit but do not
    // fail the command.
    const QStringList notWritten = WriteRows(link.api(), link.handle(), *link.lists(), edited);
    if (!link.api().SubmitInfo(link.handle()))
        link.failCall(QStringLiteral("the module did not take the settings"));
    if (!notWritten.isEmpty())
        printError(QStringLiteral("not written: ") + notWritten.join(QStringLiteral(", ")));
    // The module is read again after the submit, so the link holds its new values.
    link.reload();
}

int runRead(CommandContext& context)
{
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    // The same JSON is the printed document and the saved profile, so a --save file can be passed
    // to diff and apply.
    const QJsonObject profile = profileJson(link.deviceJson(), link.lists()->items);
    if (const auto path = context.args.value("save"))
        saveProfile(*path, profile);
    if (context.args.has("json")) {
        printJson(profile);
        return kExitOk;
    }
    for (const PropItem& item : link.lists()->items)
        printLine(item.key + QLatin1Char('\t') + shownValue(item));
    return kExitOk;
}

// Opens the module, applies the request and prints the changes.
int applyAndReport(CommandContext& context, const ApplyRequest& request, bool namedIsUsage, const QString& unchanged)
{
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    const QStringList changes = applyValues(link, request, namedIsUsage);
    for (const QString& line : changes)
        printLine(line);
    // An empty change list is not an error: the message goes to standard error, and the exit is
    // still ok.
    if (changes.isEmpty())
        printError(unchanged);
    return kExitOk;
}

int runSet(CommandContext& context)
{
    ApplyRequest request;
    // Every word must be NAME=VALUE. Passing true below makes any refusal exit as a usage error.
    request.named = parseAssignments(context.words);
    if (request.named.empty())
        usageError(QStringLiteral("set needs NAME=VALUE (see radiodesk-cli read for the names)"));
    return applyAndReport(context, request, true, QStringLiteral("nothing to change"));
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

int runDiff(CommandContext& context)
{
    if (context.words.size() != 1)
        usageError(QStringLiteral("diff takes one profile file"));
    const Profile profile = readProfile(context.words[0]);
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    int differences = 0;
    // Each reported line counts toward the exit code.
    const auto report = [&](const QString& line) {
        printLine(line);
        ++differences;
    };
    const std::vector<PropItem>& rows = link.lists()->items;
    // Three kinds of difference are reported: a profile name the module lacks, a value that
    // differs, and a module row missing from the profile. Masked rows are not compared.
    for (const auto& [name, value] : profile.values) {
        const PropItem* row = findRow(rows, name);
        if (row == nullptr)
            report(QStringLiteral("%1: not on the module, profile %2").arg(name, quoted(value)));
        else if (!isMasked(*row) && !sameValue(*row, row->value, value))
            report(QStringLiteral("%1: module %2, profile %3").arg(name, quoted(shownValue(*row)), quoted(value)));
    }
    for (const PropItem& row : rows)
        if (profile.values.count(row.key) == 0)
            report(QStringLiteral("%1: module %2, not in the profile").arg(row.key, quoted(shownValue(row))));
    return differences == 0 ? kExitOk : kExitDiffers;
}

int runApply(CommandContext& context)
{
    if (context.words.size() != 1)
        usageError(QStringLiteral("apply takes one profile file"));
    const Profile profile = readProfile(context.words[0]);
    // --modules hands the profile to the batch apply, which opens every module listed in the CSV
    // file itself.
    if (context.args.has("modules"))
        return runApplyBatch(context, profile);
    ApplyRequest request;
    request.profile = profile.values;
    request.include = context.args.valueOr("include", {}).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Profile values, unlike set's named values, pass through profileMaySet, and their refusals
    // exit as failures rather than usage errors.
    return applyAndReport(context, request, false, QStringLiteral("the module already has the profile's values"));
}

int runReset(CommandContext& context)
{
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    // Login is required before the restart is sent.
    link.requireLogin();
    if (!link.api().ResetDev(link.handle()))
        link.failCall(QStringLiteral("reset failed"));
    printLine(QStringLiteral("the module restarts"));
    return kExitOk;
}

int runFactoryReset(CommandContext& context)
{
    // Consent is asked before the module is opened.
    requireConsent(context.args.has("yes"), QStringLiteral("module"));
    CModuleLink link(context.radioCore, context.texts);
    openModule(link, context);
    link.requireLogin();
    if (!link.api().ResetToDefault(link.handle()))
        link.failCall(QStringLiteral("factory reset failed"));
    printLine(QStringLiteral("factory settings restored"));
    return kExitOk;
}

} // namespace

std::vector<std::pair<QString, QString>> parseAssignments(const QStringList& words)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& word : words) {
        const qsizetype eq = word.indexOf(QLatin1Char('='));
        // indexOf gives -1 without '=' and 0 for an empty name, and both are refused. The value is
        // everything after the first '=', so "A=b=c" gives A and b=c, and "A=" gives an empty
        // value.
        if (eq <= 0)
            usageError(QStringLiteral("\"%1\" is not NAME=VALUE").arg(word));
        pairs.emplace_back(word.left(eq), word.mid(eq + 1));
    }
    return pairs;
}

void openModule(CModuleLink& link, const CommandContext& context)
{
    // Connection options come from the command line, and the module's rows are loaded before any
    // handler uses the link.
    link.open(connectionFromArgs(context.args));
    link.loadModule();
}

QStringList applyValues(CModuleLink& link, const ApplyRequest& request, bool namedIsUsage)
{
    // This copy of the rows as loaded is where findRow looks names up, and changes are measured
    // against it.
    const std::vector<PropItem> before = link.lists()->items;
    CPropertyGridModel grid(link.texts());
    grid.Load(before);
    QStringList refusals;
    // Profile values come first and named values after, so a name in both ends up with the named
    // value. A profile name the module lacks only draws a warning.
    for (const auto& [name, value] : request.profile) {
        const PropItem* row = findRow(before, name);
        if (row == nullptr)
            printError(QStringLiteral("%1: not a setting of this module, left out").arg(name));
        else if (profileMaySet(*row, value, request.include))
            refusals << setInGrid(grid, *row, value);
    }
    // Named values skip profileMaySet: each one is checked, and an unknown name is a refusal.
    for (const auto& [name, value] : request.named) {
        const PropItem* row = findRow(before, name);
        refusals << (row == nullptr ? QStringLiteral("%1 is not a setting of this module").arg(name)
                                    : setInGrid(grid, *row, value));
    }
    // setInGrid returns an empty string on success; those strings are removed so that only
    // refusals remain.
    refusals.removeAll(QString());
    // Any refusal stops the whole request before submitRows, with a usage exit for set and a
    // failed exit for apply.
    if (!refusals.isEmpty())
        failWith(namedIsUsage ? kExitUsage : kExitFailed,
            refusals.join(QStringLiteral("; ")) + QStringLiteral("; nothing was sent"));
    const std::vector<PropItem> edited = grid.Rows();
    QStringList changes;
    // Rows are paired by index, so this relies on the grid's Rows keeping the loaded order and
    // count.
    for (size_t i = 0; i < edited.size(); ++i)
        if (edited[i].value != before[i].value)
            changes << changeLine(before[i], edited[i]);
    // When no value changed, nothing is submitted and no login is needed.
    if (!changes.isEmpty())
        submitRows(link, edited);
    return changes;
}

const std::vector<CommandSpec>& moduleCommands()
{
    // Built on the first call and shared afterwards.
    static const std::vector<CommandSpec> commands = {
        { "read", "[--json] [--save FILE]", "Every setting of the module as NAME<TAB>VALUE.",
            "--json prints {\"device\": {...}, \"properties\": {NAME: VALUE}} instead; --save FILE writes that\n"
            "document as a profile for diff and apply. Values are the texts RadioDesk's grid shows\n"
            "(and set accepts); the password is shown as \"*\".",
            { "json", "save=" }, true, runRead },
        { "set", "NAME=VALUE ...", "Changes settings in one write and prints what changed.",
            "An unknown NAME, a read-only setting or a value the setting cannot take is refused\n"
            "before anything is sent (exit 2). Options take their text or RadioCore's option text.",
            {}, true, runSet },
        { "diff", "PROFILE", "The module's values against a saved profile, one line per difference.",
            "Exit 1 when they differ, 0 when they agree. The password is not compared.", {}, true, runDiff },
        { "apply", "PROFILE [--include NAME,...] [--modules FILE]", "Writes a profile's writable values.",
            "Read-only settings and the password are left out; so are the identity settings MyAddr,\n"
            "MyMAC and DevID unless named with --include. --modules FILE applies the profile to many\n"
            "modules: a CSV file whose header names connection options (port, baud, data-bits,\n"
            "stop-bits, parity, tcp, udp, type, remote, password, timeout) and settings; a setting's\n"
            "cell overrides the profile for that module. One audit line per module: ok (nothing to\n"
            "change), changed (and what) or failed (and why); exit 3 when any failed.",
            { "include=", "modules=" }, true, runApply },
        { "reset", "", "Restarts the module.", "", {}, true, runReset },
        { "factory-reset", "--yes", "Restores the module's factory settings.",
            "Asks on a terminal; without one, --yes is required.", { "yes" }, true, runFactoryReset },
    };
    return commands;
}
