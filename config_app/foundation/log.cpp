#include "foundation/log.h"

CLog& CLog::Instance()
{
    // Never destroyed: controllers that detach from it may outlive static objects.
    static CLog* log = new CLog;
    return *log;
}

void CLog::Write(const QString& text, int level)
{
    if (level == LOG_DEBUG)
        return;
    Notify(text + QStringLiteral("\r\n"));
}
