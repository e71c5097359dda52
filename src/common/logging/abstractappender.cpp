/*
 * Drops records below the detail level and serialises calls to append. The level has its own lock,
 * so it can be read or changed while another thread is writing.
 */
#include "common/logging/abstractappender.h"


Logger::LogLevel AbstractAppender::detailsLevel() const
{
    std::lock_guard<std::mutex> locker(m_levelLock);
    return m_detailsLevel;
}

void AbstractAppender::setDetailsLevel(Logger::LogLevel level)
{
    std::lock_guard<std::mutex> locker(m_levelLock);
    m_detailsLevel = level;
}

void AbstractAppender::write(const QDateTime& time, Logger::LogLevel level, const char* file,
                             int line, const char* function, const QString& message)
{
    if (level < detailsLevel())
        return;
    std::lock_guard<std::recursive_mutex> locker(m_writeLock);
    append(time, level, file, line, function, message);
}
