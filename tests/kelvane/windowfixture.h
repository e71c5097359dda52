#pragma once

#include "common/forms/appstartup.h"
#include "common/forms/userprompts.h"
#include "kelvane/controllers/controllerchannel.h"
#include "kelvane/controllers/controllerpreset.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindow.h"
#include "kelvane/voxtrel.h"
#include "tests/kelvane/controllers/presetfixture.h"
#include "tests/support/programlook.h"
#include "tests/support/tempsettings.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A main window registered with the kernel, as the start-up leaves it, with
// the kernel's message boxes recorded instead of shown. Tear-down releases
// the kernel's objects before the window, as the program's shutdown does,
// and puts back the standard dialog runner, warning box and questions.
class WindowFixture : public ::testing::Test
{
public:
    // The row layouts of the channel strips placed in a group box.
    static QList<QHBoxLayout*> strips(QWidget* groupBox)
    {
        return groupBox->findChildren<QHBoxLayout*>(QStringLiteral("channelLayout"));
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>();
        kl::Kernel::setMainWindow(window.get());
        UserPrompts::setWarner([this](QWidget*, const QString& text) { warnings.append(text); });
        window->updateState();
    }

    void TearDown() override
    {
        UserPrompts::setDialogRunner(nullptr);
        UserPrompts::setWarningOpener(nullptr);
        UserPrompts::setAsker(nullptr);
        UserPrompts::setChoiceAsker(nullptr);
        kl::Kernel::release();
        window.reset();
        kl::Kernel::setMainWindow(nullptr);
    }

    QString filePath(const QString& name) const { return folder.filePath(name); }

    // A widget or action of the window by its object name.
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QAction* action(const char* name) const { return child<QAction>(name); }

    // Widgets of one strip, the header included.
    static int stripWidgetCount(QLayout* strip)
    {
        int count = 0;
        for (int i = 0; i < strip->count(); ++i)
            count += strip->itemAt(i)->widget() != nullptr;
        return count;
    }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    QStringList warnings;
};
