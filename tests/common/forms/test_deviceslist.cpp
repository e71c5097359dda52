/*
 * Exercises the device-list dialog. Rows come from addDevice, and each row's shown name comes from
 * a settings file keyed by IP address. The Select button, the deviceChanged signal and the rename
 * and reset actions all follow the tree's current row. Each test starts from an emptied meta file,
 * so a name stored by one test never reaches another. Renames go through an injected name asker,
 * so no real dialog opens and the test records what it was asked.
 */
#include "common/forms/formdeviceslist.h"
#include "tests/support/tempsettings.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{
// Registered during static initialization, so the temporary settings environment is in place
// before any test runs; the pointer itself is never read.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// Opens the meta file anew on each call. Callers keep the object in a short scope because
// QSettings writes its changes back when destroyed, and a form built later must see them.
QSettings metaFile()
{
    return QSettings(TempSettingsEnvironment::devicesMetaFile(), QSettings::IniFormat);
}

class DevicesListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptying the file here means every test begins with no stored device names.
        QSettings file = metaFile();
        file.clear();
    }
    QTreeWidget* tree(FormDevicesList& form) { return form.findChild<QTreeWidget*>("treeWidget"); }
    QPushButton* select(FormDevicesList& form) { return form.findChild<QPushButton*>("buttonSelect"); }
    // Collects column col of every top-level row in display order, so sort order and shown names
    // compare as one list.
    QStringList column(FormDevicesList& form, int col)
    {
        QStringList texts;
        for (int i = 0; i < tree(form)->topLevelItemCount(); ++i)
            texts << tree(form)->topLevelItem(i)->text(col);
        return texts;
    }
    // Matches column 1, the IP address, exactly. A failing ASSERT_EQ returns from this helper
    // only, so the calling test carries on without a current row.
    void makeCurrent(FormDevicesList& form, const QString& ip)
    {
        const auto items = tree(form)->findItems(ip, Qt::MatchExactly, 1);
        ASSERT_EQ(items.size(), 1);
        tree(form)->setCurrentItem(items.first());
    }
    // Renames the current row, answering the name dialog with `answer`.
    void rename(FormDevicesList& form, const QString& answer)
    {
        // Each call replaces the asker. Every invocation appends two entries, the title and then
        // the current name, and checks that the dialog's parent is the form.
        form.setNameAsker([&](QWidget* parent, const QString& title, const QString& current) {
            asked << title << current;
            EXPECT_EQ(parent, &form);
            return answer;
        });
        form.findChild<QAction*>("actionRenameDevice")->trigger();
    }
    // Everything passed to the asker across all renames of one test, in call order.
    QStringList asked;
};
} // namespace

TEST_F(DevicesListTest, RowsSortByAddressTextAndShowStoredNames)
{
    {
        // Written in its own scope so the value is flushed before the form reads the file.
        QSettings file = metaFile();
        file.setValue("192.168.1.9", "Stage left");
    }
    FormDevicesList form;
    EXPECT_EQ(form.objectName(), "FormDevicesList");
    EXPECT_EQ(form.windowTitle(), "Devices List");
    EXPECT_EQ(tree(form)->headerItem()->text(0), "Device Name");
    EXPECT_EQ(tree(form)->headerItem()->text(1), "IP Address");
    form.addDevice(3, "192.168.1.9", "AMP-9");
    form.addDevice(3, "192.168.1.10", "AMP-10");
    form.addDevice(5, "10.0.0.2", "AMP-2");
    EXPECT_EQ(column(form, 1), (QStringList{"10.0.0.2", "192.168.1.10", "192.168.1.9"}));
    EXPECT_EQ(column(form, 0), (QStringList{"AMP-2", "AMP-10", "Stage left"}));
    // The reported name is still kept in column 0's UserRole data, beneath the stored name.
    EXPECT_EQ(tree(form)->topLevelItem(2)->data(0, Qt::UserRole).toString(), "AMP-9");
    EXPECT_EQ(tree(form)->topLevelItem(2)->sizeHint(0).height(), 40);
}

TEST_F(DevicesListTest, SelectFollowsTheCurrentRowAndDoubleClickAccepts)
{
    FormDevicesList form;
    QSignalSpy changed(&form, &FormDevicesList::deviceChanged);
    QSignalSpy accepted(&form, &QDialog::accepted);
    form.addDevice(1, "10.0.0.3", "B");
    form.addDevice(1, "10.0.0.2", "A");
    // No row is current after addDevice, so Select stays disabled.
    EXPECT_FALSE(select(form)->isEnabled());

    makeCurrent(form, "10.0.0.3");
    EXPECT_TRUE(select(form)->isEnabled());
    ASSERT_FALSE(changed.isEmpty());
    // deviceChanged carries the current row's IP address.
    EXPECT_EQ(changed.last().at(0).toString(), "10.0.0.3");

    tree(form)->setCurrentItem(nullptr);
    EXPECT_FALSE(select(form)->isEnabled());
    // Clearing the current item disables Select and emits deviceChanged with an empty string.
    EXPECT_EQ(changed.last().at(0).toString(), QString());

    // Actions without a current row touch nothing.
    rename(form, "ignored");
    // asked stays empty, so no name dialog opens without a current row; reset is then triggered
    // with no row to act on.
    EXPECT_TRUE(asked.isEmpty());
    form.findChild<QAction*>("actionResetDeviceName")->trigger();

    makeCurrent(form, "10.0.0.2");
    EXPECT_EQ(accepted.count(), 0);
    // The double-click signal is emitted directly rather than through mouse input, so the tree
    // need not be shown; it accepts the dialog.
    emit tree(form)->itemDoubleClicked(tree(form)->currentItem(), 0);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(DevicesListTest, RenameStoresTheNameAndResetDropsIt)
{
    {
        FormDevicesList form;
        form.addDevice(1, "10.0.0.4", "AMP-4");
        makeCurrent(form, "10.0.0.4");

        rename(form, QString()); // cancel or empty answer
        // The asker received the fixed title and the row's current name. An empty answer changes
        // neither the row nor the file.
        EXPECT_EQ(asked, (QStringList{"Specify new device name", "AMP-4"}));
        EXPECT_EQ(column(form, 0), QStringList{"AMP-4"});
        EXPECT_FALSE(metaFile().contains("10.0.0.4"));

        rename(form, "Front fill ");
        rename(form, " Delay tower");
        EXPECT_EQ(column(form, 0), QStringList{" Delay tower"});
        ASSERT_FALSE(asked.isEmpty());
        // The second asker was offered "Front fill " as the current name, which proves the first
        // rename applied. Spaces at either end are kept, not trimmed.
        EXPECT_EQ(asked.last(), "Front fill ");
    }
    EXPECT_EQ(metaFile().value("10.0.0.4").toString(), " Delay tower");
    {
        FormDevicesList form; // a later listing shows the stored name
        form.addDevice(1, "10.0.0.4", "AMP-4");
        EXPECT_EQ(column(form, 0), QStringList{" Delay tower"});
        makeCurrent(form, "10.0.0.4");
        form.findChild<QAction*>("actionResetDeviceName")->trigger();
        // Reset brings back the name that addDevice reported.
        EXPECT_EQ(column(form, 0), QStringList{"AMP-4"});
    }
    // Reset also removes the key from the file, so a third form shows AMP-4 again.
    EXPECT_FALSE(metaFile().contains("10.0.0.4"));
    FormDevicesList form;
    form.addDevice(1, "10.0.0.4", "AMP-4");
    EXPECT_EQ(column(form, 0), QStringList{"AMP-4"});
}
