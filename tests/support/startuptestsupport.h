#pragma once

// What the start-up tests of both programs share: the temporary data and
// configuration folders their runs write into, the run log they read back,
// and the test main that puts the folders in place before any test runs.
// Each test makes and ends its own application object.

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
