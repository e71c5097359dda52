#pragma once

#include "common/logging/abstractstringappender.h"

#include <QFile>
#include <QTextStream>

// Appends formatted log lines to a file, flushing after each line so that
// nothing is lost when the program dies. With a size limit, the line that
// brings the file to the limit is the last one in it: the file is rotated
// (see rotate) and writing goes on in a new file, so a long session cannot
// fill the disk.
class FileAppender : public AbstractStringAppender
{
public:
    // maxFileBytes 0: no limit. backupCount: the rotated files kept (at
    // least one).
    explicit FileAppender(const QString& fileName, qint64 maxFileBytes = 0, int backupCount = 1);
    ~FileAppender() override;

    QString fileName() const;
    bool isOpen() const;

    // The name of a rotated file, index 0 the newest: the file name with
    // ".bak", then ".bak.1", ".bak.2" and so on.
    static QString backupName(const QString& fileName, int index);
    // Moves the file to backup 0 and each backup one place older, dropping
    // the oldest of the backupCount kept. Missing files are no failure.
    static void rotate(const QString& fileName, int backupCount);

protected:
    void append(const QDateTime& time, Logger::LogLevel level, const char* file, int line,
                const char* function, const QString& message) override;

private:
    bool open();

    QFile m_file;
    QTextStream m_stream;
    qint64 m_maxFileBytes;
    int m_backupCount;
};
