#pragma once

#include <QByteArray>
#include <QString>

// Outcome of writing a whole file.
enum class FileWriteResult { Written, OpenFailed, WriteFailed };

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target only after every byte was written and flushed: a failed
// save leaves the previous file as it was. On failure `error`, when given,
// receives the system's reason ("Permission denied", "No space left on
// device").
FileWriteResult writeFileReplacing(const QString& path, const QByteArray& data, QString* error = nullptr);
