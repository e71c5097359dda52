#pragma once

#include "common/forms/userprompts.h"
#include "tests/common/forms/scalelabels.h"
#include "tests/support/testprinters.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QFontDatabase>
#include <QLayout>
#include <QLineEdit>
#include <QSize>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Every top-level window and dialog of both programs opens within a
// 1280 x 800 screen with all its controls reachable: inside the window, or
// inside a scroll area that is. One table names them all. The two programs'
// main windows cannot be linked into one test binary (both are the class
// MainWindow), so each program's window test opens the windows of its own
// column and test_fittoscreen those that both open alike; each checks that
// it opened exactly the table's windows of its column.
namespace windowfit {

enum class Program { Both, Voxtrel, Trellane };

struct Window
{
    Program program;
    std::string name;
};

// The file dialogs are Qt's own and not listed; "message box" stands for
// the warnings and the Yes/No questions, "text question" for the names
// asked of the user (a device, a group, a workspace).
inline const std::vector<Window>& allWindows()
{
    static const std::vector<Window> table = {
        {Program::Both, "network interface chooser"},
        {Program::Both, "numeric pad"},
        {Program::Both, "text question"},
        {Program::Both, "message box"},
        {Program::Voxtrel, "main window"},
        {Program::Voxtrel, "devices list"},
        {Program::Voxtrel, "configuration dialog"},
        {Program::Voxtrel, "log viewer"},
        {Program::Voxtrel, "parametric EQ window"},
        {Program::Voxtrel, "crossover editor"},
        {Program::Voxtrel, "input mixer"},
        {Program::Voxtrel, "limiter editor"},
        {Program::Voxtrel, "routing matrix"},
        {Program::Trellane, "main window"},
        {Program::Trellane, "new rack dialog"},
        {Program::Trellane, "IP address editor"},
        {Program::Trellane, "delays and gains editor"},
        {Program::Trellane, "input mixer"},
        {Program::Trellane, "routing matrix"},
        {Program::Trellane, "group PEQ window"},
        {Program::Trellane, "busy dialog"},
    };
    return table;
}

// The 1280 x 800 screen, less what a desktop's frame takes around a window:
// a title bar of 32 pixels and borders of 4 (the same 8 pixels across that
// voxtrel's main window keeps free).
inline QSize usableArea()
{
    const QSize screen(1280, 800);
    const int border = 4;
    const int titleBar = 32;
    return screen - QSize(2 * border, titleBar + border);
}

// The platform's own font (12 points under the offscreen platform the tests
// run on, 9 under a bare X server) and the 11 points that some desktops set.
inline std::vector<QFont> desktopFonts()
{
    return {QFontDatabase::systemFont(QFontDatabase::GeneralFont), QFont(QStringLiteral("DejaVu Sans"), 11)};
}

inline bool fits(const QSize& size)
{
    return size.width() <= usableArea().width() && size.height() <= usableArea().height();
}

inline bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget);
}

inline QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char(' ') + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += QStringLiteral(" \"%1\"").arg(button->text());
    return text;
}

// The visible controls of the window that lie, even in part, outside one
// of the widgets that hold them. A scroll area's contents are reachable by
// scrolling: from there on the area itself is followed up to the window.
inline QStringList controlsCut(QWidget& window)
{
    QStringList cut;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&window) || !isControl(control))
            continue;
        QWidget* inner = control;
        QRect rect(QPoint(), control->size());
        while (inner != &window) {
            QWidget* outer = inner->parentWidget();
            if (!outer)
                break;
            rect.translate(inner->pos());
            auto* area = qobject_cast<QAbstractScrollArea*>(outer->parentWidget());
            if (area && area->viewport() == outer) {
                inner = area;
                rect = QRect(QPoint(), area->size());
                continue;
            }
            if (!QRect(QPoint(), outer->size()).contains(rect)) {
                cut << describe(control) + QStringLiteral(" in ") + describe(outer);
                break;
            }
            inner = outer;
        }
    }
    return cut;
}

// The window as it opens: its smallest size and the size it opens at fit
// the usable area, and at that size, squeezed into the area if need be,
// no control on any tab is cut, nor any label of a gain scale.
inline void expectFits(QWidget& window)
{
    window.ensurePolished();
    if (window.layout())
        window.layout()->activate();
    const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
    EXPECT_TRUE(fits(smallest)) << "smallest size " << smallest.width() << " x " << smallest.height();
    window.show();
    QApplication::processEvents();
    const QSize opened = window.size();
    EXPECT_TRUE(fits(opened)) << "opens at " << opened.width() << " x " << opened.height();
    window.resize(opened.boundedTo(usableArea()));
    QApplication::processEvents();
    EXPECT_EQ(controlsCut(window), QStringList());
    EXPECT_EQ(scalelabels::labelsCut(window), QStringList());
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_EQ(controlsCut(window), QStringList()) << "tab " << tabs->tabText(tab).toStdString();
            EXPECT_EQ(scalelabels::labelsCut(window), QStringList()) << "tab " << tabs->tabText(tab).toStdString();
        }
        tabs->setCurrentIndex(current);
    }
    window.hide();
}

// Opens one window as its program does and calls the check with it while
// it is open (from inside the dialog runner for a modal one).
using Opener = std::function<void(const std::function<void(QWidget&)>& check)>;

// An opener of a modal dialog that `act` runs through UserPrompts: the
// dialog is checked in place of being run, then closed as by the window's
// close button (rejected), so it changes nothing.
inline Opener openedBy(std::function<void()> act)
{
    return [act](const std::function<void(QWidget&)>& check) {
        UserPrompts::setDialogRunner([&check](QDialog& dialog) {
            check(dialog);
            return int(QDialog::Rejected);
        });
        act();
        UserPrompts::setDialogRunner(nullptr);
    };
}

// The openers are exactly the windows of the program's column.
inline void expectColumn(Program program, const std::map<std::string, Opener>& openers)
{
    std::set<std::string> expected;
    for (const Window& window : allWindows())
        if (window.program == program)
            expected.insert(window.name);
    std::set<std::string> given;
    for (const auto& opener : openers)
        given.insert(opener.first);
    EXPECT_EQ(given, expected);
}

// Opens every window of the program's column under each desktop font and
// checks it; the openers must be exactly that column's windows.
inline void expectProgramWindowsFit(Program program, const std::map<std::string, Opener>& openers)
{
    expectColumn(program, openers);

    const QFont before = QApplication::font();
    for (const QFont& font : desktopFonts()) {
        QApplication::setFont(font);
        for (const auto& [name, open] : openers) {
            SCOPED_TRACE(name + " at " + font.toString().toStdString());
            int checked = 0;
            open([&checked](QWidget& window) {
                ++checked;
                expectFits(window);
            });
            EXPECT_EQ(checked, 1) << "the window did not open";
        }
    }
    QApplication::setFont(before);
}

}  // namespace windowfit
