#include "common/logging/fileappender.h"

#include <cstdio>

FileAppender::FileAppender(const QString& fileName) : m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        std::fprintf(stderr, "Cannot open the log file %s\n", qPrintable(fileName));
    else
        m_stream.setDevice(&m_file);
    m_stream.setCodec("UTF-8");
}

FileAppender::~FileAppender()
{
    m_stream.flush();
}

QString FileAppender::fileName() const
{
    return m_file.fileName();
}

bool FileAppender::isOpen() const
{
    return m_file.isOpen();
}

void FileAppender::append(const QDateTime& time, Logger::LogLevel level, const char* file,
                          int line, const char* function, const QString& message)
{
    if (!m_file.isOpen())
        return;
    m_stream << formattedString(time, level, file, line, function, message);
    m_stream.flush();
}
