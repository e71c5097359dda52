#pragma once

#include "common/logging/abstractappender.h"

#include <QString>

// An appender that turns a record into text through a format with the
// placeholders %{time}{date-time format}, %{threadid}, %{type}, %{Type},
// %{file}, %{line}, %{function} and %{message}.
class AbstractStringAppender : public AbstractAppender
{
public:
    AbstractStringAppender();

    QString format() const;
    void setFormat(const QString& format);

    QString formattedString(const QDateTime& time, Logger::LogLevel level, const char* file,
                            int line, const char* function, const QString& message) const;

private:
    mutable std::mutex m_formatLock;
    QString m_format;
};
