/*
 * Runs the voxtrel application from start to exit. It sets up the environment and the application
 * and takes the network interface choice. It then creates the main window, the run log and the
 * kernel wiring inside one try block, so that any exception is logged and gives exit code 1.
 * Shutdown follows in a fixed order after the event loop or the exception.
 */
#include "kelvane/voxtrel.h"

#include "common/forms/appstartup.h"
#include "common/forms/networkinterfaceselector.h"
#include "common/logging/logger.h"
#include "common/logging/runlog.h"
#include "common/models/utilities.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindow.h"

#include <QApplication>
#include <QScreen>

#include <exception>
#include <memory>

namespace kl {

namespace {
// Set once during start-up, read by the main window's log viewer.
QString g_logPath;

void logScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    LOG_INFO() << "Physical screen DPI" << screen->physicalDotsPerInchX() << screen->physicalDotsPerInchY();
    LOG_INFO() << "Logical screen DPI" << screen->logicalDotsPerInchX() << screen->logicalDotsPerInchY();
}

}  // namespace

QString logPath()
{
    return g_logPath;
}

int qMain(int argc, char** argv, const InterfaceChooser& chooser)
{
    addPluginFolder(argc, argv);
    // Set before QApplication is built, since Qt reads this variable when the application object
    // is created.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QApplication app(argc, argv);
    setUpApplication(QStringLiteral("Voxtrel"));

    NetworkInterfaceSelector selector;
    // An empty chooser falls back to the selector's own modal choice.
    const bool accepted = chooser ? chooser(selector) : selector.select();
    if (!accepted)
        return -1;

    // Stays 1 unless the event loop returns, so an exception before or during it ends with 1.
    int exitCode = 1;
    std::unique_ptr<RunLog> runLog;
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
        window->setWindowTitle(window->windowTitle() + QLatin1Char(' ') + programVersion);
        window->show();

        // The log file starts only after the window is shown; logPath() returns empty text until
        // this line.
        g_logPath = logFilePath();
        runLog = std::make_unique<RunLog>(g_logPath);
        LOG_INFO() << QCoreApplication::applicationName() << "started...";
        logScreen();

        Kernel::setMainWindow(window.get());
        Kernel::setNetworkInterface(selector.selectedInterface());
        window->updateState();

        exitCode = QApplication::exec();
    } catch (const std::exception& e) {
        LOG_ERROR() << "exited with exception: " << QString::fromLocal8Bit(e.what());
        exitCode = 1;
    } catch (...) {
        LOG_ERROR() << "exited with exception: " << "unknown exception";
        exitCode = 1;
    }

    // The device's objects go before the window, so that no poller signal
    // or device reply can reach a destroyed window.
    Kernel::release();
    window.reset();
    // Cleared only after the window is gone, so the kernel is left with no pointer to a destroyed
    // window.
    Kernel::setMainWindow(nullptr);
    // runLog is destroyed when qMain returns, after this line.
    LOG_INFO() << QCoreApplication::applicationName() << "exited with code" << exitCode;
    return exitCode;
}

}  // namespace kl
