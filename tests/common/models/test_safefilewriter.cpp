#include "common/models/safefilewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace
{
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
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.vxpr"});
}

TEST(SafeFileWriter, AFailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("show.vxpr");
    ASSERT_EQ(writeFileReplacing(path, "kept"), FileWriteResult::Written);

    // A folder where no temporary file can be made.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool rootIgnoresPermissions = QFileInfo(dir.path()).isWritable();
    if (!rootIgnoresPermissions) {
        EXPECT_EQ(writeFileReplacing(path, "lost"), FileWriteResult::OpenFailed);
        EXPECT_EQ(contents(path), QByteArray("kept"));
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);

    // The disk fills up mid-write (a file size limit stands in for it).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Larger than the file's buffer, and smaller (held in the buffer until
    // the end).
    const FileWriteResult result = writeFileReplacing(path, QByteArray(1 << 16, 'x'));
    const FileWriteResult buffered = writeFileReplacing(path, QByteArray(2048, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, FileWriteResult::WriteFailed);
    EXPECT_EQ(buffered, FileWriteResult::WriteFailed);
    EXPECT_EQ(contents(path), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.vxpr"});

    EXPECT_EQ(writeFileReplacing(dir.filePath("missing-folder/show.vxpr"), "x"),
              FileWriteResult::OpenFailed);
    EXPECT_EQ(contents(path), QByteArray("kept"));
}
