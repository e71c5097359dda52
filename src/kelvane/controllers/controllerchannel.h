#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class ChannelInfo;
class QHBoxLayout;

namespace kl::models {
class ModelChannel;
class ModelNodeBase;
}

namespace kl::controllers {

class ControllerNodeBase;
class ControllerNodePEQ;

// One channel of the open preset and its strip in the main window: a header
// (name, shortcut, level meter) and one widget per visible node, each driven
// by a node controller. GUI thread only. Owned through std::shared_ptr by
// the preset controller; the destructor removes the strip's widgets before
// it releases the node controllers that drive them.
class ControllerChannel : public QObject
{
    Q_OBJECT

public:
    // Builds the strip at the end of the container's layout and follows the
    // device-state poller's channel levels.
    ControllerChannel(std::shared_ptr<models::ModelChannel> channel, QWidget* container);
    ~ControllerChannel() override;

    QString channelName() const;
    int channelId() const;

    // The first node controller of that node type in strip order; empty
    // when none.
    std::shared_ptr<ControllerNodeBase> findNode(int nodeType) const;
    bool hasNode(int nodeType) const;
    bool hasMute() const;
    bool hasGain() const;
    bool hasPolarity() const;

    // The value of the first node of that type, 0 when the channel has none.
    float nodeValue(int nodeType) const;
    float mute() const;
    float gain() const;
    float polarity() const;
    float delay() const;

    // Sets the value as if the user had changed it on the strip (model,
    // widget, device); nothing when the channel has no such node.
    void setNodeValue(int nodeType, float value);
    void setMute(float value);
    void setGain(float value);
    void setPolarity(float value);
    void setDelay(float value);

    // A new controller for the channel's first visible PEQ node, empty when
    // it has none; the channel does not keep it.
    std::shared_ptr<ControllerNodePEQ> createPeqController() const;

    ChannelInfo* header() const { return m_header; }
    const std::vector<std::shared_ptr<ControllerNodeBase>>& nodeControllers() const { return m_nodes; }

public slots:
    void onChannelLevelChanged(int channelId, float gainLinear);
    void onChannelShortcutChanged(QString text);

private:
    std::shared_ptr<ControllerNodeBase> createNodeController(const std::shared_ptr<models::ModelNodeBase>& node) const;

    // Tracked: when the window goes first (it owns the strip's widgets and
    // layouts), the destructor has nothing left to remove.
    QPointer<QWidget> m_container;
    QHBoxLayout* m_rowLayout = nullptr;
    ChannelInfo* m_header = nullptr;
    std::shared_ptr<models::ModelChannel> m_channel;
    std::vector<std::shared_ptr<ControllerNodeBase>> m_nodes;
};

}  // namespace kl::controllers
