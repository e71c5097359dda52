#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

// The modal questions both programs put to the user: warnings, Yes/No
// questions, a line of text, and the run of a modal dialog. Each goes
// through a function that tests replace with their own, so that logic
// never blocks a test on a modal box; an empty function puts the standard
// one back. Boxes are titled with the application name. GUI thread.
class UserPrompts
{
public:
    using Warner = std::function<void(QWidget* parent, const QString& text)>;
    // Returns the QMessageBox button pressed (Yes or No; No for Escape).
    using Asker = std::function<int(QWidget* parent, const QString& text)>;
    // Asks what becomes of unsaved changes: returns the QMessageBox button
    // pressed (Save, Discard or Cancel; Cancel for Escape and for closing
    // the box).
    using ChangesAsker = std::function<int(QWidget* parent, const QString& text)>;
    // Asks the user to pick one of named answers: returns the index of the
    // one picked. The standard box takes the first on Enter, and
    // escapeChoice on Escape and when the box is closed.
    using ChoiceAsker = std::function<int(QWidget* parent, const QString& text, const QStringList& choices)>;
    // Asks for one line of text under the window title, starting from
    // defaultText; empty when the user cancels.
    using TextAsker = std::function<QString(QWidget* parent, const QString& title, const QString& defaultText)>;
    // Runs a modal dialog and returns its result code.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    // Shows a warning box without waiting for it and returns it; the box
    // belongs to parent and deletes itself when it is closed. A caller that
    // keeps it (through a QPointer) can change the text of the open box
    // instead of stacking another.
    using WarningOpener = std::function<QMessageBox*(QWidget* parent, const QString& text)>;

    // The standard boxes show their text as plain text, never as markup.
    static void showWarning(QWidget* parent, const QString& text);
    static int askQuestion(QWidget* parent, const QString& text);
    static int askSaveChanges(QWidget* parent, const QString& text);
    static int askChoice(QWidget* parent, const QString& text, const QStringList& choices, int escapeChoice);
    // The standard dialog (a QInputDialog with an empty label, run through
    // runDialog) is at least widthForTitle(title) wide.
    static QString askText(QWidget* parent, const QString& title, const QString& defaultText);
    static int runDialog(QDialog& dialog);
    static QMessageBox* openWarning(QWidget* parent, const QString& text);
    // As openWarning, but the box blocks no window: its parent stays usable
    // and closable behind it. The window system's close of a window that a
    // modal box blocks never reaches the window, so a warning that may come
    // at any moment (a device's, a run's) must not keep the user from
    // closing the program.
    static QMessageBox* openModelessWarning(QWidget* parent, const QString& text);

    // How wide a window must be for its title bar to show the whole title
    // and not a cut one ("Specif... name"), in pixels.
    static int widthForTitle(const QString& title);

    static void setWarner(Warner warner);
    static void setAsker(Asker asker);
    static void setChangesAsker(ChangesAsker asker);
    static void setChoiceAsker(ChoiceAsker asker);
    static void setTextAsker(TextAsker asker);
    static void setDialogRunner(DialogRunner runner);
    static void setWarningOpener(WarningOpener opener);
    static void setModelessWarningOpener(WarningOpener opener);
};
