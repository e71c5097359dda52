/*
 * Each prompt first looks for a replacement function in one process-wide Prompts record and passes
 * the call to it when one is set. Otherwise it builds a standard Qt box titled with the
 * application name and showing its text as plain text. The setters move a new function into that
 * record, and an empty function brings back the standard box. The blocking prompts run a nested
 * exec. The open functions return a self-deleting box at once, and askText runs its dialog through
 * runDialog, so a replacement dialog runner covers it too.
 */
#include "common/forms/userprompts.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {
// One slot for each kind of prompt; all of them are empty at start, which selects the standard
// boxes.
struct Prompts
{
    UserPrompts::Warner warner;
    UserPrompts::Asker asker;
    UserPrompts::ChangesAsker changesAsker;
    UserPrompts::ChoiceAsker choiceAsker;
    UserPrompts::TextAsker textAsker;
    UserPrompts::DialogRunner dialogRunner;
    UserPrompts::WarningOpener warningOpener;
    UserPrompts::WarningOpener modelessWarningOpener;
};

// The function-local static is built on first use, so a setter called before any prompt still
// takes effect. Every caller shares the same instance.
Prompts& prompts()
{
    static Prompts current;
    return current;
}

// A warning box of the parent that deletes itself when it is closed,
// shown with the modality given and without waiting.
QMessageBox* openWarningBox(QWidget* parent, const QString& text, Qt::WindowModality modality)
{
    // Owned by parent; because of WA_DeleteOnClose, callers must never delete it and should hold
    // it only through a QPointer.
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(modality);
    box->show();
    return box;
}
}  // namespace

void UserPrompts::showWarning(QWidget* parent, const QString& text)
{
    // The function is copied before it is called, so a replacement that calls setWarner while
    // running does not destroy the function it is running in.
    const Warner warner = prompts().warner;
    if (warner) {
        warner(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
    // The texts name files, devices and presets: shown as they are, never
    // read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int UserPrompts::askQuestion(QWidget* parent, const QString& text)
{
    const Asker asker = prompts().asker;
    if (asker)
        return asker(parent, text);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // exec returns the standard button pressed, for example QMessageBox::Yes.
    return box.exec();
}

int UserPrompts::askSaveChanges(QWidget* parent, const QString& text)
{
    const ChangesAsker asker = prompts().changesAsker;
    if (asker)
        return asker(parent, text);
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter chooses Save, while Escape or closing the box chooses Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec();
}

int UserPrompts::askChoice(QWidget* parent, const QString& text, const QStringList& choices, int escapeChoice)
{
    const ChoiceAsker asker = prompts().choiceAsker;
    if (asker)
        return asker(parent, text, choices);
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (escapeChoice >= 0 && escapeChoice < buttons.size())
        box.setEscapeButton(buttons.at(escapeChoice));
    box.exec();
    // For example, with choices {"Keep","Replace"} and escapeChoice 1, Escape clicks Replace and
    // returns 1. If there is no escape button and the box is closed, clickedButton matches no
    // button, indexOf gives -1, and escapeChoice is returned; that value is -1 itself when it was
    // out of range.
    const int picked = buttons.indexOf(box.clickedButton());
    return picked >= 0 ? picked : escapeChoice;
}

QString UserPrompts::askText(QWidget* parent, const QString& title, const QString& defaultText)
{
    const TextAsker asker = prompts().textAsker;
    if (asker)
        return asker(parent, title, defaultText);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(QString());
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(defaultText);
    // The dialog's layout sets its own minimum size, so the room for the
    // title is given to its field.
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMinimumWidth(widthForTitle(title));
    // Cancel gives an empty string, and so does accepting an empty field, so callers cannot tell
    // those two apart.
    return runDialog(dialog) == QDialog::Accepted ? dialog.textValue() : QString();
}

int UserPrompts::widthForTitle(const QString& title)
{
    // The window manager draws the title, in a font of its own, beside the
    // window's icon and its buttons; a guess on the large side of both.
    constexpr int iconAndButtons = 160;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The wider of the two fonts is used, so a title 100px wide in bold and 120px wide in the
    // title font gives 120 + 160 = 280.
    const int text = std::max(QFontMetrics(bold).horizontalAdvance(title),
                              QFontMetrics(QFontDatabase::systemFont(QFontDatabase::TitleFont)).horizontalAdvance(title));
    return text + iconAndButtons;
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
    // Modal as the waiting warnings are, without a nested event loop.
    return openWarningBox(parent, text, Qt::ApplicationModal);
}

QMessageBox* UserPrompts::openModelessWarning(QWidget* parent, const QString& text)
{
    const WarningOpener opener = prompts().modelessWarningOpener;
    if (opener)
        return opener(parent, text);
    // Qt::NonModal leaves the parent usable and closable while the box is open.
    return openWarningBox(parent, text, Qt::NonModal);
}

void UserPrompts::setWarner(Warner warner)
{
    prompts().warner = std::move(warner);
}

void UserPrompts::setAsker(Asker asker)
{
    prompts().asker = std::move(asker);
}

void UserPrompts::setChangesAsker(ChangesAsker asker)
{
    prompts().changesAsker = std::move(asker);
}

void UserPrompts::setChoiceAsker(ChoiceAsker asker)
{
    prompts().choiceAsker = std::move(asker);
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

void UserPrompts::setModelessWarningOpener(WarningOpener opener)
{
    prompts().modelessWarningOpener = std::move(opener);
}
