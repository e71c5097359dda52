#pragma once

#include "common/logging/fileappender.h"

#include <QString>

// The log file of one run of a program. At construction the previous log is
// moved to the same name with ".bak" appended (replacing an older backup;
// a missing log or backup is no failure), then a file appender on path with
// the programs' line format is registered with the logger. The destructor
// unregisters it, so a later run in the same process (the start-up tests)
// rotates a file no appender still writes to. GUI thread.
class RunLog
{
public:
    // "dd-MM-yyyy HH:mm:ss.zzz [thread id] message".
    static const QString lineFormat;

    explicit RunLog(const QString& path);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    FileAppender m_appender;
};
