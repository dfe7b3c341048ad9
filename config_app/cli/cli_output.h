#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Results go to standard output, progress and failures to standard error.
void printLine(const QString& line);
void printError(const QString& line);
// One JSON document on standard output.
void printJson(const QJsonValue& value);

bool stdinIsTerminal();
// Asks a yes/no question on the terminal; false without a terminal.
bool confirmOnTerminal(const QString& question);
// A factory reset goes ahead with --yes (`given`), or when the user agrees on
// the terminal; otherwise a usage error. `what`: "module" or "gateway".
void requireConsent(bool given, const QString& what);
// Reads a line without echo on the terminal; nullopt without a terminal.
std::optional<QString> readSecretOnTerminal(const QString& prompt);

// Progress of long work on standard error: a bar redrawn in place on a
// terminal, a line per tenth otherwise.
class CProgress {
public:
    explicit CProgress(QString what);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void update(double fraction); // 0 to 1
    void finish();

private:
    QString m_what;
    bool m_terminal;
    int m_shown = -1; // percent last drawn (terminal) or tenth last printed
    bool m_finished = false;
};
