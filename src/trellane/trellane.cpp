/*
 * Runs the program on one thread, from Qt set-up to shutdown. The environment, the application
 * object, the palette and the run log come first, and the interface choice gates everything after
 * them. The window, then AppContext with the chosen interface, are set up before the event loop.
 * AppContext::shutdown() is called once, after the loop or after an exception, and the window is
 * destroyed after it.
 */
#include "trellane/trellane.h"

#include "common/forms/appstartup.h"
#include "common/forms/networkinterfaceselector.h"
#include "common/logging/logger.h"
#include "common/logging/runlog.h"
#include "common/models/utilities.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/mainwindow.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace tl {

namespace {
void logException(const QString& what)
{
    LOG_ERROR() << QCoreApplication::applicationName() << "exited with exception: " << what;
}
}  // namespace

void applyApplicationPalette()
{
    // The shared palette's disabled grey: a darker one (55, 55, 55) is the
    // fields' own background and would hide a disabled field's text.
    QApplication::setPalette(darkApplicationPalette());
    qApp->setStyleSheet(QStringLiteral("QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }"));
}

int qMain(int argc, char** argv, const InterfaceChooser& chooser)
{
    addPluginFolder(argc, argv);
    // Set before the QApplication is constructed, since Qt reads these variables there.
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "0");
    qputenv("QT_SCALE_FACTOR", "1.0");

    QApplication app(argc, argv);
    setUpApplication(QStringLiteral("Trellane"));
    applyApplicationPalette();

    // Lives until qMain returns, past the shutdown below.
    const RunLog runLog(logFilePath());
    LOG_INFO() << QCoreApplication::applicationName() << "started...";

    NetworkInterfaceSelector selector;
    int exitCode = 1;
    std::unique_ptr<MainWindow> window;
    bool contextShutDown = false;
    try {
        // A given chooser replaces the selector's own select(); a refusal returns -1 before any
        // window exists.
        if (!(chooser ? chooser(selector) : selector.select()))
            return -1;

        window = std::make_unique<MainWindow>();
        window->setWindowTitle(window->windowTitle() + QLatin1Char(' ') + programVersion);
        window->show();

        // The interface is set before init(), which receives the window.
        AppContext::setNetworkInterface(selector.selectedInterface());
        AppContext::init(window.get());

        exitCode = QApplication::exec();

        // Set first, so an exception thrown from shutdown() is not followed by a second call
        // below.
        contextShutDown = true;
        AppContext::shutdown();
        LOG_INFO() << QCoreApplication::applicationName() << "exited...";
    } catch (const std::exception& e) {
        logException(QString::fromLocal8Bit(e.what()));
        exitCode = 1;
    } catch (...) {
        logException(QStringLiteral("unknown exception"));
        exitCode = 1;
    }
    // After a failure the scene and the scanner still go before the window
    // whose widgets they placed, and before the application object.
    if (!contextShutDown) {
        try {
            AppContext::shutdown();
        } catch (const std::exception& e) {
            logException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            logException(QStringLiteral("unknown exception"));
        }
    }
    window.reset();
    return exitCode;
}

}  // namespace tl
