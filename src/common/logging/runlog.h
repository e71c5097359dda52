#pragma once

#include "common/logging/fileappender.h"

#include <QString>

// The log file of one run of a program. At construction the previous log is
// rotated (it becomes the ".bak" file, older backups move one place back;
// missing files are no failure), then a file appender on path with the
// programs' line format is registered with the logger. While the program
// runs, the file is rotated the same way whenever it reaches
// maxFileBytes, so that a long session cannot fill the disk. The destructor
// unregisters the appender, so a later run in the same process (the
// start-up tests) rotates a file no appender still writes to. GUI thread.
//
// The file takes information and above: a day's session of a connected
// device then stays within the rotation, its start still on disk. Debug
// lines (traces of every device reply) are written only when the
// environment variable DEBUG_VARIABLE is set to anything but "" or "0" when
// the log is made.
class RunLog
{
public:
    // "dd-MM-yyyy HH:mm:ss.zzz [thread id] message".
    static const QString lineFormat;
    static constexpr const char* DEBUG_VARIABLE = "KL_LOG_DEBUG";
    static constexpr qint64 MAX_FILE_BYTES = 10 * 1024 * 1024;
    // ".bak", ".bak.1" and ".bak.2": with the running log at most 40 MiB.
    static constexpr int BACKUP_COUNT = 3;

    explicit RunLog(const QString& path, qint64 maxFileBytes = MAX_FILE_BYTES);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    FileAppender m_appender;
};
