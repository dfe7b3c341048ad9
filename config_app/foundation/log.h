#pragma once

#include <QString>

#include "foundation/observer.h"

// Levels of CLog::Write.
constexpr int LOG_ERROR = 1;
constexpr int LOG_INFO = 2;
constexpr int LOG_DEBUG = 3;

// The program's log: lines go to the attached observers (the output controller,
// which shows them in the data terminal). Debug lines are dropped.
class CLog : public CObservable {
public:
    static CLog& Instance();

    // Appends "\r\n" and notifies, unless level is LOG_DEBUG.
    void Write(const QString& text, int level);
};
