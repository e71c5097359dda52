/*
 * Tests writeFileReplacing, which swaps in new contents only after every byte was written. A good
 * save leaves the new bytes and no stray file beside the target. A save that cannot create its
 * temporary file, that hits a file size limit mid-write, or whose folder is missing returns the
 * matching failure code, reports the system's reason through the optional string, and leaves the
 * earlier contents in place.
 */
#include "common/models/safefilewriter.h"
#include "tests/support/filepermissions.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/testprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Reads the whole file, or else a marker that no test writes, so an unreadable file fails the
// comparison instead of matching empty contents.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(SafeFileWriter, ReplacesTheTargetOnlyWhenEverythingWasWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("show.vxpr");
    ASSERT_EQ(writeFileReplacing(path, "first"), FileWriteResult::Written);
    EXPECT_EQ(contents(path), QByteArray("first"));
    ASSERT_EQ(writeFileReplacing(path, "second"), FileWriteResult::Written);
    EXPECT_EQ(contents(path), QByteArray("second"));
    // Only the target is listed, so the replacing save left no temporary file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.vxpr"});
}

TEST(SafeFileWriter, AFailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("show.vxpr");
    ASSERT_EQ(writeFileReplacing(path, "kept"), FileWriteResult::Written);

    // A folder where no temporary file can be made, though the file in it
    // could be written in place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        FilePermissionsEnforced permissions;
        QFile probe(dir.filePath("probe"));
        // Checks the premise: if a file could still be created in this folder, the expected
        // OpenFailed below would prove nothing.
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder is writable";
        QString reason;
        EXPECT_EQ(writeFileReplacing(path, "lost", &reason), FileWriteResult::OpenFailed);
        EXPECT_TRUE(reason.contains(QStringLiteral("Permission denied"))) << reason.toStdString();
    }
    EXPECT_EQ(contents(path), QByteArray("kept"));
    // Restores write permission so the later saves can make their temporary files and the
    // temporary folder can be removed at the end.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);

    // The disk fills up mid-write (a file size limit stands in for it), for
    // data larger than the file's buffer and for data held in the buffer
    // until the end.
    FileWriteResult result;
    FileWriteResult buffered;
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        QString reasons[2];
        result = writeFileReplacing(path, QByteArray(1 << 16, 'x'), &reasons[0]);
        buffered = writeFileReplacing(path, QByteArray(2048, 'x'), &reasons[1]);
        for (const QString& reason : reasons)
            EXPECT_EQ(reason, QStringLiteral("File too large")) << "the system's reason";
    }
    EXPECT_EQ(result, FileWriteResult::WriteFailed);
    EXPECT_EQ(buffered, FileWriteResult::WriteFailed);
    // Neither failed save touched the target, and the listing below shows neither left a partial
    // temporary file.
    EXPECT_EQ(contents(path), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.vxpr"});

    QString reason;
    // A missing parent folder fails at open time with the system's reason, and the file that
    // exists elsewhere keeps its contents.
    EXPECT_EQ(writeFileReplacing(dir.filePath("missing-folder/show.vxpr"), "x", &reason),
              FileWriteResult::OpenFailed);
    EXPECT_TRUE(reason.contains(QStringLiteral("No such file or directory"))) << reason.toStdString();
    EXPECT_EQ(contents(path), QByteArray("kept"));
}
