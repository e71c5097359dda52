/*
 * Sets up the log of one run. The helper rotates the previous file during member initialisation,
 * before the appender opens it. The constructor then sets the format and level and registers the
 * appender.
 */
#include "common/logging/runlog.h"

#include "common/logging/logger.h"

#include <QByteArray>
#include <QtGlobal>

const QString RunLog::lineFormat = QStringLiteral("%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{threadid}] %{message}\n");

namespace {
// Runs before the appender opens the file.
const QString& rotated(const QString& path)
{
    FileAppender::rotate(path, RunLog::BACKUP_COUNT);
    return path;
}
}  // namespace

RunLog::RunLog(const QString& path, qint64 maxFileBytes)
    : m_appender(rotated(path), maxFileBytes, BACKUP_COUNT)
{
    m_appender.setFormat(lineFormat);
    const QByteArray debug = qgetenv(DEBUG_VARIABLE);
    // Any value other than empty or "0", e.g. "1" or "yes", turns debug lines on.
    const bool withDebug = !debug.isEmpty() && debug != "0";
    m_appender.setDetailsLevel(withDebug ? Logger::Debug : Logger::Info);
    loggerInstance()->registerAppender(&m_appender);
    if (withDebug)
        LOG_INFO() << "Debug lines are written:" << DEBUG_VARIABLE << "is set";
}

RunLog::~RunLog()
{
    loggerInstance()->removeAppender(&m_appender);
}
