#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <boost/asio/io_context.hpp>

#include <memory>
#include <thread>

namespace kl::parts {
class UdpServer;
}

namespace tl {

class MainWindowBase;
class ModelScene;
class ReplyRouter;

// The controller of one open scene: its model, its views in the main
// window and the receiver on port 13105 at which every device of the scene
// answers. The application context makes one per new or opened scene and
// destroys it when the scene is closed or replaced.
//
// Threads: construction, destruction and every slot on the GUI thread. The
// receiver thread runs the receiver's io_context: every device reply
// handler runs there. The receiver and its routing are made in the
// constructor, before any device communicator of the scene exists, and
// stay unchanged until the destructor, so they may be read from any thread
// without a lock.
class CtrScene : public QObject
{
    Q_OBJECT

public:
    // An empty scene with the model's defaults. A receiver that cannot bind
    // port 13105 (another program holds it) is logged ("Scene controller
    // error:") and announced through error() once the event loop runs; the
    // scene then works without device replies.
    explicit CtrScene(MainWindowBase* mainWindow);
    // Stops the apply worker and the receiver thread (joined), then
    // releases racks and groups with their device communicators, then the
    // widgets.
    ~CtrScene() override;
    CtrScene(const CtrScene&) = delete;
    CtrScene& operator=(const CtrScene&) = delete;

    // Empty when port 13105 could not be bound.
    std::shared_ptr<kl::parts::UdpServer> udpServer() const { return m_receiver; }
    // The routing of the receiver's datagrams by sender address; never
    // empty (without a receiver no reply ever arrives through it).
    std::shared_ptr<ReplyRouter> replyRouter() const { return m_router; }

    const std::shared_ptr<ModelScene>& sceneModel() const { return m_model; }

    // Fills this (empty) controller from a scene read from a file. Call it
    // once, right after the context made this controller its scene, so the
    // device communicators it creates find the scene's receiver.
    void loadModel(std::shared_ptr<ModelScene> model);

    // The scene as scene-file bytes; empty when writing failed.
    QByteArray toXml() const;

signals:
    void error(int code, QString msg);
    void longOperationStarted(QString title);
    void longOperationFinished(bool error);

private:
    void threadService();

    MainWindowBase* m_mainWindow;
    std::shared_ptr<ModelScene> m_model;

    // Declared before the receiver: the receiver is destroyed first, with
    // its io_context still alive and stopped.
    boost::asio::io_context m_io;
    std::shared_ptr<kl::parts::UdpServer> m_receiver;
    std::shared_ptr<ReplyRouter> m_router;
    std::thread m_receiverThread;
};

}  // namespace tl
