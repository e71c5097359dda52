/*
 * Keeps the application's shared state in one function-local singleton reached through static
 * accessors. m_lock guards only reading or swapping a pointer. Objects being replaced are moved
 * out under the lock and released after it. Scene queries work on a shared_ptr copy, so the scene
 * outlives the call even if it is replaced meanwhile. Unsaved changes are found by comparing the
 * current user content with the snapshot taken at the last save, load or replacement.
 */
#include "trellane/controllers/appcontext.h"

#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/networkscanner.h"

AppContext& AppContext::instance()
{
    static AppContext context;
    return context;
}

void AppContext::init(tl::MainWindowBase* mainWindow)
{
    setMainWindow(mainWindow);
    // The old scanner is moved out under the lock and released after it, so the lock is not held
    // while the scanner shuts down.
    std::shared_ptr<tl::NetworkScanner> previous;
    {
        std::lock_guard<std::mutex> lock(instance().m_lock);
        previous = std::move(instance().m_networkScanner);
    }
    // The old scanner's threads end and its port is closed before the new
    // one binds it.
    previous.reset();
    auto scanner = std::make_shared<tl::NetworkScanner>(*networkInterface());
    std::lock_guard<std::mutex> lock(instance().m_lock);
    instance().m_networkScanner = std::move(scanner);
}

void AppContext::setMainWindow(tl::MainWindowBase* mainWindow)
{
    std::lock_guard<std::mutex> lock(instance().m_lock);
    instance().m_mainWindow = mainWindow;
}

AppSettings& AppContext::settings()
{
    return AppSettings::instance();
}

tl::MainWindowBase* AppContext::mainWindow()
{
    std::lock_guard<std::mutex> lock(instance().m_lock);
    return instance().m_mainWindow;
}

std::shared_ptr<tl::NetworkScanner> AppContext::networkScanner()
{
    std::lock_guard<std::mutex> lock(instance().m_lock);
    return instance().m_networkScanner;
}

std::shared_ptr<tl::CtrScene> AppContext::scene()
{
    std::lock_guard<std::mutex> lock(instance().m_lock);
    return instance().m_scene;
}

std::shared_ptr<kl::parts::UdpServer> AppContext::sceneUdpServer()
{
    const auto current = scene();
    return current ? current->udpServer() : nullptr;
}

std::shared_ptr<tl::WorkQueues> AppContext::workQueues()
{
    const auto current = scene();
    return current ? current->workQueues() : nullptr;
}

tl::DeviceLinks AppContext::deviceLinks()
{
    tl::DeviceLinks links;
    // replies stays default when no scene is open, and scanner is null before init and after
    // shutdown.
    if (const auto current = scene())
        links.replies = current->replyRouter();
    links.scanner = networkScanner();
    return links;
}

QByteArray AppContext::sceneXml()
{
    const auto current = scene();
    return current ? current->toXml() : QByteArray();
}

QByteArray AppContext::sceneContent()
{
    const auto current = scene();
    return current ? tl::SceneFile::userContent(*current->sceneModel()) : QByteArray();
}

bool AppContext::sceneChanged()
{
    // With no scene open there is nothing to save, so this is false.
    return scene() && sceneContent() != instance().m_savedContent;
}

void AppContext::markSceneSaved()
{
    instance().m_savedContent = sceneContent();
}

void AppContext::newScene()
{
    // The old scene is released before the new one is constructed, so the context never holds both
    // at once.
    closeScene();
    replaceScene(std::make_shared<tl::CtrScene>(mainWindow()));
}

bool AppContext::loadScene(const QByteArray& xml)
{
    // Parsing comes first, so a file that cannot be read leaves the open scene and its saved
    // snapshot untouched.
    auto model = tl::SceneFile::fromXml(xml);
    if (!model) {
        LOG_ERROR() << "The scene file could not be read; the open scene stays";
        return false;
    }
    closeScene();
    auto opened = std::make_shared<tl::CtrScene>(mainWindow());
    replaceScene(opened);
    // Held by the context from here on, so the device communicators the
    // scene creates find its receiver.
    opened->loadModel(std::move(model));
    // replaceScene took a snapshot of the still empty scene; this one takes the loaded content, so
    // a freshly loaded scene counts as unchanged.
    markSceneSaved();
    return true;
}

void AppContext::closeScene()
{
    replaceScene(nullptr);
}

void AppContext::shutdown()
{
    closeScene();
    std::shared_ptr<tl::NetworkScanner> scanner;
    {
        std::lock_guard<std::mutex> lock(instance().m_lock);
        scanner = std::move(instance().m_networkScanner);
        instance().m_mainWindow = nullptr;
    }
    // Released outside the lock, as in init.
    scanner.reset();
}

const NetworkInterfaceInfo* AppContext::networkInterface()
{
    return &instance().m_networkInterface;
}

void AppContext::setNetworkInterface(const NetworkInterfaceInfo& info)
{
    instance().m_networkInterface = info;
}

void AppContext::replaceScene(std::shared_ptr<tl::CtrScene> scene)
{
    std::shared_ptr<tl::CtrScene> previous;
    {
        std::lock_guard<std::mutex> lock(instance().m_lock);
        previous = std::move(instance().m_scene);
        instance().m_scene = std::move(scene);
    }
    // Released after m_lock is let go; the mutex is not recursive and is not held while scene code
    // runs.
    previous.reset();
    // A new or closed scene starts unchanged: closing stores an empty snapshot, and a new scene
    // stores its own content.
    markSceneSaved();
}
