#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The file a save dialog's answer is written to. A name typed without one
// of the extensions the program opens gets the first of them, so that the
// program's open dialog lists the file again. GUI thread.
class SaveFilePath
{
public:
    // `answer` itself when its file name ends in "." and one of
    // `extensions` (compared without case), else `answer` with "." and the
    // first extension appended. Empty stays empty.
    static QString withExtension(const QString& answer, const QStringList& extensions);

    // withExtension; when that changed the name and the file it names
    // exists, the user is asked (UserPrompts) whether to replace it, since
    // the dialog asked only about the name as typed. Empty when the answer
    // is empty or the user keeps the file.
    static QString confirmed(QWidget* parent, const QString& answer, const QStringList& extensions);
};
