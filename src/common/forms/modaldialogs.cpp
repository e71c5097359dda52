/*
 * Keeps one process-wide set of replaceable runners for modal dialogs, warnings and yes/no
 * questions, held in a function-local static created on first use. Each entry point copies its
 * runner and falls back to QDialog::exec or a QMessageBox titled with the application name when
 * that runner is empty. The setters move in a new function, so an empty one brings the default
 * back.
 */
#include "common/forms/modaldialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

namespace
{
struct Runners
{
    ModalDialogs::DialogRunner dialogRunner;
    ModalDialogs::Warner warner;
    ModalDialogs::Asker asker;
};

Runners& runners()
{
    static Runners instance;
    return instance;
}
} // namespace

int ModalDialogs::run(QDialog& dialog)
{
    // A copy: the runner may replace itself while the dialog runs.
    const DialogRunner runner = runners().dialogRunner;
    return runner ? runner(dialog) : dialog.exec();
}

void ModalDialogs::warn(QWidget* parent, const QString& text)
{
    // Copied for the same reason as the dialog runner in run.
    const Warner warner = runners().warner;
    if (warner)
        warner(parent, text);
    else
        QMessageBox::warning(parent, QCoreApplication::applicationName(), text);
}

int ModalDialogs::ask(QWidget* parent, const QString& text)
{
    const Asker asker = runners().asker;
    if (asker)
        return asker(parent, text);
    // The pressed StandardButton is returned as an int, so callers compare it with
    // QMessageBox::Yes or QMessageBox::No.
    return static_cast<int>(QMessageBox::question(parent, QCoreApplication::applicationName(), text,
                                                  QMessageBox::Yes | QMessageBox::No));
}

void ModalDialogs::setDialogRunner(DialogRunner runner)
{
    runners().dialogRunner = std::move(runner);
}

void ModalDialogs::setWarner(Warner warner)
{
    runners().warner = std::move(warner);
}

void ModalDialogs::setAsker(Asker asker)
{
    runners().asker = std::move(asker);
}
