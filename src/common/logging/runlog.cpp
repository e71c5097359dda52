#include "common/logging/runlog.h"

#include "common/logging/logger.h"

#include <QFile>

const QString RunLog::lineFormat = QStringLiteral("%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{threadid}] %{message}\n");

namespace {
// Runs before the appender opens the file.
const QString& rotated(const QString& path)
{
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    QFile::rename(path, backup);
    return path;
}
}  // namespace

RunLog::RunLog(const QString& path) : m_appender(rotated(path))
{
    m_appender.setFormat(lineFormat);
    loggerInstance()->registerAppender(&m_appender);
}

RunLog::~RunLog()
{
    loggerInstance()->removeAppender(&m_appender);
}
