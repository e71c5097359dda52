#include "kelvane/voxtrel.h"

#include "common/forms/networkinterfaceselector.h"
#include "common/logging/fileappender.h"
#include "common/logging/logger.h"
#include "common/models/utilities.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

#include <exception>
#include <memory>

namespace kl {

namespace {
const QString applicationVersion = QStringLiteral("2019.12.3.45");
const QString logFormat = QStringLiteral("%{time}{dd-MM-yyyy HH:mm:ss.zzz} [%{threadid}] %{message}\n");

// Set once during start-up, read by the main window's log viewer.
QString g_logPath;

// Moves the previous log to ".bak" (replacing an older one); a missing log
// or backup is no failure.
void rotateLog(const QString& path)
{
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    QFile::rename(path, backup);
}

void logScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    LOG_INFO() << "Physical screen DPI" << screen->physicalDotsPerInchX() << screen->physicalDotsPerInchY();
    LOG_INFO() << "Logical screen DPI" << screen->logicalDotsPerInchX() << screen->logicalDotsPerInchY();
}

// The file appender of this run, registered until the run ends (a later run
// in the same process rotates the file it wrote to).
class RunLog
{
public:
    explicit RunLog(const QString& path) : m_appender(path)
    {
        m_appender.setFormat(logFormat);
        loggerInstance()->registerAppender(&m_appender);
    }
    ~RunLog() { loggerInstance()->removeAppender(&m_appender); }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

private:
    FileAppender m_appender;
};
}  // namespace

void applyApplicationPalette()
{
    QPalette palette;
    const QColor grey(91, 91, 91);
    palette.setColor(QPalette::Window, grey);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(55, 55, 55));
    palette.setColor(QPalette::AlternateBase, grey);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, grey);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(42, 130, 218));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(palette);
}

QString logPath()
{
    return g_logPath;
}

int qMain(int argc, char** argv, const InterfaceChooser& chooser)
{
    if (argc > 0)
        QCoreApplication::addLibraryPath(
            QFileInfo(QFileInfo(QString::fromLocal8Bit(argv[0])).path() + QStringLiteral("/plugins"))
                .absoluteFilePath());
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Voxtrel"));
    QApplication::setOrganizationName(QStringLiteral("Halvern"));
    QApplication::setOrganizationDomain(QStringLiteral("halvern.com"));
    QApplication::setApplicationVersion(applicationVersion);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    applyApplicationPalette();

    NetworkInterfaceSelector selector;
    const bool accepted = chooser ? chooser(selector) : selector.select();
    if (!accepted)
        return -1;

    int exitCode = 1;
    std::unique_ptr<RunLog> runLog;
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
        window->setWindowTitle(window->windowTitle() + QLatin1Char(' ') + applicationVersion);
        window->show();

        g_logPath = logFilePath();
        rotateLog(g_logPath);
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
    Kernel::setMainWindow(nullptr);
    LOG_INFO() << QCoreApplication::applicationName() << "exited with code" << exitCode;
    return exitCode;
}

}  // namespace kl
