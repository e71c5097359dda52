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

TEST(UserPrompts, TheStandardChangesQuestionSavesOnEnterAndCancelsOnEscape)
{
    const struct
    {
        Qt::Key key;
        int button;
    } cases[] = {{Qt::Key_Return, QMessageBox::Save}, {Qt::Key_Escape, QMessageBox::Cancel}};
    for (const auto& c : cases) {
        QStringList buttons;
        QString shownText;
        // Pressed once the box runs; tried a bounded number of times.
        auto tries = std::make_shared<int>(0);
        auto* press = new QTimer;
        press->setInterval(10);
        QObject::connect(press, &QTimer::timeout, [&, tries, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box && ++*tries < 500)
                return;
            press->stop();
            press->deleteLater();
            if (!box)
                return;
            for (QAbstractButton* button : box->buttons())
                buttons << button->text();
            shownText = box->text();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            QTest::keyClick(box, c.key);
        });
        press->start();
        EXPECT_EQ(UserPrompts::askSaveChanges(nullptr, QStringLiteral("<b>Changed</b>")), c.button);
        EXPECT_EQ(shownText, QStringLiteral("<b>Changed</b>"));
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Cancel", "Discard", "Save"}));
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
