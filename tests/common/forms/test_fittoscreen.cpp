#include "common/forms/fittoscreen.h"
#include "tests/support/testprinters.h"

#include "common/forms/doublespinex.h"
#include "common/forms/formselectnetworkiface.h"
#include "common/forms/networkinterfaceselector.h"
#include "common/forms/sidescrollarea.h"
#include "common/forms/userprompts.h"
#include "common/forms/valueinputpad.h"
#include "tests/common/forms/windowfit.h"
#include "tests/common/forms/windowmenus.h"
#include "tests/support/devicetestsupport.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class FixedHintWidget : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return QSize(100, 100); }
};
} // namespace

TEST(FitToScreen, MovesLeftByTheOverflowOnly)
{
    QWidget parent;
    const QRect screen = QApplication::desktop()->screenGeometry(&parent);
    FixedHintWidget popup;
    popup.move(screen.right() - 50, screen.top() + 10);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.right() - 50 - 49, screen.top() + 10));

    popup.move(screen.left() + 10, screen.bottom() - 20);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.left() + 10, screen.bottom() - 99));

    popup.move(screen.left() + 10, screen.top() + 10);
    fitToScreen(&popup);
    EXPECT_EQ(popup.pos(), QPoint(screen.left() + 10, screen.top() + 10));
}

namespace
{
// The windows that both programs open alike.
std::map<std::string, windowfit::Opener> bothProgramsWindows()
{
    return {
        {"network interface chooser",
         [](const auto& check) {
             NetworkInterfaceSelector selector;
             selector.setDialogRunner([&](FormSelectNetworkIFace& dialog) {
                 check(dialog);
                 return int(QDialog::Rejected);
             });
             selector.select();
         }},
        // Opened as a value box opens it on a double click.
        {"numeric pad",
         [](const auto& check) {
             DoubleSpinEx box;
             box.setParamRange(ParamRange{20, 28000, -100, 100, 1, "Hz"});
             ValueInputPad pad(&box);
             pad.resize(100, 100);
             pad.setupFrom(&box);
             pad.setUnits(QStringLiteral("Hz"));
             check(pad);
         }},
        {"text question", windowfit::openedBy([] {
             UserPrompts::askText(nullptr, QStringLiteral("Specify new workspace name"), QStringLiteral("Workspace 12"));
         })},
        // The longest text either program shows: a warning naming ten
        // devices and a file in a deep folder.
        {"message box",
         [](const auto& check) {
             QStringList lines{QStringLiteral("Failed to open the scene file "
                                              "/home/technician/Documents/Venues/Grand Concert Hall/"
                                              "Season 2027/Main stage with delay towers and fills.tlsc:")};
             for (int i = 0; i < 10; ++i)
                 lines << QStringLiteral("M33P: Delay tower stage left %1 (10.0.0.%2)").arg(i + 1).arg(i + 2);
             lines << QStringLiteral("and 118 more");
             std::unique_ptr<QMessageBox> box(UserPrompts::openWarning(nullptr, lines.join(QLatin1Char('\n'))));
             check(*box);
         }},
    };
}
} // namespace

TEST(WindowsFitTheScreen, ThoseOfBothPrograms)
{
    windowfit::expectProgramWindowsFit(windowfit::Program::Both, bothProgramsWindows());
}

TEST(WindowMenus, ThoseOfBothProgramsShowNoEntryWithoutText)
{
    windowmenus::expectProgramMenusWhole(windowfit::Program::Both, bothProgramsWindows());
}

// A band of controls much wider than a screen, in a side scroll area: the
// window stays narrow and scrolls sideways, and a row added while it is
// open gets its room at once (never a vertical scroll bar or a cut row).
TEST(SideScrollArea, ScrollsSidewaysAndStaysAsTallAsItsRows)
{
    QDialog window;
    auto* layout = new QVBoxLayout(&window);
    auto* area = new SideScrollArea(&window);
    auto* contents = new QWidget;
    auto* grid = new QGridLayout(contents);
    area->setWidget(contents);
    layout->addWidget(area);
    for (int column = 0; column < 60; ++column)
        grid->addWidget(new QPushButton(QStringLiteral("Band %1").arg(column + 1)), 0, column);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(windowfit::fits(window.minimumSize()));
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    EXPECT_EQ(windowfit::controlsCut(window), QStringList());
    const int oneRow = area->height();

    // The new row's layout request, then the window's, in turn.
    grid->addWidget(new QPushButton(QStringLiteral("Second row")), 1, 0);
    EXPECT_TRUE(waitUntil([&] { return area->height() > oneRow; }));
    EXPECT_EQ(area->viewport()->height(), contents->height());
    EXPECT_EQ(windowfit::controlsCut(window), QStringList());
}
