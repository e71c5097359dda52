#include "abstractappender.h"

#include <QMutexLocker>

Logger::LogLevel AbstractAppender::detailsLevel() const
{
    QMutexLocker locker(&m_levelLock);
    return m_detailsLevel;
}

void AbstractAppender::setDetailsLevel(Logger::LogLevel level)
{
    QMutexLocker locker(&m_levelLock);
    m_detailsLevel = level;
}

void AbstractAppender::write(const QDateTime& time, Logger::LogLevel level, const char* file,
                             int line, const char* function, const QString& message)
{
    if (level < detailsLevel())
        return;
    QMutexLocker locker(&m_writeLock);
    append(time, level, file, line, function, message);
}
