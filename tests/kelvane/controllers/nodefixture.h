#pragma once

#include "common/forms/formeditorpeq.h"
#include "common/forms/formglobalpeq.h"
#include "common/forms/userprompts.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "common/models/modelpreset.h"
#include "common/parts/commandsystem.h"
#include "common/parts/packetheader.h"
#include "devsim/devicerunner.h"
#include "devsim/simulateddevice.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/testprinters.h"

#include <QBuffer>
#include <QDialog>
#include <QGridLayout>
#include <QHostAddress>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUdpSocket>

#include <cmath>
#include <cstring>
#include <functional>

// The node editors against a capture socket or a simulated device on
// loopback, with their dialogs run by the test instead of the user.
namespace nodefixture {

inline uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The 26 bytes of a set-parameter packet, written out field by field.
inline QByteArray setParameterBytes(int channel, int node, int band, int param, uint32_t valueBits)
{
    const uint32_t address =
        (1u << 30) | (uint32_t(channel) << 24) | (uint32_t(node) << 16) | (uint32_t(band) << 8) | uint32_t(param);
    QByteArray bytes(26, '\0');
    bytes[1] = char(0x5A);
    bytes[2] = 0x01;
    bytes[5] = 0x01;
    bytes[6] = 0x06;
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = char((address >> (8 * i)) & 0xFF);
        bytes[22 + i] = char((valueBits >> (8 * i)) & 0xFF);
    }
    return bytes;
}

inline QByteArray setParameterBytes(int channel, int node, int band, int param, float value)
{
    return setParameterBytes(channel, node, band, param, floatBits(value));
}

// Stands in for the device: every datagram of the parameter kind sent to
// it (keep-alive polls and level requests are left out).
class CaptureSocket
{
public:
    CaptureSocket() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return socket.localPort(); }

    // The parameter packets received since the last call: the `expected`
    // first, then every one that the connected communicator sent before
    // them. A marker numbered per call, sent through it behind those (one
    // socket, in order), closes them, so an unexpected extra packet shows up
    // too; what arrives after the marker is left for the next call.
    QList<QByteArray> take(int expected)
    {
        waitUntil([&] {
            collect(QByteArray());
            return received.size() >= expected;
        });
        CommandSystem marker(SYS_COMMAND_STATUS);
        marker.setRequestId(MARKER_REQUEST_ID_FIRST + ++markersSent);
        const QByteArray markerBytes(reinterpret_cast<const char*>(marker.buffer()), int(marker.bufferSize()));
        kl::Kernel::deviceComm()->sendCommand(&marker);
        EXPECT_TRUE(waitUntil([&] { return collect(markerBytes); })) << "the marker closing the packets";
        QList<QByteArray> result = received;
        received.clear();
        return result;
    }

private:
    // Far above the communicator's own request ids and below where the
    // command executor's would reach in a test.
    static constexpr uint32_t MARKER_REQUEST_ID_FIRST = 0x7E570000;

    // Reads the datagrams that have arrived, up to the marker when it comes;
    // true once the marker was read.
    bool collect(const QByteArray& marker)
    {
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(datagram.data(), datagram.size());
            if (!marker.isEmpty() && datagram == marker)
                return true;
            if (datagram.size() > 6 && datagram.at(6) == char(0x06))
                received.append(datagram);
        }
        return false;
    }

    QUdpSocket socket;
    QList<QByteArray> received;
    uint32_t markersSent = 0;
};

// Runs every editor dialog opened from now on with `act` in place of the
// user; the dialog then closes as accepted.
template <typename Form>
void whenOpened(std::function<void(Form&)> act)
{
    UserPrompts::setDialogRunner([act](QDialog& dialog) {
        auto* form = qobject_cast<Form*>(&dialog);
        EXPECT_NE(form, nullptr) << dialog.metaObject()->className();
        if (form)
            act(*form);
        return int(QDialog::Accepted);
    });
}

// Widget `index` of a channel strip; 1 is the first node widget after the
// header.
inline QWidget* stripWidget(bool output, int strip, int index)
{
    MainWindowBase* window = kl::Kernel::mainWindow();
    const auto rows = WindowFixture::strips(output ? window->outputGroupBox() : window->inputGroupBox());
    return rows.at(strip)->itemAt(index)->widget();
}

inline void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Clicks a strip button, or the button inside a strip tile.
inline void open(QWidget* stripWidget)
{
    auto* button = qobject_cast<QPushButton*>(stripWidget);
    click(button ? button : stripWidget->findChild<QPushButton*>());
}

// Cells of the editors, found as their forms lay them out.
inline QWidget* gridCell(QGridLayout* grid, int row, int col)
{
    QLayoutItem* item = grid->itemAtPosition(row, col);
    return item ? item->widget() : nullptr;
}

inline FormEditorPEQ* peqTab(FormGlobalPEQ& window, int index)
{
    return qobject_cast<FormEditorPEQ*>(window.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->widget(index));
}

// Row 0 band button, 1 filter, 2 Fc, 3 Q, 4 boost, 5 gain of a band.
inline QWidget* bandCell(FormEditorPEQ* editor, int row, int band)
{
    return gridCell(editor->findChild<QGridLayout*>(QStringLiteral("gridLayout")), row, band + 1);
}

template <typename T>
T* named(QObject& form, const char* name)
{
    return form.findChild<T*>(QString::fromLatin1(name));
}

// The value the preset model holds, read back from the preset as it saves
// now: filter codes, enabled words, mutes and masks as the float of their
// number. The first visible node of the type in the channel.
inline float storedValue(int channelId, int nodeType, int band, int param)
{
    using namespace kl::models;
    QByteArray bytes;
    EXPECT_TRUE(kl::Kernel::savePreset(bytes));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ModelPreset model;
    EXPECT_TRUE(model.loadFromFile(buffer));
    for (const auto& channel : model.channels()) {
        if (channel->id() != channelId)
            continue;
        for (const auto& node : channel->nodes()) {
            if (node->isHidden() || node->nodeType() != nodeType)
                continue;
            switch (nodeType) {
            case NodePEQ: {
                const PEQ_BAND* b = std::static_pointer_cast<ModelNodePEQ>(node)->band(band);
                const float fields[] = {float(b->filterType), b->fc, b->q, b->boost, b->gain, float(b->enabled)};
                return fields[param];
            }
            case NodeXOver: {
                const XOVER_BAND* b = std::static_pointer_cast<ModelNodeXOver>(node)->band(band);
                const float fields[] = {float(b->loFilterType), float(b->hiFilterType), b->loFc, b->hiFc,
                                        float(b->enableMask)};
                return fields[param];
            }
            case NodeMixer: {
                const auto mixer = std::static_pointer_cast<ModelNodeMixer>(node);
                return param == 0 ? mixer->inputGain(band) : float(mixer->inputMute(band));
            }
            case NodeLimiterExt:
                return std::static_pointer_cast<ModelNodeLimiterExt>(node)->param(param);
            case NodeRouting:
                return float(std::static_pointer_cast<ModelNode>(node)->intValue());
            default:
                return std::static_pointer_cast<ModelNode>(node)->floatValue();
            }
        }
    }
    ADD_FAILURE() << "no node of type " << nodeType << " in channel " << channelId;
    return std::nanf("");
}

// The main window with a preset open, a capture socket to connect to and
// a simulated device that answers level requests.
class NodeControllerTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(kl::Kernel::loadPresetFromMemory(presetfixture::stage()));
        window->updateState();  // enables the Routing and Parametric EQ buttons
    }

    void TearDown() override
    {
        WindowFixture::TearDown();  // the kernel's communicator goes first
        comm.reset();
        simulator.stop();
    }

    void connectDevice()
    {
        kl::Kernel::setDeviceComm(kl::parts::UdpDeviceComm::create("127.0.0.1", capture.port(), 0,
                                                                    std::chrono::milliseconds(60000)),
                                  DeviceM3xV);
    }

    devsim::SimulatedDevice& connectSimulatedDevice(devsim::DeviceConfig config = devsim::DeviceConfig())
    {
        config.address = "127.0.0.1";
        config.commandPort = 0;
        config.replyPort = 0;
        devsim::SimulatedDevice& device = simulator.addDevice(config);
        simulator.start();
        comm = kl::parts::UdpDeviceComm::create("127.0.0.1", device.commandPort(), 0,
                                                std::chrono::milliseconds(60000));
        device.setReplyPort(comm->udpServer()->localPort());
        kl::Kernel::setDeviceComm(comm, DeviceM3xV);
        return device;
    }

    // The node controller of that type in channel `index` of the preset.
    template <typename Controller>
    std::shared_ptr<Controller> nodeController(size_t index, int nodeType) const
    {
        return std::dynamic_pointer_cast<Controller>(
            kl::Kernel::currentPreset()->channels().at(index)->findNode(nodeType));
    }

    CaptureSocket capture;
    devsim::DeviceRunner simulator;
    std::shared_ptr<kl::parts::UdpDeviceComm> comm;
};

}  // namespace nodefixture
