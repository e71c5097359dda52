#pragma once

#include "common/models/networkinterfaceinfo.h"
#include "trellane/parts/devicelinks.h"

#include <QByteArray>

#include <memory>
#include <mutex>

class AppSettings;

namespace kl::parts {
class UdpServer;
}

namespace tl {
class CtrScene;
class MainWindowBase;
class NetworkScanner;
class WorkQueues;
}

// The process-wide context of trellane: the main window (parent of every
// dialog), the settings store, the discovery scanner, the open scene's
// controller and the network interface chosen at start-up. All operations
// are static.
//
// Threads: the scene and the scanner are replaced on the GUI thread only
// and read from any thread (the scanning thread reads the interface, the
// polling threads and the apply worker the scanner and the scene's
// receiver). Reads and replacements are made under one lock, so a reader
// gets the old or the new object together with a reference that keeps it
// alive; the old object is released outside the lock, on the GUI thread.
// There is never more than one scene controller: a new or opened scene is
// built only after the previous one has been destroyed (its threads joined,
// its receiver closed, its list detached from the scanner).
class AppContext
{
public:
    // Stores the main window, then creates the discovery scanner (an
    // earlier one is released first); the scanner starts polling from the
    // stored interface at once, so set the interface first. GUI thread.
    static void init(tl::MainWindowBase* mainWindow);
    // Stores the main window only; no scanner is made. For callers that
    // must not broadcast (tests outside a private network namespace).
    static void setMainWindow(tl::MainWindowBase* mainWindow);

    // The program's settings store (the per-user INI file of the
    // application). GUI thread.
    static AppSettings& settings();
    // The parent of every dialog; null before init and after shutdown.
    static tl::MainWindowBase* mainWindow();

    // Copies of the holders; empty when there is none. Any thread.
    static std::shared_ptr<tl::NetworkScanner> networkScanner();
    static std::shared_ptr<tl::CtrScene> scene();
    // The open scene's receiver on port 13105; empty without a scene or
    // when the port could not be bound. Any thread.
    static std::shared_ptr<kl::parts::UdpServer> sceneUdpServer();
    // What a new device communicator connects to: the open scene's reply
    // routing and the scanner. Both empty without a scene and a scanner: a
    // communicator made then gets no replies and does not poll. Read it
    // once, when the communicator is made. Any thread.
    static tl::DeviceLinks deviceLinks();
    // The open scene's queues for the exchanges with its devices that wait
    // or pause; empty without a scene. Any thread.
    static std::shared_ptr<tl::WorkQueues> workQueues();

    // The open scene as scene-file bytes; empty without a scene or when
    // writing it failed. GUI thread.
    static QByteArray sceneXml();

    // Whether the open scene holds work that was not saved: its content
    // (SceneFile::userContent, which leaves out how it is shown) differs
    // from what it was when it was made new, opened or last saved. False
    // without a scene. GUI thread.
    static bool sceneChanged();
    // The open scene as it is now counts as saved; call it once its bytes
    // from sceneXml are in the file. GUI thread.
    static void markSceneSaved();

    // Closes the open scene, then opens a new empty one. GUI thread.
    static void newScene();
    // Parses the bytes first; only a good scene file replaces the open
    // scene (the old controller is destroyed before the new one is built).
    // Bytes that are not a scene give false, are logged and leave the open
    // scene as it was. What a good file holds is kept as it is, so saving
    // at once gives the same scene. GUI thread.
    static bool loadScene(const QByteArray& xml);
    // Empties the scene holder, then releases the controller, which is
    // destroyed here unless another holder still has a copy. GUI thread.
    static void closeScene();
    // Closes the scene, then releases the scanner (its threads joined), and
    // forgets the main window. Safe to call twice. GUI thread.
    static void shutdown();

    // The interface chosen at start-up; all zero until set. Never null.
    static const NetworkInterfaceInfo* networkInterface();
    // Stored once at start-up, before init creates the scanner that reads
    // it; not meant to change while a scanner runs.
    static void setNetworkInterface(const NetworkInterfaceInfo& info);

private:
    AppContext() = default;
    static AppContext& instance();
    // Swaps the held scene under the lock and releases the old one outside;
    // what the new scene holds counts as saved.
    static void replaceScene(std::shared_ptr<tl::CtrScene> scene);
    // The open scene's content; empty without a scene.
    static QByteArray sceneContent();

    mutable std::mutex m_lock;
    tl::MainWindowBase* m_mainWindow = nullptr;
    std::shared_ptr<tl::NetworkScanner> m_networkScanner;
    std::shared_ptr<tl::CtrScene> m_scene;
    NetworkInterfaceInfo m_networkInterface;
    // The open scene's content when it was last made new, opened or saved.
    // GUI thread only, so not under the lock.
    QByteArray m_savedContent;
};
