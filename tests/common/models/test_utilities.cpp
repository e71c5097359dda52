/*
 * Checks helper functions against fixed answers: the CRC-32 checksum, the conversion from decibels
 * to a linear factor, the splitting of a block into 64-byte UTF-8 name fields, and where the log
 * file is placed.
 */
#include "common/models/utilities.h"
#include "tests/support/testprinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Utilities, Crc32KnownAnswers)
{
    const QByteArray digits("123456789");
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(digits.constData()), digits.size()),
              0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    const uint8_t zero = 0;
    EXPECT_EQ(crc32(&zero, 1), 0xD202EF8Du);
    // A negative length is treated like an empty input.
    EXPECT_EQ(crc32(&zero, -3), 0u);
}

TEST(Utilities, DbToLinear)
{
    EXPECT_FLOAT_EQ(dbToLinear(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(dbToLinear(20.0f), 10.0f);
    EXPECT_NEAR(dbToLinear(-6.0f), 0.501f, 0.001f);
}

TEST(Utilities, NamesFromBlock)
{
    struct Case
    {
        QByteArray block;
        QStringList names;
    };
    QByteArray full(64, 'a');
    QByteArray two(130, '\0');
    two.replace(0, 3, "One");
    two.replace(64, 4, "Tw\xc3\xb6");
    // Fields are 64 bytes each and end at the first zero byte. A short tail, such as 63 bytes or
    // the last 2 of 130, yields no name. A full field of 64 letters needs no terminator, and a
    // field of zeros gives an empty name.
    const Case cases[] = {
        {QByteArray(63, 'x'), {}},
        {two, {QStringLiteral("One"), QString::fromUtf8("Tw\xc3\xb6")}},
        {full, {QString(64, 'a')}},
        {QByteArray(64, '\0'), {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namesFromBlock(c.block), c.names);
}

TEST(Utilities, LogFileIsInTheCreatedDataFolderAndKeepsTheExtension)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString path = logFilePath();
    // Put back right after the call so later tests see the caller's environment.
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_TRUE(path.startsWith(home.path()));
    // The folder is created by logFilePath itself, not only named.
    EXPECT_TRUE(QDir(QFileInfo(path).path()).exists());
    EXPECT_EQ(QFileInfo(path).fileName(),
              QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ".log");
}
