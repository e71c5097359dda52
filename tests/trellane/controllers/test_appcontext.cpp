// The application context and the scene controller's receiver, in a private
// network namespace (the scene binds port 13105; the scanner broadcasts).

#include "common/parts/packetheader.h"
#include "common/parts/udpserver.h"
#include "tests/support/testprinters.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/parts/networkscanner.h"
#include "trellane/parts/replyrouter.h"
#include "tests/support/logcapture.h"

#include <QUdpSocket>

#include <gtest/gtest.h>

namespace {

// Shutting down after every test means each one starts with no scene and no scanner, whatever the
// one before left open.
class AppContextTest : public ::testing::Test
{
protected:
    void TearDown() override { AppContext::shutdown(); }
};

// Serialises a scene holding a single rack to XML, as a valid input for loadScene; the tests then
// expect exactly one rack in the opened scene.
QByteArray sceneWithOneRack()
{
    tl::ModelScene scene;
    scene.addRack(std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 4));
    return tl::SceneFile::toXml(scene);
}

}  // namespace

TEST_F(AppContextTest, WithoutASceneEveryAnswerIsEmpty)
{
    // Neither init nor newScene has run, so the accessors have nothing to hand out: the links
    // carry a null reply router and an expired scanner.
    EXPECT_FALSE(AppContext::scene());
    EXPECT_FALSE(AppContext::sceneUdpServer());
    EXPECT_TRUE(AppContext::sceneXml().isEmpty());
    const tl::DeviceLinks links = AppContext::deviceLinks();
    EXPECT_FALSE(links.replies);
    EXPECT_TRUE(links.scanner.expired());
}

TEST_F(AppContextTest, TheReceiverExistsAsSoonAsTheSceneControllerIs)
{
    // Device communicators may be made right after construction (an opened
    // scene makes them before the event loop runs again): the receiver and
    // its routing must already be there.
    tl::CtrScene scene(nullptr);
    ASSERT_TRUE(scene.udpServer());
    EXPECT_EQ(scene.udpServer()->localPort(), HOST_REPLY_PORT);
    ASSERT_TRUE(scene.replyRouter());
    EXPECT_EQ(scene.replyRouter()->server(), scene.udpServer());
}

TEST_F(AppContextTest, ANewSceneHandsOutItsReceiverAndTheScanner)
{
    // init comes first so that a scanner exists, which deviceLinks then hands out next to the
    // scene's reply router.
    AppContext::init(nullptr);
    AppContext::newScene();
    const auto scene = AppContext::scene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(AppContext::sceneUdpServer(), scene->udpServer());
    const tl::DeviceLinks links = AppContext::deviceLinks();
    EXPECT_EQ(links.replies, scene->replyRouter());
    EXPECT_EQ(links.scanner.lock(), AppContext::networkScanner());
    EXPECT_FALSE(AppContext::sceneXml().isEmpty());
}

TEST_F(AppContextTest, ReplacingASceneClosesTheOldReceiverBeforeTheNewOneBinds)
{
    AppContext::newScene();
    const std::weak_ptr<tl::CtrScene> first = AppContext::scene();
    // The second scene can hold the reply port only if the first controller was released and its
    // socket closed; the expired weak pointer and the non-null server check both.
    AppContext::newScene();
    EXPECT_TRUE(first.expired());
    ASSERT_TRUE(AppContext::sceneUdpServer());

    ASSERT_TRUE(AppContext::loadScene(sceneWithOneRack()));
    ASSERT_TRUE(AppContext::sceneUdpServer());
    EXPECT_EQ(AppContext::scene()->sceneModel()->racks().size(), 1u);
}

TEST_F(AppContextTest, BytesThatAreNoSceneKeepTheOpenScene)
{
    ASSERT_TRUE(AppContext::loadScene(sceneWithOneRack()));
    const auto open = AppContext::scene();
    // A well-formed document with another root, an unclosed element and two non-text bytes: each
    // must be refused with a log line while the open scene stays.
    for (const QByteArray& bytes : {QByteArray("<other/>"), QByteArray("<scene>"), QByteArray("\x01\x02", 2)}) {
        LogCapture log;
        EXPECT_FALSE(AppContext::loadScene(bytes));
        EXPECT_EQ(AppContext::scene(), open);
        EXPECT_TRUE(log.contains(QStringLiteral("could not be read")));
    }
    EXPECT_EQ(open->sceneModel()->racks().size(), 1u);
}

TEST_F(AppContextTest, ATakenReplyPortIsLoggedAndTheSceneOpensWithoutReceiver)
{
    // Holding the reply port with another socket makes the scene's bind fail: the scene still
    // opens, and its reply router is still handed out without a server.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, HOST_REPLY_PORT));
    LogCapture log;
    AppContext::newScene();
    ASSERT_TRUE(AppContext::scene());
    EXPECT_FALSE(AppContext::sceneUdpServer());
    EXPECT_TRUE(AppContext::deviceLinks().replies);
    EXPECT_TRUE(log.contains(QStringLiteral("Scene controller error:")));
}

TEST_F(AppContextTest, ShutdownTwiceLeavesNothing)
{
    AppContext::init(nullptr);
    AppContext::newScene();
    AppContext::shutdown();
    EXPECT_FALSE(AppContext::scene());
    EXPECT_FALSE(AppContext::networkScanner());
    // A second shutdown with nothing left to close must not fail or bring anything back.
    AppContext::shutdown();
    EXPECT_FALSE(AppContext::scene());
    EXPECT_FALSE(AppContext::networkScanner());
}
