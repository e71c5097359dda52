#include "common/models/safefilewriter.h"

#include <QSaveFile>

FileWriteResult writeFileReplacing(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileWriteResult::OpenFailed;
    // Small writes stay in the file's buffer, and commit() does not look at
    // whether emptying that buffer failed (disk full): flush first and check.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        return FileWriteResult::WriteFailed;
    }
    return file.commit() ? FileWriteResult::Written : FileWriteResult::WriteFailed;
}
