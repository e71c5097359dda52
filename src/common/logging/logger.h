#pragma once

#include <QDebug>
#include <QList>
#include <QString>

#include <mutex>

class AbstractAppender;

// Process-wide logger. Every log line carries its level, the source file,
// line and function of the caller; the registered appenders decide how a
// record is written. Qt's own messages (qDebug, qWarning, ...) are routed
// here as well once the first appender is registered.
class Logger
{
public:
    enum LogLevel { Trace = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };

    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    static QString levelToString(LogLevel level);

    // The logger does not take ownership; an appender must be removed
    // before it is destroyed.
    void registerAppender(AbstractAppender* appender);
    void removeAppender(AbstractAppender* appender);

    void write(LogLevel level, const char* file, int line, const char* function,
               const QString& message);

private:
    // Standard mutexes, so that ThreadSanitizer sees the locking.
    std::recursive_mutex m_lock;
    QList<AbstractAppender*> m_appenders;
    bool m_qtHandlerInstalled = false;
};

Logger* loggerInstance();

// Collects one log line item by item and hands it to the logger when it
// goes out of scope. Items are separated by one blank, texts unquoted.
class MessageLogger
{
public:
    MessageLogger(Logger* logger, Logger::LogLevel level, const char* file, int line,
                  const char* function)
        : m_logger(logger), m_level(level), m_file(file), m_line(line), m_function(function)
    {
    }
    MessageLogger(const MessageLogger&) = delete;
    MessageLogger& operator=(const MessageLogger&) = delete;
    ~MessageLogger();

    QDebug write();
    void write(const char* message);

private:
    Logger* m_logger;
    Logger::LogLevel m_level;
    const char* m_file;
    int m_line;
    const char* m_function;
    QString m_message;
};

#define LOG_TRACE MessageLogger(loggerInstance(), Logger::Trace, __FILE__, __LINE__, Q_FUNC_INFO).write
#define LOG_DEBUG MessageLogger(loggerInstance(), Logger::Debug, __FILE__, __LINE__, Q_FUNC_INFO).write
#define LOG_INFO MessageLogger(loggerInstance(), Logger::Info, __FILE__, __LINE__, Q_FUNC_INFO).write
#define LOG_WARNING MessageLogger(loggerInstance(), Logger::Warning, __FILE__, __LINE__, Q_FUNC_INFO).write
#define LOG_ERROR MessageLogger(loggerInstance(), Logger::Error, __FILE__, __LINE__, Q_FUNC_INFO).write
#define LOG_FATAL MessageLogger(loggerInstance(), Logger::Fatal, __FILE__, __LINE__, Q_FUNC_INFO).write
