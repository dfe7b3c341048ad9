#pragma once

#include <string>

// Installs handlers for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// on an alternate stack of the calling thread. On a crash the handler writes
// "<dumpDir>/<version>_<YYYYmmddHHMMSS>.dmp" (signal, fault address, backtrace and
// the memory map), tells standard error where it is, and re-raises the signal so the
// process ends as it would have. dumpDir is created at crash time when missing.
// Returns false when a handler could not be installed.
bool InstallCrashHandler(const std::string& dumpDir, const std::string& versionText);

// The folder the program's dumps go to: "dump" in the program folder, or in the
// per-user folder when the program folder is not writable.
std::string DefaultDumpDir();
