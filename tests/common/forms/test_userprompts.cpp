// The standard text question: its dialog, run through the replaceable
// dialog runner, shows the whole of its title. The standard question about
// unsaved changes: Enter saves, Escape cancels (never discards). The
// warnings that do not wait.

#include "common/forms/userprompts.h"
#include "tests/support/testprinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(UserPrompts, TheTextDialogIsWideEnoughForItsTitleAndGivesTheTypedText)
{
    QFont bold = QApplication::font();
    bold.setBold(true);
    QMap<QString, int> widths;
    int runs = 0;
    int answer = QDialog::Accepted;
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        ++runs;
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        EXPECT_TRUE(input);
        if (!input)
            return int(QDialog::Rejected);
        input->show();
        QApplication::processEvents();
        const QString title = input->windowTitle();
        EXPECT_TRUE(input->labelText().isEmpty());
        EXPECT_EQ(input->textValue(), QStringLiteral("Group 3"));
        // Room for the title as a window manager draws it, with the icon
        // and the buttons beside it.
        EXPECT_GE(input->width(), UserPrompts::widthForTitle(title));
        EXPECT_GT(UserPrompts::widthForTitle(title), QFontMetrics(bold).horizontalAdvance(title) + 100);
        widths[title] = input->width();
        input->setTextValue(QStringLiteral("Balcony"));
        return answer;
    });
    EXPECT_EQ(UserPrompts::askText(nullptr, QStringLiteral("Specify group name"), QStringLiteral("Group 3")),
              QStringLiteral("Balcony"));
    answer = QDialog::Rejected;
    EXPECT_EQ(UserPrompts::askText(nullptr, QStringLiteral("Specify new workspace name"), QStringLiteral("Group 3")),
              QString());
    UserPrompts::setDialogRunner(nullptr);
    EXPECT_EQ(runs, 2);
    EXPECT_GT(widths[QStringLiteral("Specify new workspace name")], widths[QStringLiteral("Specify group name")])
        << "the width follows the title";
}

namespace {
// What a standard box showed before a key was pressed in it.
struct ShownBox
{
    QStringList buttons;  // sorted
    QString text;
};

// Presses the key in the modal box once it runs (tried a bounded number of
// times) and records what it showed.
void pressWhenShown(Qt::Key key, ShownBox& shown)
{
    auto tries = std::make_shared<int>(0);
    auto* press = new QTimer;
    press->setInterval(10);
    QObject::connect(press, &QTimer::timeout, [&shown, key, tries, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box && ++*tries < 500)
            return;
        press->stop();
        press->deleteLater();
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons())
            shown.buttons << button->text();
        shown.buttons.sort();
        shown.text = box->text();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        QTest::keyClick(box, key);
    });
    press->start();
}
}  // namespace

TEST(UserPrompts, TheStandardChangesQuestionSavesOnEnterAndCancelsOnEscape)
{
    const struct
    {
        Qt::Key key;
        int button;
    } cases[] = {{Qt::Key_Return, QMessageBox::Save}, {Qt::Key_Escape, QMessageBox::Cancel}};
    for (const auto& c : cases) {
        ShownBox shown;
        pressWhenShown(c.key, shown);
        EXPECT_EQ(UserPrompts::askSaveChanges(nullptr, QStringLiteral("<b>Changed</b>")), c.button);
        EXPECT_EQ(shown.text, QStringLiteral("<b>Changed</b>"));
        EXPECT_EQ(shown.buttons, (QStringList{"Cancel", "Discard", "Save"}));
    }
}

TEST(UserPrompts, TheStandardChoiceTakesTheFirstOnEnterAndTheEscapeChoiceOnEscape)
{
    const QStringList choices = {QStringLiteral("Send again"), QStringLiteral("Read back")};
    const struct
    {
        Qt::Key key;
        int choice;
    } cases[] = {{Qt::Key_Return, 0}, {Qt::Key_Escape, 1}};
    for (const auto& c : cases) {
        ShownBox shown;
        pressWhenShown(c.key, shown);
        EXPECT_EQ(UserPrompts::askChoice(nullptr, QStringLiteral("Changes <i>lost</i>?"), choices, 1), c.choice);
        EXPECT_EQ(shown.text, QStringLiteral("Changes <i>lost</i>?"));
        EXPECT_EQ(shown.buttons, (QStringList{"Read back", "Send again"}));
    }
}

// The warnings that return at once: plain text, gone when closed; the
// modeless one blocks no window (the window system's close of a blocked
// window never reaches it), the other blocks every window as the waiting
// warnings do.
TEST(UserPrompts, TheWarningsThatDoNotWaitShowPlainTextAndOnlyTheModelessOneBlocksNoWindow)
{
    const struct
    {
        QMessageBox* (*open)(QWidget*, const QString&);
        bool blocks;
    } cases[] = {{&UserPrompts::openModelessWarning, false}, {&UserPrompts::openWarning, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks ? "openWarning" : "openModelessWarning");
        QWidget window;
        window.show();
        const QPointer<QMessageBox> box = c.open(&window, QStringLiteral("<b>Amp 1</b>"));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->text(), QStringLiteral("<b>Amp 1</b>"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(QApplication::activeModalWidget() != nullptr, c.blocks);
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(box);
    }
}
