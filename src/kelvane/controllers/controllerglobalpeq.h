#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <vector>

class DoubleSpinEx;
class QToolButton;
class QWidget;

namespace kl::controllers {

class ControllerChannel;

// The "Parametric EQ" window: one tab per channel with a visible PEQ node
// (its editor, with the channel's gain fader and delay entry) and below the
// tabs a grid column per channel with its Mute, Gain and Inv controls. It
// exists only while the window is open. Every change goes to the model and
// the device through the channel controllers and the tabs' PEQ node
// controllers. GUI thread only.
class ControllerGlobalPEQ : public QObject
{
    Q_OBJECT

public:
    // Keeps its own references to the channels, so that a preset loaded
    // while the window is open does not pull them away from under it.
    explicit ControllerGlobalPEQ(std::vector<std::shared_ptr<ControllerChannel>> channels);
    ~ControllerGlobalPEQ() override;

    // Builds and runs the window over the main window; returns when it
    // closes. The tabs' node controllers are released before the window
    // and its remaining widgets.
    void showForm();

    QToolButton* createMuteButton(const std::shared_ptr<ControllerChannel>& channel, QWidget* parent);
    DoubleSpinEx* createGainEdit(const std::shared_ptr<ControllerChannel>& channel, QWidget* parent);
    QToolButton* createPolarityButton(const std::shared_ptr<ControllerChannel>& channel, QWidget* parent);

public slots:
    void onMuteClicked(bool checked);
    void onGainValueChanged(double value);
    void onPolarityClicked(bool checked);
    // From a tab's gain fader: moves the same channel's grid gain edit,
    // whose change then sets the channel's gain (once).
    void onChannelGainChanged(float value);
    void onChannelDelayChanged(float value);

private:
    using ChannelMap = std::map<QObject*, std::shared_ptr<ControllerChannel>>;

    // The channel of the widget that sent the running signal; empty for a
    // sender the map does not hold.
    std::shared_ptr<ControllerChannel> channelOfSender(const ChannelMap& map) const;
    QToolButton* createToggle(const QString& text, bool checked, QWidget* parent);

    std::vector<std::shared_ptr<ControllerChannel>> m_channels;
    ChannelMap m_editors;
    ChannelMap m_muteButtons;
    ChannelMap m_gainEdits;
    ChannelMap m_polarityButtons;
};

}  // namespace kl::controllers
