/*
 * Parses a command line against a list of known options into a map of option values plus the words
 * that are not options, in order. It also converts option texts into range-checked integers and
 * 16-bit hex addresses. Every problem ends in usageError, which throws CliFailure with kExitUsage
 * and never returns, so callers see only checked results.
 */
#include "cli/cli_args.h"

#include "cli/cli_failure.h"

namespace {

// The returned pointer points into `known` and is valid only while that vector lives.
const CCliArgs::OptionSpec* findSpec(const std::vector<CCliArgs::OptionSpec>& known, const QString& name)
{
    for (const auto& spec : known)
        if (name == QLatin1String(spec.name))
            return &spec;
    return nullptr;
}

} // namespace

CCliArgs CCliArgs::parse(const QStringList& arguments, const std::vector<OptionSpec>& known)
{
    CCliArgs args;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // Plain words, anything after the first "--", and any later "--" are kept as words. For
        // example, "read -- --port" gives the words ["read", "--port"].
        if (optionsEnded || !word.startsWith(QLatin1String("--")) || word == QLatin1String("--")) {
            if (word == QLatin1String("--") && !optionsEnded)
                optionsEnded = true;
            else
                args.m_words << word;
            continue;
        }
        QString name = word.mid(2);
        std::optional<QString> inlineValue;
        // "--baud=9600" gives the name "baud" and the inline value "9600". "--name=" gives an
        // empty inline value.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            inlineValue = name.mid(eq + 1);
            name.truncate(eq);
        }
        const OptionSpec* spec = findSpec(known, name);
        // usageError throws, so spec is non-null from here on.
        if (spec == nullptr)
            usageError(QStringLiteral("unknown option --%1 (see --help)").arg(name));
        // "--port a --port=b" fails at the second one, because names are compared after the inline
        // value has been removed.
        if (args.m_options.count(name) != 0)
            usageError(QStringLiteral("--%1 is given twice").arg(name));
        if (!spec->takesValue) {
            if (inlineValue)
                usageError(QStringLiteral("--%1 takes no value").arg(name));
            // A flag is stored with an empty value so that has() finds it.
            args.m_options[name] = QString();
            continue;
        }
        // A separate value is the next word whatever it looks like, so "--password --x" gives the
        // password "--x".
        if (!inlineValue) {
            if (i + 1 >= arguments.size())
                usageError(QStringLiteral("--%1 needs a value").arg(name));
            inlineValue = arguments[++i];
        }
        args.m_options[name] = *inlineValue;
    }
    return args;
}

std::optional<QString> CCliArgs::value(const char* name) const
{
    const auto found = m_options.find(QString::fromLatin1(name));
    if (found == m_options.end())
        return std::nullopt;
    return found->second;
}

QString CCliArgs::valueOr(const char* name, const QString& fallback) const
{
    return value(name).value_or(fallback);
}

int CCliArgs::intValue(const char* name, int fallback, int min, int max) const
{
    const std::optional<QString> text = value(name);
    if (!text)
        return fallback;
    // The error names the option with its dashes, for example "--timeout must be a number from
    // ...".
    return parseIntArgument(*text, QStringLiteral("--") + QLatin1String(name), min, max);
}

QStringList CCliArgs::optionNames() const
{
    QStringList names;
    // std::map keeps the keys sorted, so the names come out in alphabetical order rather than
    // command-line order.
    for (const auto& [name, value] : m_options)
        names << name;
    return names;
}

int parseIntArgument(const QString& text, const QString& what, int min, int max)
{
    bool ok = false;
    // Spaces around the text are trimmed. The value is read as 64-bit before the range check, so
    // "99999999999" is rejected instead of wrapping.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < min || value > max)
        usageError(
            QStringLiteral("%1 must be a number from %2 to %3, not \"%4\"").arg(what).arg(min).arg(max).arg(text));
    return static_cast<int>(value);
}

uint16_t parseAddressArgument(const QString& text, const QString& what)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // For example, "0x1A2B" gives the digits "1A2B" and the value 6699. A bare "0x" leaves no
    // digits, and "00001" has five digits, so both are rejected.
    if (!ok || digits.isEmpty() || digits.size() > 4 || value > 0xFFFF)
        usageError(QStringLiteral("%1 must be a hex address such as 0x0002, not \"%2\"").arg(what, text));
    return static_cast<uint16_t>(value);
}
