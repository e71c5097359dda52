#include "common/logging/fileappender.h"
#include "tests/support/logcapture.h"
#include "common/logging/logger.h"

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
    LOG_ERROR() << "Invalid size of preset header:" << 300;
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
        qWarning("from Qt %d", 7);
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
    const int line = __LINE__ + 1;
    LOG_ERROR() << "x";
    loggerInstance()->removeAppender(&probe);
    const QStringList parts = probe.last.split('|');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], QStringLiteral("Error"));
    EXPECT_EQ(parts[1], QStringLiteral("test_logging.cpp"));
    EXPECT_EQ(parts[2].toInt(), line);
    EXPECT_TRUE(parts[3].contains(QStringLiteral("TestBody"))) << parts[3].toStdString();
    EXPECT_EQ(parts[4], QStringLiteral("x "));
}

TEST(Logging, LinesFromSeveralThreadsStayWholeAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("threads.log"));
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
    const QRegularExpression shape(QStringLiteral("^\\[\\d+\\] writer (\\d) line (\\d+) $"));
    int next[threadCount] = {};
    for (const QString& line : lines) {
        const auto match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        ASSERT_LT(t, threadCount);
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
    }
}
