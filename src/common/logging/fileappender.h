#pragma once

#include "common/logging/abstractstringappender.h"

#include <QFile>
#include <QTextStream>

// Appends formatted log lines to a file, flushing after each line so that
// nothing is lost when the program dies.
class FileAppender : public AbstractStringAppender
{
public:
    explicit FileAppender(const QString& fileName);
    ~FileAppender() override;

    QString fileName() const;
    bool isOpen() const;

protected:
    void append(const QDateTime& time, Logger::LogLevel level, const char* file, int line,
                const char* function, const QString& message) override;

private:
    QFile m_file;
    QTextStream m_stream;
};
