// The program's whole run, in this process, with the interface choice put
// in place of its dialog. Each test makes and ends its own application
// object, so this binary has its own main and no long-lived one.

#include "common/forms/networkinterfaceselector.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindow.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "kelvane/voxtrel.h"
#include "tests/support/startuptestsupport.h"
#include "tests/support/testprinters.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

QString logPath()
{
    return programLogPath(QStringLiteral("Halvern/Voxtrel"));
}

int run(const kl::InterfaceChooser& chooser)
{
    QByteArray name = programPath.toLocal8Bit();
    char* argv[] = {name.data(), nullptr};
    return kl::qMain(1, argv, chooser);
}

// Accepts the interface choice and, once the event loop runs, lets the
// test look at the window, then ends the loop.
kl::InterfaceChooser acceptAndThen(std::function<void(MainWindow&)> inspect)
{
    return [inspect](NetworkInterfaceSelector&) {
        QTimer::singleShot(0, qApp, [inspect] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<MainWindow*>(widget)) {
                    inspect(*window);
                    break;
                }
            QApplication::quit();
        });
        return true;
    };
}

}  // namespace

TEST(Startup, RefusingTheInterfaceEndsWithMinusOneBeforeAnyWindowOrLog)
{
    writeFile(logPath(), "old log\n");
    writeFile(logPath() + QStringLiteral(".bak"), "older log\n");
    bool asked = false;
    const int code = run([&](NetworkInterfaceSelector&) {
        asked = true;
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(readFile(logPath()), QByteArray("old log\n"));
    EXPECT_EQ(readFile(logPath() + QStringLiteral(".bak")), QByteArray("older log\n"));
    // No window was made: none stored its geometry.
    QSettings settings(configHome().filePath(QStringLiteral("Halvern/Voxtrel.conf")), QSettings::IniFormat);
    EXPECT_FALSE(settings.contains(QStringLiteral("main_wnd/geometry")));
}

TEST(Startup, TwoRunsRotateTheLogAndShutdownEndsWithTheExitLine)
{
    QFile::remove(logPath());
    QFile::remove(logPath() + QStringLiteral(".bak"));

    QString title;
    QString style;
    bool connected = false;
    EXPECT_EQ(run(acceptAndThen([&](MainWindow& window) {
                  title = window.windowTitle();
                  style = QApplication::style()->objectName();
              })),
              0);
    EXPECT_EQ(title, QStringLiteral("Halvern Voxtrel 2019.12.3.45"));
    EXPECT_EQ(style, QStringLiteral("fusion"));
    const QByteArray firstLog = readFile(logPath());

    // The second run closes with a device connected: the kernel releases
    // it, and the poller, before the window goes.
    EXPECT_EQ(run(acceptAndThen([&](MainWindow&) {
                  kl::Kernel::setDeviceComm(
                      kl::parts::UdpDeviceComm::create("127.0.0.1", 9, 0, std::chrono::milliseconds(60000)), 1);
                  connected = kl::Kernel::deviceComm() != nullptr && kl::Kernel::deviceState() != nullptr;
              })),
              0);
    EXPECT_TRUE(connected);
    EXPECT_FALSE(kl::Kernel::deviceComm());
    EXPECT_FALSE(kl::Kernel::deviceState());
    EXPECT_FALSE(kl::Kernel::currentPreset());
    EXPECT_EQ(kl::Kernel::mainWindow(), nullptr);

    EXPECT_EQ(readFile(logPath() + QStringLiteral(".bak")), firstLog);
    const QStringList messages = logMessages(logPath());
    ASSERT_GE(messages.size(), 4);
    EXPECT_EQ(messages[0], QStringLiteral("Voxtrel started..."));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Physical screen DPI ")));
    EXPECT_TRUE(messages[2].startsWith(QStringLiteral("Logical screen DPI ")));
    EXPECT_EQ(messages.last(), QStringLiteral("Voxtrel exited with code 0"));
    EXPECT_EQ(logMessages(logPath() + QStringLiteral(".bak")).last(), QStringLiteral("Voxtrel exited with code 0"));
}

TEST(Startup, TheRunningLogIsRotatedWhenItReachesTenMiB)
{
    EXPECT_EQ(run(acceptAndThen([](MainWindow&) { expectLogRotatedAtTenMiB(logPath()); })), 0);
}

int main(int argc, char** argv)
{
    return runStartupTests(argc, argv);
}
