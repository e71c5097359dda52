#include "common/forms/doublespinex.h"
#include "common/forms/valueinput.h"
#include "common/logging/logger.h"
#include "kelvane/controllers/controllernode.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"

#include <QHostAddress>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <cstring>
#include <functional>

using kl::Kernel;

namespace {
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// The 26 bytes of a set-parameter packet, written out field by field.
QByteArray setParameterBytes(int channel, int node, float value)
{
    const uint32_t address = (1u << 30) | (uint32_t(channel) << 24) | (uint32_t(node) << 16);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(26, '\0');
    bytes[1] = char(0x5A);
    bytes[2] = 0x01;
    bytes[5] = 0x01;
    bytes[6] = 0x06;
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = char((address >> (8 * i)) & 0xFF);
        bytes[22 + i] = char((bits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Stands in for the device: every datagram of the parameter kind sent to
// it (the keep-alive polls are left out).
class CaptureSocket
{
public:
    CaptureSocket() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return socket.localPort(); }

    QList<QByteArray> take(int expected)
    {
        waitUntil([&] {
            collect();
            return received.size() >= expected;
        }, 2000);
        // A short grace so that an unexpected extra packet shows up too.
        QTest::qWait(50);
        collect();
        QList<QByteArray> result = received;
        received.clear();
        return result;
    }

private:
    void collect()
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(datagram.data(), datagram.size());
            if (datagram.size() > 6 && datagram.at(6) == char(0x06))
                received.append(datagram);
        }
    }

    QUdpSocket socket;
    QList<QByteArray> received;
};

class NodeControllerTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    }

    void connectDevice()
    {
        Kernel::setDeviceComm(kl::parts::UdpDeviceComm::create("127.0.0.1", capture.port(), 0,
                                                                std::chrono::milliseconds(60000)),
                              DeviceM3xV);
    }

    QWidget* stripWidget(QWidget* groupBox, int strip, int index)
    {
        return strips(groupBox)[strip]->itemAt(index)->widget();
    }

    // Makes the edit on its strip widget and checks that the model holds it.
    template <typename Case>
    void editAndCheckModel(const Case& c)
    {
        QWidget* groupBox = c.output ? window->outputGroupBox() : window->inputGroupBox();
        c.edit(stripWidget(groupBox, c.strip, c.widget));
        const auto channel = Kernel::currentPreset()->channels()[size_t((c.output ? 2 : 0) + c.strip)];
        EXPECT_FLOAT_EQ(channel->nodeValue(c.node), c.sent);
    }

    CaptureSocket capture;
};

struct EditCase
{
    const char* name;
    bool output;
    int strip;
    int widget;  // 1 is the first node widget after the header
    int channel;
    int node;
    float sent;
    // Makes the edit as a user would.
    std::function<void(QWidget*)> edit;
};

void enterValue(QWidget* widget, double value)
{
    qobject_cast<ValueInput*>(widget)->spinBox()->setValue(value);
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

const EditCase editCases[] = {
    {"input gain", false, 0, 1, 0, NodeGain, -6.5f, [](QWidget* w) { enterValue(w, -6.5); }},
    {"input delay", false, 0, 2, 0, NodeDelay, 12.5f, [](QWidget* w) { enterValue(w, 12.5); }},
    {"input mute off", false, 0, 3, 0, NodeMute, 0.0f, click},
    {"input polarity on", false, 1, 1, 1, NodePolarity, 1.0f, click},
    {"output gain", true, 0, 1, 32, NodeGain, 3.25f, [](QWidget* w) { enterValue(w, 3.25); }},
    {"output delay", true, 0, 2, 32, NodeDelay, 0.5f, [](QWidget* w) { enterValue(w, 0.5); }},
    {"output limiter", true, 0, 3, 32, NodeLimiter, -10.0f, [](QWidget* w) { enterValue(w, -10.0); }},
    {"output mute on", true, 0, 4, 32, NodeMute, 1.0f, click},
    {"output polarity off", true, 0, 5, 32, NodePolarity, 0.0f, click},
};
}  // namespace

TEST_F(NodeControllerTest, EachSimpleNodeEditIsStoredThenSentAsItsPacket)
{
    connectDevice();
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        editAndCheckModel(c);
        const QList<QByteArray> packets = capture.take(1);
        ASSERT_EQ(packets.size(), 1);
        EXPECT_EQ(packets[0].toHex(), setParameterBytes(c.channel, c.node, c.sent).toHex());
    }
}

TEST_F(NodeControllerTest, WithoutADeviceEditsStayInTheModel)
{
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        editAndCheckModel(c);
    }
    connectDevice();  // nothing was queued for later
    EXPECT_TRUE(capture.take(0).isEmpty());
}

TEST_F(NodeControllerTest, ProgramSetValuesRefreshTheWidgetWithoutAnEditComingBack)
{
    connectDevice();
    const auto out1 = Kernel::currentPreset()->channels()[2];
    auto* gain = qobject_cast<ValueInput*>(stripWidget(window->outputGroupBox(), 0, 1));
    auto* mute = qobject_cast<QPushButton*>(stripWidget(window->outputGroupBox(), 0, 4));
    QSignalSpy gainSpy(gain, &ValueInput::valueChanged);
    QSignalSpy muteSpy(mute, &QPushButton::toggled);
    out1->setGain(-20.0f);
    out1->setMute(1.0f);
    EXPECT_DOUBLE_EQ(gain->spinBox()->value(), -20.0);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(gainSpy.count(), 0);
    EXPECT_EQ(muteSpy.count(), 0);
    const QList<QByteArray> packets = capture.take(2);
    ASSERT_EQ(packets.size(), 2);  // one each, none echoed by the widgets
    EXPECT_EQ(packets[0], setParameterBytes(32, NodeGain, -20.0f));
    EXPECT_EQ(packets[1], setParameterBytes(32, NodeMute, 1.0f));
}

TEST_F(NodeControllerTest, AClickFromSomethingOtherThanAPushButtonIsRefused)
{
    const auto out1 = Kernel::currentPreset()->channels()[2];
    const auto mute = out1->findNode(NodeMute);
    LogCapture capture;
    QMetaObject::invokeMethod(mute.get(), "onButtonClicked");
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid sender in ControllerNode::onButtonClicked, not QPushButton")));
    EXPECT_FLOAT_EQ(out1->mute(), 0.0f);
}
