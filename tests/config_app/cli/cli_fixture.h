/*
 * Runs radiodesk-cli as a separate program and starts radiosim children for it to talk to. runCli
 * launches the tool, waits for it and gathers the exit code and both output streams into a CliRun.
 * CSimulatedModule starts a radiosim, takes its port from the ready line, and answers state
 * queries and commands, so tests can compare what the tool prints with what the simulator holds.
 */
#pragma once

// radiodesk-cli run as a program against simulators started by the test.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// What --help, usage errors and failures print; the run ends within the time-out.
inline CliRun runCli(const QStringList& arguments, int timeoutMs = 60000)
{
    QProcess process;
    process.setProgram(QString::fromStdString(testsupport::binDir() + "/radiodesk-cli"));
    process.setArguments(arguments);
    process.start();
    // Closing stdin at once means a tool that reads input gets end-of-file instead of hanging
    // until the time-out.
    process.closeWriteChannel();
    CliRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    // A crash or kill yields -1, which never matches an expected exit code of 0, 2 or 3.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One radiosim on its own pseudo-terminal.
class CSimulatedModule {
public:
    // If the simulator fails to start or prints no ready line within 10 s, m_port stays empty and
    // ready() reports false.
    explicit CSimulatedModule(std::vector<std::string> arguments = {})
    {
        arguments.insert(arguments.begin(), { "radiosim", "--quiet" });
        if (!m_sim.start(arguments))
            return;
        std::string line;
        if (m_sim.waitForLine("radiosim ready ", 10000, &line))
            m_port = QString::fromStdString(line.substr(line.find("ready ") + 6));
    }
    bool ready() const { return !m_port.isEmpty(); }
    const QString& port() const { return m_port; }
    QStringList link() const { return { QStringLiteral("--port"), m_port }; }

    QJsonObject state(const std::string& which = {})
    {
        const std::string line = m_sim.ask(which.empty() ? "state" : "state " + which, "state ");
        // The text after the six-character "state " prefix is the JSON; a shorter reply parses as
        // an empty object.
        return QJsonDocument::fromJson(QByteArray::fromStdString(line.size() > 6 ? line.substr(6) : "{}")).object();
    }
    QJsonObject local() { return state().value(QStringLiteral("local")).toObject(); }
    bool command(const std::string& text) { return m_sim.ask(text, "ok") == "ok"; }

private:
    testsupport::ChildProcess m_sim;
    QString m_port;
};
