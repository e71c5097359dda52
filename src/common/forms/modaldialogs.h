#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// How both programs run their modal editing dialogs and message boxes. The
// defaults are QDialog::exec and QMessageBox, titled with the application
// name; tests put their own runners in place so that nothing waits on a
// modal loop. GUI thread only.
class ModalDialogs
{
public:
    // Runs a modal dialog and returns its result code.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    // Shows a warning with an OK button over the parent.
    using Warner = std::function<void(QWidget* parent, const QString& text)>;
    // Asks a Yes/No question; returns the QMessageBox button pressed.
    using Asker = std::function<int(QWidget* parent, const QString& text)>;

    static int run(QDialog& dialog);
    static void warn(QWidget* parent, const QString& text);
    static int ask(QWidget* parent, const QString& text);

    // An empty function restores the default.
    static void setDialogRunner(DialogRunner runner);
    static void setWarner(Warner warner);
    static void setAsker(Asker asker);
};
