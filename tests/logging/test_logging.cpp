/*
 * Tests the logging layer through its macros and appenders. Streamed items are joined with a blank
 * after each one, and each message keeps its level. A FileAppender writes every line in its
 * configured format, including messages from Qt's own qWarning, while the trace entry never
 * reaches the file. A format string can also carry the level name, the bare file name, the line
 * and the function.
 */
#include "fileappender.h"
#include "logcapture.h"
#include "logger.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

TEST(Logging, ItemsAreSeparatedByBlanksAndTextsUnquoted)
{
    LogCapture capture;
    LOG_ERROR() << "Invalid size of preset header:" << 300;
    LOG_INFO() << QStringLiteral("name") << QByteArray("raw") << -5;
    ASSERT_EQ(capture.messages().size(), 2);
    // Each streamed item is followed by a blank, so the message ends with one.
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
        // The inner scope removes and destroys the appender before the file is read back.
        FileAppender appender(path);
        appender.setFormat(QStringLiteral(
            "%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{threadid}] %{message}\n"));
        loggerInstance()->registerAppender(&appender);
        LOG_WARNING() << "first line" << 1;
        // Qt's message arrives without the trailing blank that streamed items get.
        qWarning("from Qt %d", 7);
        LOG_TRACE() << "below the details level";
        loggerInstance()->removeAppender(&appender);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline.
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
    // The value names the next line, so the two lines must stay together.
    const int line = __LINE__ + 1;
    LOG_ERROR() << "x";
    loggerInstance()->removeAppender(&probe);
    const QStringList parts = probe.last.split('|');
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], QStringLiteral("Error"));
    // Only the base name is expected, not the full path.
    EXPECT_EQ(parts[1], QStringLiteral("test_logging.cpp"));
    EXPECT_EQ(parts[2].toInt(), line);
    // gtest places the test's code in a function named TestBody.
    EXPECT_TRUE(parts[3].contains(QStringLiteral("TestBody"))) << parts[3].toStdString();
    EXPECT_EQ(parts[4], QStringLiteral("x "));
}
