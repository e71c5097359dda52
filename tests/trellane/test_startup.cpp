// The program's whole run, in this process, with the interface choice put
// in place of its dialog. Each test makes and ends its own application
// object, so this binary has its own main and no long-lived one. It runs
// in a private network namespace: the scanner broadcasts and the scene
// binds port 13105.

#include "common/forms/appstartup.h"
#include "common/forms/networkinterfaceselector.h"
#include "common/models/appsettings.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/trellane.h"
#include "tests/support/testprinters.h"
#include "tests/support/startuptestsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

QString logPath()
{
    return programLogPath(QStringLiteral("Halvern/Trellane"));
}

int run(const tl::InterfaceChooser& chooser)
{
    QByteArray name = programPath.toLocal8Bit();
    char* argv[] = {name.data(), nullptr};
    return tl::qMain(1, argv, chooser);
}

MainWindow* findWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

// Accepts the interface choice; once the event loop runs and the first
// scene exists (or 10 s have passed), lets the test look, then ends the
// loop.
tl::InterfaceChooser acceptAndThen(std::function<void(MainWindow&)> inspect)
{
    return [inspect](NetworkInterfaceSelector&) {
        auto* poll = new QTimer(qApp);
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(poll, &QTimer::timeout, [poll, clock, inspect] {
            if (!AppContext::scene() && clock->elapsed() < 10000)
                return;
            poll->stop();
            delete clock;
            if (MainWindow* window = findWindow())
                inspect(*window);
            QApplication::quit();
        });
        poll->start(20);
        return true;
    };
}

// Whether the scene and the scanner were already destroyed when the
// window was.
struct ReleaseOrder
{
    bool watched = false;
    bool sceneBeforeWindow = false;
    bool scannerBeforeWindow = false;
};

// From within the run: watches the open scene, the scanner and the window.
void watchReleaseOrder(MainWindow& window, ReleaseOrder& order)
{
    const std::weak_ptr<tl::CtrScene> scene = AppContext::scene();
    const std::weak_ptr<tl::NetworkScanner> scanner = AppContext::networkScanner();
    order.watched = !scene.expired() && !scanner.expired();
    QObject::connect(&window, &QObject::destroyed, [&order, scene, scanner] {
        order.sceneBeforeWindow = scene.expired();
        order.scannerBeforeWindow = scanner.expired();
    });
}

}  // namespace

TEST(TrellaneStartup, RefusingTheInterfaceEndsWithMinusOneAfterTheStartLine)
{
    writeFile(logPath(), "old log\n");
    bool asked = false;
    const int code = run([&](NetworkInterfaceSelector&) {
        asked = true;
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(readFile(logPath() + QStringLiteral(".bak")), QByteArray("old log\n"));
    EXPECT_EQ(logMessages(logPath()), QStringList{QStringLiteral("Trellane started...")});
    EXPECT_FALSE(AppContext::networkScanner());
    QSettings settings(configHome().filePath(QStringLiteral("Halvern/Trellane.conf")), QSettings::IniFormat);
    EXPECT_FALSE(settings.contains(QStringLiteral("trln_wnd/geometry")));
}

TEST(TrellaneStartup, TwoRunsRotateTheLogAndShutdownReleasesSceneAndScannerBeforeTheWindow)
{
    QFile::remove(logPath());
    QFile::remove(logPath() + QStringLiteral(".bak"));

    QString title;
    bool scanning = false;
    bool sceneReceiving = false;
    QPalette palette;
    QString styleSheet;
    ReleaseOrder order;
    EXPECT_EQ(run(acceptAndThen([&](MainWindow& window) {
                  watchReleaseOrder(window, order);
                  title = window.windowTitle();
                  scanning = AppContext::networkScanner() != nullptr;
                  sceneReceiving = AppContext::sceneUdpServer() != nullptr;
                  palette = QApplication::palette();
                  styleSheet = qApp->styleSheet();
              })),
              0);
    EXPECT_EQ(title, QStringLiteral("Halvern Trellane 2019.12.3.45"));
    EXPECT_TRUE(scanning);
    EXPECT_TRUE(sceneReceiving);
    // The programs' shared palette, whose disabled text stays readable on
    // a field's background.
    const QPalette shared = darkApplicationPalette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_EQ(palette.color(QPalette::Disabled, role), shared.color(QPalette::Disabled, role)) << role;
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::Text), palette.color(QPalette::Disabled, QPalette::Base));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(styleSheet, QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }"));
    EXPECT_TRUE(order.watched);
    EXPECT_TRUE(order.sceneBeforeWindow);
    EXPECT_TRUE(order.scannerBeforeWindow);
    EXPECT_FALSE(AppContext::scene());
    EXPECT_FALSE(AppContext::networkScanner());
    EXPECT_EQ(AppContext::mainWindow(), nullptr);
    const QByteArray firstLog = readFile(logPath());

    EXPECT_EQ(run(acceptAndThen([](MainWindow&) {})), 0);
    EXPECT_EQ(readFile(logPath() + QStringLiteral(".bak")), firstLog);
    const QStringList messages = logMessages(logPath());
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.first(), QStringLiteral("Trellane started..."));
    EXPECT_EQ(messages.last(), QStringLiteral("Trellane exited..."));
    EXPECT_FALSE(AppContext::settings().windowGeometry(QStringLiteral("trln_wnd"), QByteArray()).isEmpty());
}

TEST(TrellaneStartup, AnExceptionInStartUpOrTheLoopIsLoggedAndEndsWithOne)
{
    EXPECT_EQ(run([](NetworkInterfaceSelector&) -> bool { throw std::runtime_error("no interfaces"); }), 1);
    EXPECT_TRUE(logMessages(logPath()).contains(QStringLiteral("Trellane exited with exception:  no interfaces")));

    // Thrown from a slot once the first scene exists: the scene and the
    // scanner still go before the window.
    ReleaseOrder order;
    EXPECT_EQ(run(acceptAndThen([&order](MainWindow& window) {
                  watchReleaseOrder(window, order);
                  throw std::runtime_error("in the loop");
              })),
              1);
    EXPECT_TRUE(logMessages(logPath()).contains(QStringLiteral("Trellane exited with exception:  in the loop")));
    EXPECT_TRUE(order.watched);
    EXPECT_TRUE(order.sceneBeforeWindow);
    EXPECT_TRUE(order.scannerBeforeWindow);
    EXPECT_FALSE(AppContext::scene());
    EXPECT_FALSE(AppContext::networkScanner());
}

TEST(TrellaneStartup, TheRunningLogIsRotatedWhenItReachesTenMiB)
{
    EXPECT_EQ(run(acceptAndThen([](MainWindow&) { expectLogRotatedAtTenMiB(logPath()); })), 0);
}

int main(int argc, char** argv)
{
    return runStartupTests(argc, argv);
}
