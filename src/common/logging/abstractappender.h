#pragma once

#include "common/logging/logger.h"

#include <QDateTime>

#include <mutex>

// Receives every log record at or above its detail level.
class AbstractAppender
{
public:
    AbstractAppender() = default;
    virtual ~AbstractAppender() = default;
    AbstractAppender(const AbstractAppender&) = delete;
    AbstractAppender& operator=(const AbstractAppender&) = delete;

    Logger::LogLevel detailsLevel() const;
    void setDetailsLevel(Logger::LogLevel level);

    // Called by the logger from any thread; serialised per appender.
    void write(const QDateTime& time, Logger::LogLevel level, const char* file, int line,
               const char* function, const QString& message);

protected:
    virtual void append(const QDateTime& time, Logger::LogLevel level, const char* file,
                        int line, const char* function, const QString& message) = 0;

private:
    std::recursive_mutex m_writeLock;
    mutable std::mutex m_levelLock;
    Logger::LogLevel m_detailsLevel = Logger::Debug;
};
