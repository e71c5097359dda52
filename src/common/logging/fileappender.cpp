/*
 * Writes formatted records to a file through a UTF-8 text stream. When a write brings the file to
 * the size limit, the stream is detached, the file closed and renamed by rotate, and the same name
 * reopened for appending. While the file is not open, records are dropped.
 */
#include "common/logging/fileappender.h"

#include <algorithm>
#include <cstdio>

FileAppender::FileAppender(const QString& fileName, qint64 maxFileBytes, int backupCount)
    : m_file(fileName), m_maxFileBytes(maxFileBytes), m_backupCount(std::max(1, backupCount))
{
    open();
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

QString FileAppender::backupName(const QString& fileName, int index)
{
    const QString first = fileName + QStringLiteral(".bak");
    return index == 0 ? first : first + QLatin1Char('.') + QString::number(index);
}

void FileAppender::rotate(const QString& fileName, int backupCount)
{
    // With backupCount 3, oldest is 2: ".bak.2" is removed, ".bak.1" becomes ".bak.2", ".bak"
    // becomes ".bak.1", then the file becomes ".bak". Renaming from the oldest down keeps each
    // rename from meeting an existing target.
    const int oldest = std::max(1, backupCount) - 1;
    QFile::remove(backupName(fileName, oldest));
    for (int index = oldest; index > 0; --index)
        QFile::rename(backupName(fileName, index - 1), backupName(fileName, index));
    QFile::rename(fileName, backupName(fileName, 0));
}

bool FileAppender::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "Cannot open the log file %s\n", qPrintable(m_file.fileName()));
        return false;
    }
    // Setting the device resets the codec.
    m_stream.setDevice(&m_file);
    m_stream.setCodec("UTF-8");
    return true;
}

void FileAppender::append(const QDateTime& time, Logger::LogLevel level, const char* file,
                          int line, const char* function, const QString& message)
{
    if (!m_file.isOpen())
        return;
    m_stream << formattedString(time, level, file, line, function, message);
    m_stream.flush();
    // The size is checked after the flush, so the line that reaches the limit stays in the old
    // file.
    if (m_maxFileBytes <= 0 || m_file.size() < m_maxFileBytes)
        return;
    // The stream is detached before the file closes. If the reopen fails, the appender stays
    // closed and later records are dropped.
    m_stream.setDevice(nullptr);
    m_file.close();
    rotate(m_file.fileName(), m_backupCount);
    open();
}
