/*
 * Tests the logging layer: how the items of one log line are joined, how a file appender and a
 * string appender fill in their format, Qt's own messages included, that lines from several
 * threads stay whole and in order while other appenders come and go, and how the run log rotates
 * its backups and chooses its levels from an environment variable. Each test attaches a capture,
 * appender or run log to the shared logger, logs, detaches it by removal or by leaving its scope,
 * and only then reads what was written.
 */
#include "common/logging/fileappender.h"
#include "common/logging/runlog.h"
#include "tests/support/logcapture.h"
#include "tests/support/scopedenvironment.h"
#include "common/logging/logger.h"
#include "tests/support/testprinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtGlobal>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(Logging, ItemsAreSeparatedByBlanksAndTextsUnquoted)
{
    LogCapture capture;
    // Each item is followed by one blank, so the line ends in a blank: "Invalid size of preset
    // header:" + " " + "300" + " ".
    LOG_ERROR() << "Invalid size of preset header:" << 300;
    // Neither the QString nor the QByteArray comes out quoted.
    LOG_INFO() << QStringLiteral("name") << QByteArray("raw") << -5;
    ASSERT_EQ(capture.messages().size(), 2);
    EXPECT_EQ(capture.messages().at(0), QStringLiteral("Invalid size of preset header: 300 "));
    EXPECT_EQ(capture.messages().at(1), QStringLiteral("name raw -5 "));
    EXPECT_EQ(capture.levels().at(0), Logger::Error);
    EXPECT_EQ(capture.levels().at(1), Logger::Info);
}

TEST(Logging, FileAppenderWritesTheConfiguredFormatAndQtMessages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.log"));
    {
        FileAppender appender(path);
        appender.setFormat(QStringLiteral(
            "%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{threadid}] %{message}\n"));
        loggerInstance()->registerAppender(&appender);
        LOG_WARNING() << "first line" << 1;
        // A Qt message reaches the same file but is written as Qt formatted it, with no trailing
        // blank, as the check of the second line shows.
        qWarning("from Qt %d", 7);
        // Below the details level, so it is not written; that is why exactly two lines are
        // expected.
        LOG_TRACE() << "below the details level";
        loggerInstance()->removeAppender(&appender);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression shape(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\[\\d+\\] (.*)$"));
    const auto first = shape.match(lines.at(0));
    ASSERT_TRUE(first.hasMatch()) << lines.at(0).toStdString();
    EXPECT_EQ(first.captured(1), QStringLiteral("first line 1 "));
    const auto second = shape.match(lines.at(1));
    ASSERT_TRUE(second.hasMatch()) << lines.at(1).toStdString();
    EXPECT_EQ(second.captured(1), QStringLiteral("from Qt 7"));
}

TEST(Logging, FormatCarriesLevelFileLineAndFunction)
{
    // Keeps only the last formatted string, so the format fields can be checked without a file.
    class Probe : public AbstractStringAppender
    {
    public:
        QString last;

    protected:
        void append(const QDateTime& t, Logger::LogLevel l, const char* f, int line,
                    const char* fn, const QString& m) override
        {
            last = formattedString(t, l, f, line, fn, m);
        }
    } probe;
    probe.setFormat(QStringLiteral("%{type}|%{file}|%{line}|%{function}|%{message}"));
    loggerInstance()->registerAppender(&probe);
    // The line number of the LOG_ERROR call just below, which the line field must report.
    const int line = __LINE__ + 1;
    LOG_ERROR() << "x";
    loggerInstance()->removeAppender(&probe);
    const QStringList parts = probe.last.split('|');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], QStringLiteral("Error"));
    // The file field holds the bare file name, not its path.
    EXPECT_EQ(parts[1], QStringLiteral("test_logging.cpp"));
    EXPECT_EQ(parts[2].toInt(), line);
    // The function name holds TestBody because a gtest TEST body runs inside a method of that
    // name.
    EXPECT_TRUE(parts[3].contains(QStringLiteral("TestBody"))) << parts[3].toStdString();
    EXPECT_EQ(parts[4], QStringLiteral("x "));
}

TEST(Logging, LinesFromSeveralThreadsStayWholeAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("threads.log"));
    // Four writers of 200 lines each: 800 lines are expected in the file.
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 200;
    {
        FileAppender appender(path);
        appender.setFormat(QStringLiteral("[%{threadid}] %{message}\n"));
        loggerInstance()->registerAppender(&appender);
        std::vector<std::thread> writers;
        for (int t = 0; t < threadCount; ++t) {
            writers.emplace_back([t] {
                for (int i = 0; i < linesPerThread; ++i)
                    LOG_INFO() << "writer" << t << "line" << i;
            });
        }
        // Appenders come and go while the writers run.
        for (int i = 0; i < 50; ++i) {
            // Created and destroyed 50 times, with the details level switched between Error and
            // Trace, while the writers log.
            LogCapture capture;
            capture.setDetailsLevel(i % 2 ? Logger::Error : Logger::Trace);
        }
        for (std::thread& writer : writers)
            writer.join();
        loggerInstance()->removeAppender(&appender);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threadCount * linesPerThread);
    // One digit is enough for the writer index because there are only four writers.
    const QRegularExpression shape(QStringLiteral("^\\[\\d+\\] writer (\\d) line (\\d+) $"));
    // One counter per writer: however the writers interleave, each writer's lines must come 0, 1,
    // 2 and so on in file order.
    int next[threadCount] = {};
    for (const QString& line : lines) {
        const auto match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        ASSERT_LT(t, threadCount);
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
    }
}

TEST(Logging, RunLogRotatesAtStartAndWhenTheFileReachesItsLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("app.log"));
    // Index 0 is ".bak", higher indexes add ".N"; the two checks below pin that naming.
    const auto backup = [&path](int index) { return FileAppender::backupName(path, index); };
    const auto read = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    EXPECT_EQ(backup(0), path + QStringLiteral(".bak"));
    EXPECT_EQ(backup(2), path + QStringLiteral(".bak.2"));
    // The file and all three backups exist beforehand, so the rotation at start-up can be seen.
    write(path, "last run\n");
    write(backup(0), "run before\n");
    write(backup(1), "older\n");
    write(backup(2), "oldest\n");

    // Forty lines far exceed 400 bytes, so the file rotates several times during the run.
    constexpr qint64 limit = 400;
    constexpr int lineCount = 40;
    QStringList written;
    {
        RunLog log(path, limit);
        // At start-up every file moved one place back; the oldest is gone.
        EXPECT_EQ(read(backup(0)), QByteArray("last run\n"));
        EXPECT_EQ(read(backup(1)), QByteArray("run before\n"));
        EXPECT_EQ(read(backup(2)), QByteArray("older\n"));
        for (int i = 0; i < lineCount; ++i) {
            LOG_INFO() << "line" << i;
            written << QStringLiteral("line %1 ").arg(i);
        }
    }
    // Three backups are kept.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"app.log", "app.log.bak", "app.log.bak.1", "app.log.bak.2"}));

    // Oldest first, the files hold the newest lines in order, each file
    // ending with the line that brought it to the limit.
    QStringList kept;
    for (const QString& name : {backup(2), backup(1), backup(0), path}) {
        const QByteArray bytes = read(name);
        if (name != path) {
            SCOPED_TRACE(name.toStdString());
            // Searching back from the byte before the final newline finds the start of the last
            // line; if it starts below the limit and the file reaches the limit, that line is the
            // one that crossed it, e.g. a line starting at 395 in a 410-byte file.
            const int lastLineStart = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
            EXPECT_GE(bytes.size(), limit);
            EXPECT_LT(lastLineStart, limit);
        }
        for (const QString& line : QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts))
            kept << line.section(QLatin1Char(']'), 1).mid(1);
    }
    // More than ten lines survive, yet fewer than forty, since the oldest files were rotated away.
    ASSERT_GT(kept.size(), 10);
    EXPECT_LT(kept.size(), lineCount);
    // What survives must be exactly the newest lines written, in order.
    EXPECT_EQ(kept, written.mid(lineCount - kept.size()));
}

TEST(Logging, TheRunLogTakesInformationAndAboveAndDebugLinesOnlyWhenAskedFor)
{
    const struct
    {
        const char* value;  // of the variable; null: unset
        bool debug;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("app.log"));
        {
            // Holds the variable only while the run log exists; a null value leaves it unset.
            const ScopedEnvironment variable(RunLog::DEBUG_VARIABLE, c.value);
            RunLog log(path);
            LOG_TRACE() << "a trace";
            LOG_DEBUG() << "Limiter level:" << 32;
            qDebug() << "a Qt debug line";
            LOG_INFO() << "Status changed";
            LOG_WARNING() << "The device does not answer";
            LOG_ERROR() << "Failed to get presets list from device";
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* kept : {"Status changed", "The device does not answer", "Failed to get presets list"})
            EXPECT_TRUE(text.contains(QLatin1String(kept))) << kept;
        EXPECT_EQ(text.contains(QStringLiteral("Limiter level:")), c.debug);
        EXPECT_EQ(text.contains(QStringLiteral("a Qt debug line")), c.debug);
        // Said at the start, so that a reader of the file knows.
        EXPECT_EQ(text.contains(QStringLiteral("Debug lines are written: KL_LOG_DEBUG is set")), c.debug);
        // Trace lines stay out even when debug lines are asked for.
        EXPECT_FALSE(text.contains(QStringLiteral("a trace")));
    }
}
