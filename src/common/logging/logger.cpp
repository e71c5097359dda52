/*
 * Fans each record out to the registered appenders under one recursive lock and routes Qt's
 * messages into the same path. The LOG_ macros build a line in a temporary MessageLogger, whose
 * destructor calls write at the end of the statement. Because the lock is recursive, an appender
 * that logs from inside write on the same thread does not deadlock.
 */
#include "common/logging/logger.h"

#include "common/logging/abstractappender.h"

#include <QDateTime>

#include <cstdio>

namespace
{
Logger::LogLevel levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return Logger::Debug;
    case QtInfoMsg: return Logger::Info;
    case QtWarningMsg: return Logger::Warning;
    // Qt's critical level maps to Error; Trace has no Qt counterpart.
    case QtCriticalMsg: return Logger::Error;
    case QtFatalMsg: return Logger::Fatal;
    }
    return Logger::Debug;
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    loggerInstance()->write(levelOf(type), context.file, context.line, context.function, message);
    // A fatal message is written first and the process then aborts, so the handler never returns
    // for it.
    if (type == QtFatalMsg)
        std::abort();
}
} // namespace

Logger::Logger() = default;

Logger::~Logger()
{
    // Qt's default handler is restored only if this logger installed its own.
    if (m_qtHandlerInstalled)
        qInstallMessageHandler(nullptr);
}

QString Logger::levelToString(LogLevel level)
{
    switch (level) {
    case Trace: return QStringLiteral("Trace");
    case Debug: return QStringLiteral("Debug");
    case Info: return QStringLiteral("Info");
    case Warning: return QStringLiteral("Warning");
    case Error: return QStringLiteral("Error");
    case Fatal: return QStringLiteral("Fatal");
    }
    return QString();
}

void Logger::registerAppender(AbstractAppender* appender)
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    // Null and already registered appenders are ignored, so no appender receives a record twice.
    if (!appender || m_appenders.contains(appender))
        return;
    m_appenders.append(appender);
    // The Qt handler is installed once, with the first appender, and stays installed after every
    // appender has been removed.
    if (!m_qtHandlerInstalled) {
        qInstallMessageHandler(qtMessageHandler);
        m_qtHandlerInstalled = true;
    }
}

void Logger::removeAppender(AbstractAppender* appender)
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    m_appenders.removeAll(appender);
}

void Logger::write(LogLevel level, const char* file, int line, const char* function,
                   const QString& message)
{
    std::lock_guard<std::recursive_mutex> locker(m_lock);
    // Taken under the lock: lines carry their times in the order they are
    // written, and glibc's time-zone state, which the local time reads, is
    // only ever touched by one thread of ours at a time.
    const QDateTime now = QDateTime::currentDateTime();
    // With no appender, warnings and above go to stderr and lower levels are dropped.
    if (m_appenders.isEmpty()) {
        if (level >= Warning)
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    for (AbstractAppender* appender : qAsConst(m_appenders))
        appender->write(now, level, file, line, function, message);
}

Logger* loggerInstance()
{
    static Logger instance;
    return &instance;
}

MessageLogger::~MessageLogger()
{
    if (m_logger)
        m_logger->write(m_level, m_file, m_line, m_function, m_message);
}

QDebug MessageLogger::write()
{
    // The QDebug writes into m_message, putting a blank between items; noquote leaves strings
    // unquoted.
    QDebug stream(&m_message);
    return stream.noquote();
}

void MessageLogger::write(const char* message)
{
    // Replaces the message rather than adding to it, for the LOG_INFO("text") form.
    m_message = QString::fromUtf8(message);
}
