#pragma once

// What the start-up tests of both programs share: the temporary data and
// configuration folders their runs write into, the run log they read back,
// and the test main that puts the folders in place before any test runs.
// Each test makes and ends its own application object.

#include "common/logging/logger.h"
#include "tests/support/testprinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QTemporaryDir& dataHome()
{
    static QTemporaryDir folder;
    return folder;
}

inline QTemporaryDir& configHome()
{
    static QTemporaryDir folder;
    return folder;
}

// The test binary's own path: the programs name their log after it.
inline QString programPath;

// The program's log under the data folder, e.g. "Halvern/Voxtrel".
inline QString programLogPath(const QString& programFolder)
{
    return dataHome().filePath(programFolder + QLatin1Char('/') + QFileInfo(programPath).fileName() +
                               QStringLiteral(".log"));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The messages of a log file, without the date, time and thread id.
inline QStringList logMessages(const QString& path)
{
    QStringList messages;
    for (const QString& line : QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        messages << line.section(QLatin1Char(' '), 3).trimmed();
    return messages;
}

// From within a run: writes long lines to the program's log at `path`
// until the file is rotated, and checks the programs' rule: the log is
// rotated on the line that brings it to 10 MiB, not before and not later.
// The previous run's ".bak" is removed first.
inline void expectLogRotatedAtTenMiB(const QString& path)
{
    constexpr qint64 tenMiB = 10 * 1024 * 1024;
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    const QString line(256 * 1024, QLatin1Char('x'));
    // With the date, thread and end of line a written line is a little
    // longer than its text.
    const qint64 lineBytes = line.size() + 100;
    for (qint64 lines = 0; lines <= tenMiB / line.size() + 1; ++lines) {
        LOG_INFO() << line;
        if (QFile::exists(backup)) {
            const qint64 rotated = QFileInfo(backup).size();
            EXPECT_GE(rotated, tenMiB) << "rotated before reaching 10 MiB";
            EXPECT_LT(rotated, tenMiB + lineBytes) << "not rotated on the line that reached 10 MiB";
            EXPECT_LT(QFileInfo(path).size(), lineBytes) << "a new file after the rotation";
            return;
        }
    }
    ADD_FAILURE() << "not rotated after more than 10 MiB; the file holds " << QFileInfo(path).size() << " bytes";
}

// The main of a start-up test binary: temporary XDG folders and the
// offscreen platform unless another is set.
inline int runStartupTests(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    programPath = QString::fromLocal8Bit(argv[0]);
    if (!dataHome().isValid() || !configHome().isValid())
        return 1;
    qputenv("XDG_DATA_HOME", dataHome().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().path().toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RUN_ALL_TESTS();
}
