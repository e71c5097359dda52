/*
 * Gives a save dialog's answer a default extension when needed, and asks before replacing a file
 * that only the extended name points at.
 */
#include "common/forms/savefilepath.h"

#include "common/forms/userprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

QString SaveFilePath::withExtension(const QString& answer, const QStringList& extensions)
{
    if (answer.isEmpty() || extensions.isEmpty())
        return answer;
    const QString name = QFileInfo(answer).fileName();
    for (const QString& extension : extensions)
        if (name.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
            return answer;
    return answer + QLatin1Char('.') + extensions.first();
}

QString SaveFilePath::confirmed(QWidget* parent, const QString& answer, const QStringList& extensions)
{
    const QString path = withExtension(answer, extensions);
    // An unchanged name was already confirmed by the dialog.
    if (path == answer || !QFileInfo::exists(path))
        return path;
    const QString question = QCoreApplication::translate("SaveFilePath", "%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(path));
    return UserPrompts::askQuestion(parent, question) == QMessageBox::Yes ? path : QString();
}
