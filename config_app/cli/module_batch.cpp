// apply --modules: one profile over many modules, listed in a CSV file.
#include <QFile>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/module_commands.h"
#include "cli/module_link.h"
#include "cli/module_values.h"

namespace {

// One CSV line: fields separated by commas, a field in double quotes may hold
// commas and doubled quotes.
QStringList splitCsvLine(const QString& line, bool* ok)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote, so "a""b" gives a"b; a single quote
            // closes the quoted part.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            // A quote outside a quoted part opens one anywhere in the field, and the quote itself
            // is not kept.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // Every field is trimmed, including spaces that stood at the ends inside its quotes.
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so a line with n commas gives n + 1 fields. A quote left
    // open sets ok to false.
    fields << field.trimmed();
    *ok = !quoted;
    return fields;
}

struct BatchModule {
    // This is the line number in the CSV file, counting blank and comment lines.
    int line = 0;
    ConnectionOptions connection;
    std::vector<std::pair<QString, QString>> settings;
};

std::vector<BatchModule> readBatch(const QString& path, const ConnectionOptions& defaults)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QStringList header;
    std::vector<BatchModule> modules;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        // Blank lines and lines starting with # are skipped but still counted.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        bool ok = false;
        const QStringList fields = splitCsvLine(line, &ok);
        // After the header, each row must have exactly as many fields as the header.
        if (!ok || (!header.isEmpty() && fields.size() != header.size()))
            fail(QStringLiteral("%1 line %2: expected %3 fields").arg(path).arg(number).arg(header.size()));
        if (header.isEmpty()) {
            header = fields;
            continue;
        }
        BatchModule module { number, defaults, {} };
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // An empty cell leaves the default connection option or the profile's value in place.
            if (fields[i].isEmpty())
                continue;
            // Header names that are connection options set this module's connection; every other
            // column is a setting.
            if (isConnectionOption(header[i]))
                applyConnectionOption(module.connection, header[i], fields[i]);
            else
                module.settings.emplace_back(header[i], fields[i]);
        }
        modules.push_back(std::move(module));
    }
    // A file with no header fails, while a header with no rows gives an empty list and so no audit
    // lines.
    if (header.isEmpty())
        fail(QStringLiteral("%1 lists no modules").arg(path));
    return modules;
}

QString auditLine(const BatchModule& module, const QString& status, const QString& detail)
{
    return QStringLiteral("%1\t%2\t%3").arg(module.connection.describe(), status, detail);
}

} // namespace

// Applies the profile to every module of the file; one audit line each.
int runApplyBatch(CommandContext& context, const Profile& profile)
{
    // The command-line connection options are the base that every row starts from.
    const ConnectionOptions defaults = connectionFromArgs(context.args);
    const std::vector<BatchModule> modules = readBatch(*context.args.value("modules"), defaults);
    int failed = 0;
    for (const BatchModule& module : modules) {
        ApplyRequest request;
        request.profile = profile.values;
        // The cells go in as named values, which applyValues applies after the profile's, so a
        // cell overrides the profile for that module.
        request.named = module.settings;
        request.include = context.args.valueOr("include", {}).split(QLatin1Char(','), Qt::SkipEmptyParts);
        try {
            // Each module gets its own link inside the try, so a failure on one is reported as an
            // audit line and the loop goes on.
            CModuleLink link(context.radioCore, context.texts);
            link.open(module.connection);
            link.loadModule();
            const QStringList changes = applyValues(link, request, false);
            printLine(changes.isEmpty()
                    ? auditLine(module, QStringLiteral("ok"), QStringLiteral("nothing to change"))
                    : auditLine(module, QStringLiteral("changed"), changes.join(QStringLiteral("; "))));
        } catch (const CliFailure& failure) {
            ++failed;
            printLine(auditLine(module, QStringLiteral("failed"), failure.message));
        }
    }
    // Example: two failures among five modules end with "2 of 5 modules failed", printed after all
    // five audit lines.
    if (failed > 0)
        fail(QStringLiteral("%1 of %2 modules failed").arg(failed).arg(modules.size()));
    return kExitOk;
}
