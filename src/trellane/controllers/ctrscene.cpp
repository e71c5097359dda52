#include "trellane/controllers/ctrscene.h"

#include "common/logging/logger.h"
#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/replyrouter.h"

#include <QTimer>

#include <boost/asio/executor_work_guard.hpp>

#include <exception>

namespace tl {

CtrScene::CtrScene(MainWindowBase* mainWindow)
    : m_mainWindow(mainWindow), m_model(std::make_shared<ModelScene>())
{
    try {
        m_receiver = std::make_shared<kl::parts::UdpServer>(m_io, HOST_REPLY_PORT);
    } catch (const std::exception& e) {
        LOG_ERROR() << "Scene controller error:" << QString::fromLocal8Bit(e.what());
        // Nobody can be connected yet; the signal goes out once the loop runs.
        QTimer::singleShot(0, this, [this] { emit error(0, tr("Failed to create scene controller: Network error.")); });
    }
    m_router = ReplyRouter::create(m_receiver);
    m_receiverThread = std::thread([this] { threadService(); });
}

CtrScene::~CtrScene()
{
    m_io.stop();
    if (m_receiverThread.joinable())
        m_receiverThread.join();
}

void CtrScene::loadModel(std::shared_ptr<ModelScene> model)
{
    m_model = std::move(model);
}

QByteArray CtrScene::toXml() const
{
    return SceneFile::toXml(*m_model);
}

void CtrScene::threadService()
{
    try {
        // Runs until the destructor stops it, also without a receiver.
        auto work = boost::asio::make_work_guard(m_io);
        m_io.run();
    } catch (const std::exception& e) {
        LOG_ERROR() << "CtrScene::threadService" << QString::fromLocal8Bit(e.what());
    } catch (...) {
        LOG_ERROR() << "CtrScene::threadService unknown exception";
    }
}

}  // namespace tl
