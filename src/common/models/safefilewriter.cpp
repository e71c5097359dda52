#include "common/models/safefilewriter.h"

#include <QSaveFile>

#include <cerrno>

FileWriteResult writeFileReplacing(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return FileWriteResult::OpenFailed;
    }
    // Small writes stay in the file's buffer, and commit() does not look at
    // whether emptying that buffer failed (disk full): flush first and check.
    errno = 0;
    if (file.write(data) != data.size() || !file.flush()) {
        // A short write sets no error of the file, and a failed flush says
        // only "Unknown error": the system's reason is in errno.
        const int code = errno;
        if (error)
            *error = code != 0 ? qt_error_string(code) : file.errorString();
        file.cancelWriting();
        return FileWriteResult::WriteFailed;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return FileWriteResult::WriteFailed;
    }
    return FileWriteResult::Written;
}
