#include "common/models/safefilewriter.h"

#include <QSaveFile>

FileWriteResult writeFileReplacing(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FileWriteResult::OpenFailed;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return FileWriteResult::WriteFailed;
    }
    return file.commit() ? FileWriteResult::Written : FileWriteResult::WriteFailed;
}
