/*
 * Writes the tool's output: results and JSON to standard output, errors, prompts and progress to
 * standard error, with every write flushed at once. Questions and secret input are read from
 * standard input only when it is a terminal; without one they give a refusal or nullopt instead of
 * waiting. CProgress redraws one bar in place on a terminal and prints a line per tenth elsewhere,
 * and finish or the destructor ends the bar's line.
 */
#include "cli/cli_output.h"

#include "cli/cli_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void writeLine(FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    // The byte count is passed, so the UTF-8 text is written as it is, with no format string to
    // interpret.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

constexpr int kBarWidth = 30;

} // namespace

void printLine(const QString& line)
{
    writeLine(stdout, line);
}

void printError(const QString& line)
{
    writeLine(stderr, line);
}

void printJson(const QJsonValue& value)
{
    QJsonDocument document;
    // Any value that is not an array is written as an object, and toObject gives an empty object
    // for a value that is not one.
    if (value.isArray())
        document.setArray(value.toArray());
    else
        document.setObject(value.toObject());
    const QByteArray text = document.toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

bool stdinIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool confirmOnTerminal(const QString& question)
{
    if (!stdinIsTerminal())
        return false;
    std::fprintf(stderr, "%s [y/N] ", question.toUtf8().constData());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    // Any other answer, the empty one included, counts as no.
    return answer == "y" || answer == "Y" || answer == "yes";
}

void requireConsent(bool given, const QString& what)
{
    // --yes skips the question. A refusal, or having no terminal, ends in a usage error that names
    // --yes.
    if (given
        || confirmOnTerminal(QStringLiteral("Restore the %1's factory settings? Its settings are lost.").arg(what)))
        return;
    usageError(QStringLiteral("factory-reset erases the %1's settings: add --yes").arg(what));
}

std::optional<QString> readSecretOnTerminal(const QString& prompt)
{
    if (!stdinIsTerminal())
        return std::nullopt;
    std::fprintf(stderr, "%s", prompt.toUtf8().constData());
    std::fflush(stderr);
    termios saved {};
    // If the terminal settings cannot be read, the line is read with echo left on.
    const bool canHide = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (canHide) {
        termios hidden = saved;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // Echo is restored whether or not the read succeeded.
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The newline the user typed was not echoed, so one is written here to end the prompt line.
    std::fputc('\n', stderr);
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line);
}

CProgress::CProgress(QString what)
    : m_what(std::move(what))
    , m_terminal(isatty(STDERR_FILENO) == 1)
{
}

CProgress::~CProgress()
{
    if (m_terminal && m_shown >= 0 && !m_finished)
        std::fputc('\n', stderr);
}

void CProgress::update(double fraction)
{
    // Percent is truncated, so 0.999 gives 99, and fractions outside 0 to 1 are clamped first.
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    if (m_terminal) {
        if (percent == m_shown)
            return;
        m_shown = percent;
        // Example: 45 percent fills 45 * 30 / 100 = 13 of the 30 cells.
        const int filled = percent * kBarWidth / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", m_what.toUtf8().constData(), std::string(filled, '#').c_str(),
            std::string(kBarWidth - filled, '.').c_str(), percent);
        std::fflush(stderr);
        return;
    }
    // Off a terminal, m_shown holds a tenth. Example: 0.37 gives 3, printed as 30%, and nothing
    // more is printed until 40%. Because m_shown starts at -1, the first update always prints,
    // even at 0%.
    const int tenth = percent / 10;
    if (tenth <= m_shown)
        return;
    m_shown = tenth;
    printError(QStringLiteral("%1: %2%").arg(m_what).arg(tenth * 10));
}

void CProgress::finish()
{
    if (m_finished)
        return;
    if (m_terminal && m_shown >= 0)
        std::fputc('\n', stderr);
    m_finished = true;
}
