/*
 * Tests that FormViewLog shows a log file's text in its "plainLog" editor and keeps showing it as
 * the file grows, shrinks, goes missing or is rotated. Each test writes the file inside a
 * temporary folder with the append helper and builds the viewer on that path. It then either waits
 * with waitUntil for the viewer to pick up a change on its own, or calls onFileChanged directly so
 * the step happens at a known point. Snapshots and dark-pixel counts check what is drawn, and a
 * very large file checks that only a tail of at most TAIL_BYTES is loaded, after a line naming the
 * file.
 */
#include "common/logging/fileappender.h"
#include "kelvane/forms/formviewlog.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Append mode creates the file when it is missing, so the same helper both creates and grows a
// log; a failed ASSERT here returns only from this helper, not from the calling test.
void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

QString shown(FormViewLog& viewer)
{
    // The pointer from findChild is used unchecked, so the object name must match the one the form
    // gives its editor.
    return viewer.findChild<QPlainTextEdit*>(QStringLiteral("plainLog"))->toPlainText();
}
}  // namespace

TEST(FormViewLog, ShowsTheLogAndFollowsItAsItGrows)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
    // The file exists before the viewer is built, so these two lines must come from the first load
    // rather than from a later change.
    append(path, "first line\nsecond line\n");
    FormViewLog viewer(path);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Log View"));
    // The trailing newline in the file does not leave an empty last line in the shown text.
    EXPECT_EQ(shown(viewer), QStringLiteral("first line\nsecond line"));

    append(path, "third line\n");
    // Nothing here calls onFileChanged, so this only passes if the viewer notices the appended
    // line by itself.
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("third line")); }));
    EXPECT_EQ(shown(viewer), QStringLiteral("first line\nsecond line\nthird line"));

    // Text after a zero byte is not shown.
    append(path, QByteArray("fourth\0hidden\n", 14));
    // "hidden" is stored in the file, but the shown text must end right after "fourth".
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("fourth")); }));

    viewer.resize(808, 300);
    viewer.show();
    const QImage image = saveSnapshot(&viewer, QStringLiteral("voxtrel"), QStringLiteral("formviewlog"));
    EXPECT_EQ(image.size(), QSize(808, 300));
    // Four lines of text at the top, nothing below them.
    EXPECT_GT(darkPixels(image, QRect(10, 10, 200, 60)), 100);
    // The band from y=100 downward must have no dark pixels, so nothing is drawn beyond the four
    // shown lines.
    EXPECT_EQ(darkPixels(image, QRect(10, 100, 700, 150)), 0);
}

TEST(FormViewLog, OpensScrolledToTheNewestLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
    QByteArray bytes;
    // Each line is about a dozen bytes, and 400 of them are far more than a 300-pixel-high view
    // can hold, so the view has to scroll.
    for (int i = 1; i <= 400; ++i)
        bytes += "log line " + QByteArray::number(i) + '\n';
    append(path, bytes);
    FormViewLog viewer(path);
    viewer.resize(808, 300);
    viewer.show();
    // Lets layout and any pending scroll run before the scroll bar is read.
    QApplication::processEvents();
    auto* view = viewer.findChild<QPlainTextEdit*>(QStringLiteral("plainLog"));
    const QScrollBar* bar = view->verticalScrollBar();
    // Guards the next check: with nothing to scroll, value and maximum would both be 0 and the
    // test would pass without showing anything.
    ASSERT_GT(bar->maximum(), 0) << "more lines than the view holds";
    EXPECT_EQ(bar->value(), bar->maximum());
    // The newest line is the one at the bottom of the view.
    const QPoint bottom(4, view->viewport()->height() - view->fontMetrics().height() / 2);
    // A point half a line height above the viewport's bottom falls inside the last visible line,
    // and cursorForPosition maps it to that line's block.
    EXPECT_EQ(view->cursorForPosition(bottom).block().text(), QStringLiteral("log line 400"));
    saveSnapshot(&viewer, QStringLiteral("voxtrel"), QStringLiteral("formviewlog_newest"));
}

TEST(FormViewLog, AMissingOrShrunkLogIsFollowedByItsReadPosition)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("later.log"));
    // The file does not exist yet, so the viewer starts empty.
    FormViewLog viewer(path);
    EXPECT_TRUE(shown(viewer).isEmpty());
    viewer.onFileChanged(path);  // still missing: nothing happens
    EXPECT_TRUE(shown(viewer).isEmpty());
    append(path, "abc\n");
    // Once the file exists, a change reads it from its start; the read position becomes 4, the
    // length of "abc\n".
    viewer.onFileChanged(path);
    EXPECT_EQ(shown(viewer), QStringLiteral("abc"));

    // A change that adds nothing (here the file shrank) appends an empty
    // paragraph and moves the read position to the file's size.
    {
        QFile file(path);
        // Cuts the file to the single byte "a", below the read position of 4.
        ASSERT_TRUE(file.resize(1));
    }
    viewer.onFileChanged(path);
    append(path, "de\n");
    // The file is now "ade\n", and reading from position 1 gives "de\n", so the shown text is
    // "abc", the empty paragraph from the shrink, then "de".
    viewer.onFileChanged(path);
    EXPECT_EQ(shown(viewer), QStringLiteral("abc\n\nde"));
}

TEST(FormViewLog, ALargeLogOpensOnItsTailAfterALineNamingTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
    // 50 MB of numbered lines.
    constexpr int lineCount = 650000;
    {
        QByteArray bytes;
        // Each line is 79 bytes (47 before the number, 8 digits, 23 after it, plus the newline),
        // so 650000 lines make 51,350,000 bytes, past the 50 MB checked below.
        bytes.reserve(lineCount * 80);
        for (int i = 0; i < lineCount; ++i)
            bytes += QByteArray("10-05-2024 12:00:00.000 [140211] Limiter level ") + QByteArray::number(i).rightJustified(8, '0') +
                     " ......................\n";
        ASSERT_GT(bytes.size(), 50 * 1000 * 1000);
        append(path, bytes);
    }
    const QString lineEnd = QStringLiteral(" ......................");
    FormViewLog viewer(path);
    const QStringList lines = shown(viewer).split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2);
    // The first shown line names the file in the platform's native separators.
    EXPECT_TRUE(lines.first().contains(QDir::toNativeSeparators(path))) << lines.first().toStdString();
    // Whole lines only, up to the file's last one.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("10-05-2024"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(lineEnd));
    EXPECT_EQ(lines.last(), QStringLiteral("10-05-2024 12:00:00.000 [140211] Limiter level %1").arg(lineCount - 1, 8, 10, QLatin1Char('0')) + lineEnd);
    // Apart from the naming line, the text fits in TAIL_BYTES; the next check lets the cut drop
    // less than 200 characters.
    EXPECT_LE(shown(viewer).size() - lines.first().size(), FormViewLog::TAIL_BYTES);
    EXPECT_GT(shown(viewer).size(), FormViewLog::TAIL_BYTES - 200);
    {
        // The ProgramLook object exists only for this block, so the snapshot is taken while it is
        // in place.
        const ProgramLook look;
        viewer.resize(808, 300);
        viewer.show();
        saveSnapshot(&viewer, QStringLiteral("voxtrel"), QStringLiteral("formviewlog_tail"));
        viewer.hide();
    }

    // A change larger than the tail is cut the same way.
    append(path, QByteArray(2 * FormViewLog::TAIL_BYTES, 'x') + "\nnewest line\n");
    // The addition is over twice TAIL_BYTES, so it is cut to a tail again, and a second line
    // naming the file appears before it.
    viewer.onFileChanged(path);
    const QString text = shown(viewer);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nnewest line")));
    // Bounds the total: the earlier tail plus the new one, with room for the two naming lines.
    EXPECT_LT(text.size(), 2 * FormViewLog::TAIL_BYTES + 1000);
    EXPECT_EQ(text.count(QDir::toNativeSeparators(path)), 2);
}

TEST(FormViewLog, FollowsTheLogAcrossARotation)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("voxtrel.log"));
    append(path, "before rotation\n");
    FormViewLog viewer(path);
    // After rotation the path refers to a new file that the appends below create.
    FileAppender::rotate(path, 2);
    append(path, "new file\n");
    // The viewer must keep following the new file at the same path without being told.
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("new file")); }));
    append(path, "still followed\n");
    ASSERT_TRUE(waitUntil([&] { return shown(viewer).endsWith(QStringLiteral("still followed")); }));
    // "new file" appears exactly once, so the new file's text is not shown twice after the
    // rotation.
    EXPECT_EQ(shown(viewer).count(QStringLiteral("new file")), 1);
}
