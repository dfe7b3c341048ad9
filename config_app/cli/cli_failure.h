#pragma once

#include <QString>

// Exit codes of radiodesk-cli.
constexpr int kExitOk = 0;
constexpr int kExitDiffers = 1; // diff: the module and the profile differ
constexpr int kExitUsage = 2; // the command line is wrong; nothing was sent
constexpr int kExitFailed = 3; // the module, the gateway or a file said no

// Ends a command: main prints the message on standard error and exits with the
// code. Commands throw it instead of threading results through every step.
struct CliFailure {
    int exitCode = kExitFailed;
    QString message;
};

[[noreturn]] inline void failWith(int exitCode, const QString& message)
{
    throw CliFailure { exitCode, message };
}
[[noreturn]] inline void fail(const QString& message)
{
    failWith(kExitFailed, message);
}
[[noreturn]] inline void usageError(const QString& message)
{
    failWith(kExitUsage, message);
}
