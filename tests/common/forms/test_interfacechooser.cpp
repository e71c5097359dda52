#include "common/models/appsettings.h"
#include "common/forms/formselectnetworkiface.h"
#include "common/forms/networkinterfaceselector.h"
#include "tests/support/snapshot.h"
#include "tests/support/tempsettings.h"
#include "tests/support/testprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

namespace
{
// Registering at namespace scope installs the environment before any test runs; GoogleTest takes
// ownership of the object, and the variable only exists to make the call happen.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

uint32_t ipv4(const char* text)
{
    // Gives the address as a host-order 32-bit value, the same form selectedInterface() uses; text
    // that is not IPv4 gives 0.
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

// Changes the network of the test's own namespace only.
bool ipCommand(const QStringList& args)
{
    // Without KL_IN_NETNS the command is not run and false is returned, so the ASSERTs that call
    // it fail instead of altering the host's network.
    if (!qEnvironmentVariableIsSet("KL_IN_NETNS"))
        return false;
    // QProcess::execute returns the exit code, or a negative value when ip cannot be started; only
    // 0 counts as success.
    return QProcess::execute(QStringLiteral("ip"), args) == 0;
}

struct Shown
{
    // One element per combo entry: its text, plus the IP and mask fields as shown while that entry
    // is current.
    QStringList texts, ips, masks;
    bool limited = false;
};

Shown shownEntries(FormSelectNetworkIFace& dialog)
{
    Shown shown;
    auto* combo = dialog.findChild<QComboBox*>("comboIFaces");
    for (int i = 0; i < combo->count(); ++i) {
        // Selecting each entry updates lineEdit and lineEdit_2, which are read once per entry.
        combo->setCurrentIndex(i);
        shown.texts << combo->itemText(i);
        shown.ips << dialog.findChild<QLineEdit*>("lineEdit")->text();
        shown.masks << dialog.findChild<QLineEdit*>("lineEdit_2")->text();
    }
    // Index 0 is restored, so a runner that then accepts without choosing gets the first entry.
    combo->setCurrentIndex(0);
    shown.limited = dialog.isLimitedBroadcast();
    return shown;
}
} // namespace

TEST(InterfaceChooser, ListsTheNamespaceInterfaceOnlyAndRemembersLimitedBroadcast)
{
    Shown shown;
    NetworkInterfaceSelector selector;
    // The runner takes the place of running the dialog; its return value is used as the dialog's
    // result.
    selector.setDialogRunner([&](FormSelectNetworkIFace& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Network configuration");
        // On first use the option is ticked and the first entry is shown.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("lineEdit")->text(), "10.0.0.1");
        shown = shownEntries(dialog);
        dialog.adjustSize();
        // A fixed size keeps the stored picture comparable between runs.
        dialog.resize(448, 195);
        const QImage image = saveSnapshot(&dialog, QStringLiteral("discovery"), QStringLiteral("interface-chooser"));
        EXPECT_EQ(image.size(), QSize(448, 195));
        // The limited-broadcast box is drawn ticked.
        const auto* option = dialog.findChild<QCheckBox*>();
        // The square at the checkbox's top-left, as tall as the box, must hold more than 10 dark
        // pixels for the tick to count as drawn.
        EXPECT_GT(darkPixels(image, QRect(option->mapTo(&dialog, QPoint(0, 0)), QSize(option->height(), option->height()))), 10);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(selector.select());
    EXPECT_EQ(shown.texts, QStringList{"veth0"});
    EXPECT_EQ(shown.ips, QStringList{"10.0.0.1"});
    EXPECT_EQ(shown.masks, QStringList{"255.0.0.0"});
    EXPECT_TRUE(shown.limited);

    const NetworkInterfaceInfo& chosen = selector.selectedInterface();
    EXPECT_EQ(chosen.ip, ipv4("10.0.0.1"));
    EXPECT_EQ(chosen.netmask, ipv4("255.0.0.0"));
    EXPECT_EQ(chosen.broadcast, ipv4("10.255.255.255"));
    EXPECT_EQ(chosen.name, "veth0");
    EXPECT_TRUE(chosen.useLimitedBroadcast);

    // Unticking and cancelling still stores the option; nothing is chosen.
    NetworkInterfaceSelector second;
    // The option is stored even though the dialog is rejected, while no interface is chosen.
    second.setDialogRunner([](FormSelectNetworkIFace& dialog) {
        dialog.findChild<QCheckBox*>("checkBox")->setChecked(false);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(second.select());
    EXPECT_TRUE(second.selectedInterface().name.isEmpty());
    EXPECT_FALSE(AppSettings::instance().useLimitedBroadcast());
    // Reading the INI file itself shows that the value was written out, not only held in memory.
    QSettings file(AppSettings::instance().fileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("use_limited_bcast").toBool(), false);

    NetworkInterfaceSelector third;
    third.setDialogRunner([](FormSelectNetworkIFace& dialog) {
        // The third selector starts from the false stored just before, and ticking it again stores
        // true.
        EXPECT_FALSE(dialog.isLimitedBroadcast());
        dialog.findChild<QCheckBox*>("checkBox")->setChecked(true);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(third.select());
    EXPECT_TRUE(AppSettings::instance().useLimitedBroadcast());
}

TEST(InterfaceChooser, OneEntryPerAddressAndUnusableInterfacesLeftOut)
{
    // "brd +" derives the broadcast from the prefix. The IPv6 address and the interface left down
    // must not appear as entries.
    ASSERT_TRUE(ipCommand({"addr", "add", "192.168.7.20/24", "brd", "+", "dev", "veth0"}));
    ASSERT_TRUE(ipCommand({"-6", "addr", "add", "fd00::1/64", "dev", "veth0", "nodad"}));
    // An interface that stays down.
    ASSERT_TRUE(ipCommand({"link", "add", "vdown0", "type", "veth", "peer", "name", "vdown1"}));
    ASSERT_TRUE(ipCommand({"addr", "add", "172.16.0.1/16", "brd", "+", "dev", "vdown0"}));

    Shown shown;
    NetworkInterfaceSelector selector;
    selector.setDialogRunner([&](FormSelectNetworkIFace& dialog) {
        shown = shownEntries(dialog);
        dialog.findChild<QComboBox*>("comboIFaces")->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(selector.select());
    // Two IPv4 addresses on veth0 give two entries in address order; fd00::1 and vdown0 are left
    // out.
    EXPECT_EQ(shown.texts, (QStringList{"veth0", "veth0"}));
    EXPECT_EQ(shown.ips, (QStringList{"10.0.0.1", "192.168.7.20"}));
    EXPECT_EQ(shown.masks, (QStringList{"255.0.0.0", "255.255.255.0"}));
    EXPECT_EQ(selector.selectedInterface().ip, ipv4("192.168.7.20"));
    EXPECT_EQ(selector.selectedInterface().broadcast, ipv4("192.168.7.255"));

    // This cleanup runs only if every ASSERT above passed, since a failed ASSERT leaves the test
    // early.
    ipCommand({"addr", "del", "192.168.7.20/24", "dev", "veth0"});
    ipCommand({"-6", "addr", "del", "fd00::1/64", "dev", "veth0"});
    ipCommand({"link", "del", "vdown0"});
}

TEST(InterfaceChooser, AcceptingAnEmptyListChoosesNothing)
{
    NetworkInterfaceSelector selector;
    selector.setDialogRunner([](FormSelectNetworkIFace& dialog) {
        // Clearing the combo leaves no current index, so accepting chooses nothing and select()
        // returns false.
        dialog.findChild<QComboBox*>("comboIFaces")->clear();
        EXPECT_EQ(dialog.currentIndex(), -1);
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(selector.select());
    EXPECT_EQ(NetworkInterfaceSelector::broadcastAddress(ipv4("192.168.1.20"), ipv4("255.255.255.0")),
              ipv4("192.168.1.255"));
}
