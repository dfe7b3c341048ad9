#pragma once

#include <QString>

#include "core/observer.h"

// The program's log: lines go to the attached observers (the output controller,
// which shows them in the data terminal). Debug lines are dropped.
class CLog : public CObservable {
public:
    static CLog& Instance();

    // Appends "\r\n" and notifies, unless level is LOG_DEBUG.
    void Write(const QString& text, int level);
};
