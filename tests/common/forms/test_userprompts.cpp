// The standard text question: its dialog, run through the replaceable
// dialog runner, shows the whole of its title.

#include "common/forms/userprompts.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>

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
