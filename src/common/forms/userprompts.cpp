#include "common/forms/userprompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
struct Prompts
{
    UserPrompts::Warner warner;
    UserPrompts::Asker asker;
    UserPrompts::TextAsker textAsker;
    UserPrompts::DialogRunner dialogRunner;
    UserPrompts::WarningOpener warningOpener;
};

Prompts& prompts()
{
    static Prompts current;
    return current;
}
}  // namespace

void UserPrompts::showWarning(QWidget* parent, const QString& text)
{
    const Warner warner = prompts().warner;
    if (warner)
        warner(parent, text);
    else
        QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

int UserPrompts::askQuestion(QWidget* parent, const QString& text)
{
    const Asker asker = prompts().asker;
    if (asker)
        return asker(parent, text);
    return QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
}

QString UserPrompts::askText(QWidget* parent, const QString& title, const QString& defaultText)
{
    const TextAsker asker = prompts().textAsker;
    if (asker)
        return asker(parent, title, defaultText);
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, title, QString(), QLineEdit::Normal, defaultText, &accepted);
    return accepted ? text : QString();
}

int UserPrompts::runDialog(QDialog& dialog)
{
    const DialogRunner runner = prompts().dialogRunner;
    return runner ? runner(dialog) : dialog.exec();
}

QMessageBox* UserPrompts::openWarning(QWidget* parent, const QString& text)
{
    const WarningOpener opener = prompts().warningOpener;
    if (opener)
        return opener(parent, text);
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal as the waiting warnings are, without a nested event loop.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

void UserPrompts::setWarner(Warner warner)
{
    prompts().warner = std::move(warner);
}

void UserPrompts::setAsker(Asker asker)
{
    prompts().asker = std::move(asker);
}

void UserPrompts::setTextAsker(TextAsker asker)
{
    prompts().textAsker = std::move(asker);
}

void UserPrompts::setDialogRunner(DialogRunner runner)
{
    prompts().dialogRunner = std::move(runner);
}

void UserPrompts::setWarningOpener(WarningOpener opener)
{
    prompts().warningOpener = std::move(opener);
}
