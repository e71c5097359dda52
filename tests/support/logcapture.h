#pragma once

#include "common/logging/abstractappender.h"
#include "common/logging/logger.h"

#include <QStringList>

#include <mutex>

// Registers itself with the logger for its lifetime and keeps every
// message, so a test can check what a piece of code logged.
class LogCapture : public AbstractAppender
{
public:
    LogCapture()
    {
        setDetailsLevel(Logger::Trace);
        loggerInstance()->registerAppender(this);
    }
    ~LogCapture() override { loggerInstance()->removeAppender(this); }

    QStringList messages() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_messages;
    }
    QList<Logger::LogLevel> levels() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_levels;
    }
    // True when some message contains the text.
    bool contains(const QString& text) const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        for (const QString& m : m_messages)
            if (m.contains(text))
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_messages.clear();
        m_levels.clear();
    }

protected:
    void append(const QDateTime&, Logger::LogLevel level, const char*, int, const char*,
                const QString& message) override
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_messages.append(message);
        m_levels.append(level);
    }

private:
    mutable std::mutex m_lock;
    QStringList m_messages;
    QList<Logger::LogLevel> m_levels;
};
