/*
 * Builds a channel's strip from its model and keeps the node controllers behind it. The
 * constructor creates a header and asks createNodeController for one controller per visible node.
 * It adds each controller's widget to a row layout in node order, hangs the row on the container's
 * layout and listens to the device-state poller for levels. The getters and setters find the first
 * controller of a node type in that list and read or write its value. The destructor takes the row
 * apart only while the container still exists.
 */
#include "kelvane/controllers/controllerchannel.h"

#include "common/forms/channelinfo.h"
#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllernode.h"
#include "kelvane/controllers/controllernodelimiterext.h"
#include "kelvane/controllers/controllernodemixer.h"
#include "kelvane/controllers/controllernodepeq.h"
#include "kelvane/controllers/controllernodexover.h"
#include "kelvane/kernel.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QSpacerItem>

namespace kl::controllers {

ControllerChannel::ControllerChannel(std::shared_ptr<models::ModelChannel> channel, QWidget* container)
    : m_container(container), m_channel(std::move(channel))
{
    m_rowLayout = new QHBoxLayout();
    m_rowLayout->setObjectName(QStringLiteral("channelLayout"));
    m_rowLayout->setSpacing(6);

    // Parented to the container and placed in the row; the destructor deletes it along with the
    // row's other widgets.
    m_header = new ChannelInfo(container);
    m_header->setName(m_channel->name());
    m_header->setShortcut(m_channel->shortcut());
    m_header->show();
    m_header->setMinimumWidth(150);
    m_rowLayout->addWidget(m_header);
    connect(m_header, &ChannelInfo::shortcutChanged, this, &ControllerChannel::onChannelShortcutChanged);

    for (const std::shared_ptr<models::ModelNodeBase>& node : m_channel->nodes()) {
        if (node->isHidden())
            continue;
        std::shared_ptr<ControllerNodeBase> controller = createNodeController(node);
        // Node kinds without a strip controller come back empty and get no widget.
        if (!controller)
            continue;
        m_rowLayout->addWidget(controller->createWidget(container));
        m_nodes.push_back(std::move(controller));
    }

    // Keeps the strip's widgets packed at its left end.
    m_rowLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Adopted by the container's layout, so the strip goes with the window.
    if (auto* boxLayout = qobject_cast<QBoxLayout*>(container->layout()))
        boxLayout->addLayout(m_rowLayout);
    else
        container->layout()->addItem(m_rowLayout);

    // Without a poller the strip is built without level updates.
    if (const auto poller = Kernel::deviceState()) {
        connect(poller.get(), &ControllerDeviceState::channelLevelChanged, this,
                &ControllerChannel::onChannelLevelChanged);
        // A device that does not answer, or none, has no level to show.
        connect(poller.get(), &ControllerDeviceState::levelsUnknown, this,
                [this] { onChannelLevelChanged(m_channel->id(), 0.0f); });
    }
}

ControllerChannel::~ControllerChannel()
{
    if (m_container) {
        // Every row item is taken out and deleted together with its widget, the header included.
        // For the spacer item widget() is null, and deleting null does nothing.
        while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Detached from the container's layout before deletion, so that layout keeps no pointer to
        // it.
        m_container->layout()->removeItem(m_rowLayout);
        delete m_rowLayout;
    }
    m_nodes.clear();
    m_channel.reset();
}

std::shared_ptr<ControllerNodeBase>
ControllerChannel::createNodeController(const std::shared_ptr<models::ModelNodeBase>& node) const
{
    const int type = node->nodeType();
    // A cast that fails leaves the switch by break and is logged like an unknown type.
    switch (type) {
    case NodeGain:
    case NodeDelay:
    case NodeMute:
    case NodePolarity:
    case NodeLimiter:
        if (auto single = std::dynamic_pointer_cast<models::ModelNode>(node))
            return std::make_shared<ControllerNode>(std::move(single), channelId());
        break;
    // Only the mixer controller is also given the channel name.
    case NodeMixer:
        if (auto mixer = std::dynamic_pointer_cast<models::ModelNodeMixer>(node))
            return std::make_shared<ControllerNodeMixer>(std::move(mixer), channelId(), channelName());
        break;
    case NodeXOver:
        if (auto xover = std::dynamic_pointer_cast<models::ModelNodeXOver>(node))
            return std::make_shared<ControllerNodeXOver>(std::move(xover), channelId());
        break;
    case NodeLimiterExt:
        if (auto limiter = std::dynamic_pointer_cast<models::ModelNodeLimiterExt>(node))
            return std::make_shared<ControllerNodeLimiterExt>(std::move(limiter), channelId());
        break;
    // Falls through: PEQ and both routing kinds return empty without a log line, so the
    // constructor skips them quietly.
    case NodePEQ:
        // Edited in the parametric EQ window, not on the strip.
    case NodeRouting:
    case 10:
        // Both routing kinds are edited in the routing matrix.
        return nullptr;
    default:
        break;
    }
    LOG_ERROR() << "Invalid node type, failed to create controller: " << type;
    return nullptr;
}

std::shared_ptr<ControllerNodePEQ> ControllerChannel::createPeqController() const
{
    // A visible PEQ node whose cast fails is passed over, and the search goes on to the next one.
    for (const std::shared_ptr<models::ModelNodeBase>& node : m_channel->nodes()) {
        if (node->isHidden() || node->nodeType() != NodePEQ)
            continue;
        if (auto peq = std::dynamic_pointer_cast<models::ModelNodePEQ>(node))
            return std::make_shared<ControllerNodePEQ>(std::move(peq), channelId());
    }
    return nullptr;
}

QString ControllerChannel::channelName() const
{
    return m_channel->name();
}

int ControllerChannel::channelId() const
{
    return m_channel->id();
}

std::shared_ptr<ControllerNodeBase> ControllerChannel::findNode(int nodeType) const
{
    // Only nodes that got a controller in the constructor can be found; hidden nodes and the kinds
    // createNodeController leaves out cannot.
    for (const std::shared_ptr<ControllerNodeBase>& node : m_nodes)
        if (node->nodeType() == nodeType)
            return node;
    return nullptr;
}

bool ControllerChannel::hasNode(int nodeType) const
{
    return findNode(nodeType) != nullptr;
}

bool ControllerChannel::hasMute() const
{
    return hasNode(NodeMute);
}

bool ControllerChannel::hasGain() const
{
    return hasNode(NodeGain);
}

bool ControllerChannel::hasPolarity() const
{
    return hasNode(NodePolarity);
}

float ControllerChannel::nodeValue(int nodeType) const
{
    const auto node = findNode(nodeType);
    // A missing node reads as 0, the same as a node set to 0; hasNode tells the two apart.
    return node ? node->getValue() : 0.0f;
}

float ControllerChannel::mute() const
{
    return nodeValue(NodeMute);
}

float ControllerChannel::gain() const
{
    return nodeValue(NodeGain);
}

float ControllerChannel::polarity() const
{
    return nodeValue(NodePolarity);
}

float ControllerChannel::delay() const
{
    return nodeValue(NodeDelay);
}

void ControllerChannel::setNodeValue(int nodeType, float value)
{
    if (const auto node = findNode(nodeType))
        node->setValue(value);
}

void ControllerChannel::setMute(float value)
{
    setNodeValue(NodeMute, value);
}

void ControllerChannel::setGain(float value)
{
    setNodeValue(NodeGain, value);
}

void ControllerChannel::setPolarity(float value)
{
    setNodeValue(NodePolarity, value);
}

void ControllerChannel::setDelay(float value)
{
    setNodeValue(NodeDelay, value);
}

void ControllerChannel::onChannelLevelChanged(int channelId, float gainLinear)
{
    // Every strip is connected to the same poller signal, so each one filters by its own channel
    // id.
    if (channelId == m_channel->id())
        m_header->setLevel(gainLinear);
}

void ControllerChannel::onChannelShortcutChanged(QString text)
{
    // Writes the header's new text into the model.
    m_channel->setShortcut(text);
}

}  // namespace kl::controllers
