#include "kelvane/forms/formviewlog.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/snapshot.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

QString shown(FormViewLog& viewer)
{
    return viewer.findChild<QPlainTextEdit*>(QStringLiteral("plainLog"))->toPlainText();
}
}  // namespace

TEST(FormViewLog, ShowsTheLogAndFollowsItAsItGrows)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
    append(path, "first line\nsecond line\n");
    FormViewLog viewer(path);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Log View"));
    EXPECT_EQ(shown(viewer), QStringLiteral("first line\nsecond line"));

    append(path, "third line\n");
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("third line")); }));
    EXPECT_EQ(shown(viewer), QStringLiteral("first line\nsecond line\nthird line"));

    // Text after a zero byte is not shown.
    append(path, QByteArray("fourth\0hidden\n", 14));
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("fourth")); }));

    viewer.resize(808, 300);
    viewer.show();
    const QImage image = saveSnapshot(&viewer, QStringLiteral("voxtrel"), QStringLiteral("formviewlog"));
    EXPECT_EQ(image.size(), QSize(808, 300));
    // Four lines of text at the top, nothing below them.
    EXPECT_GT(darkPixels(image, QRect(10, 10, 200, 60)), 100);
    EXPECT_EQ(darkPixels(image, QRect(10, 100, 700, 150)), 0);
}

TEST(FormViewLog, AMissingOrShrunkLogIsFollowedByItsReadPosition)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("later.log"));
    FormViewLog viewer(path);
    EXPECT_TRUE(shown(viewer).isEmpty());
    viewer.onFileChanged(path);  // still missing: nothing happens
    EXPECT_TRUE(shown(viewer).isEmpty());
    append(path, "abc\n");
    viewer.onFileChanged(path);
    EXPECT_EQ(shown(viewer), QStringLiteral("abc"));

    // A change that adds nothing (here the file shrank) appends an empty
    // paragraph and moves the read position to the file's size.
    {
        QFile file(path);
        ASSERT_TRUE(file.resize(1));
    }
    viewer.onFileChanged(path);
    append(path, "de\n");
    viewer.onFileChanged(path);
    EXPECT_EQ(shown(viewer), QStringLiteral("abc\n\nde"));
}
