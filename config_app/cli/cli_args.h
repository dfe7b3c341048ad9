#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The command line: options (each given once, "--name value" or "--name=value",
// flags without a value) and the words that are not options, in order.
class CCliArgs {
public:
    struct OptionSpec {
        const char* name; // without the dashes
        bool takesValue;
    };

    // Reads argv[1..]. An option outside `known`, an option without its value,
    // or one given twice is a usage error (CliFailure with kExitUsage).
    static CCliArgs parse(const QStringList& arguments, const std::vector<OptionSpec>& known);

    bool has(const char* name) const { return m_options.count(QString::fromLatin1(name)) != 0; }
    std::optional<QString> value(const char* name) const;
    QString valueOr(const char* name, const QString& fallback) const;
    // A decimal option in [min, max]; usage error otherwise.
    int intValue(const char* name, int fallback, int min, int max) const;
    const QStringList& words() const { return m_words; }
    // The options given, for checking them against a command's list.
    QStringList optionNames() const;

private:
    std::map<QString, QString> m_options;
    QStringList m_words;
};

// A decimal number in [min, max], or a usage error naming `what`.
int parseIntArgument(const QString& text, const QString& what, int min, int max);
// A 16-bit network address in hex ("0x1A2B" or "1a2b"), or a usage error.
uint16_t parseAddressArgument(const QString& text, const QString& what);
