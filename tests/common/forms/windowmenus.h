#pragma once

#include "tests/common/forms/windowfit.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// The menus of every window of the window table: no entry without text,
// and no menu of a main window that hides one of its tool bars.
namespace windowmenus {

// The entries without text (separators aside) of the menus a user can open
// in the window: its menus (of the menu bar, of tool buttons), the context
// menus that list a widget's actions, and for a main window the menu that a
// right click on its tool bars and docks opens. Each named by where it is.
inline QStringList blankEntries(QWidget& window)
{
    QStringList blank;
    const auto check = [&blank](const QList<QAction*>& entries, const QString& where) {
        for (const QAction* entry : entries)
            if (!entry->isSeparator() && entry->text().trimmed().isEmpty())
                blank << where + QStringLiteral(": ") +
                             (entry->objectName().isEmpty() ? QStringLiteral("an entry") : entry->objectName());
    };
    for (QMenu* menu : window.findChildren<QMenu*>())
        check(menu->actions(), windowfit::describe(menu));
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        check(bar->actions(), windowfit::describe(bar));
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets << &window;
    for (QWidget* widget : widgets)
        if (widget->contextMenuPolicy() == Qt::ActionsContextMenu)
            check(widget->actions(), QStringLiteral("context menu of ") + windowfit::describe(widget));
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        const std::unique_ptr<QMenu> popup(main->createPopupMenu());
        if (popup)
            check(popup->actions(), QStringLiteral("menu of the tool bars and docks"));
    }
    return blank;
}

// The tool bars that an entry of the main window's tool bar and dock menu
// hides, with that entry's text. The window is shown, so that the entries
// stand as a user finds them; each enabled entry is triggered twice, the
// second undoing the first, and a tool bar found hidden is shown again.
inline QStringList toolBarsHidden(QMainWindow& window)
{
    const bool wasVisible = window.isVisible();
    window.show();
    QApplication::processEvents();
    QStringList hidden;
    const std::unique_ptr<QMenu> popup(window.createPopupMenu());
    for (QAction* entry : popup ? popup->actions() : QList<QAction*>()) {
        if (entry->isSeparator() || !entry->isEnabled())
            continue;
        for (int time = 0; time < 2; ++time) {
            entry->trigger();
            for (QToolBar* bar : window.findChildren<QToolBar*>())
                if (!bar->isVisibleTo(&window)) {
                    hidden << QStringLiteral("%1 by \"%2\"").arg(bar->objectName(), entry->text());
                    bar->show();
                }
        }
    }
    window.setVisible(wasVisible);
    hidden.removeDuplicates();
    return hidden;
}

// Opens every window of the program's column once and checks its menus;
// the openers must be exactly that column's windows.
inline void expectProgramMenusWhole(windowfit::Program program, const std::map<std::string, windowfit::Opener>& openers)
{
    windowfit::expectColumn(program, openers);
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        int checked = 0;
        open([&checked](QWidget& window) {
            ++checked;
            EXPECT_EQ(blankEntries(window), QStringList());
            if (auto* main = qobject_cast<QMainWindow*>(&window)) {
                EXPECT_FALSE(main->findChildren<QToolBar*>().isEmpty());
                EXPECT_EQ(toolBarsHidden(*main), QStringList());
            }
        });
        EXPECT_EQ(checked, 1) << "the window did not open";
    }
}

}  // namespace windowmenus
