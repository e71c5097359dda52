#pragma once

#include "trellane/models/viewmodes.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class LevelIndicator;
class QAbstractButton;
class QPixmap;
class QToolButton;

namespace Ui
{
class RackDeviceItem;
}

// The row of one placed device in its rack: name, slot number, online state
// and the mute buttons of two inputs and six outputs at all times, and below
// them the one panel that the scene's view mode chooses (Setup: preset
// choice, IP address, input mixers, output labels, routing, status; System:
// preset name, an empty mute panel, input or output meters, output gains,
// delays or polarities). It keeps no device state: its device controller
// fills it and answers its signals, and it changes nothing on its own in
// answer to a click but the polarity text and the address from the address
// editor. GUI thread only.
class RackDeviceItem : public QWidget
{
    Q_OBJECT

public:
    static constexpr int inputCount = 2;
    static constexpr int outputCount = 6;
    // Channel ids of the first input and the first output.
    static constexpr int firstInputId = 0;
    static constexpr int firstOutputId = 32;

    explicit RackDeviceItem(QWidget* parent = nullptr);
    ~RackDeviceItem() override;

    void setDeviceName(const QString& name);
    // Also shows the slot number: the part after the last dot.
    void setIpAddress(const QString& address);
    void setDeviceNumber(const QString& address);
    // Offline, the level meters fall to nothing.
    void setOnline(bool online);
    // The power button shows bit 3 (powered); emits nothing.
    void setStatus(int flags);
    // Fills the preset choice; emits nothing.
    void setPresets(const QStringList& list, int current);
    // Selects a preset of the list without emitting (-1: none).
    void setCurrentPreset(int index);
    void setPresetName(const QString& name);
    // Input 0 or 1; others are ignored.
    void setInputMixerIcon(int input, const QPixmap& pixmap);
    void clearOutputLabels();
    void addOutputLabel(const QString& text);
    void setRoutingLabel(int output, const QString& text);
    // The mute button of that channel id; emits nothing.
    void setMuted(int channelId, bool muted);
    // Meters are touched only while their panel shows.
    void setInputLevel(int index, float level);
    void setOutputLevel(int index, float level);
    void setSysPolarity(int index, bool inverted);
    // The output's gain (dB) or delay (ms) on its System button; an output
    // without one shows a dash.
    void setOutputGain(int output, std::optional<float> dB);
    void setOutputDelay(int output, std::optional<float> ms);

    // Shows the panel of the mode; a value outside the enumeration changes
    // nothing.
    void setViewMode(tl::SetupViewModes mode);
    void setSysViewMode(tl::SysViewModes mode);

signals:
    void ipAddrChanged(QString ipAddr);
    void presetIndexChanged(int index);
    void editInputMixer(int inputIndex);
    void editRouting();
    void powerClicked(bool checked);
    void sysMuteChanged(int index, bool muted);
    void sysGainClicked(int index);
    void sysDelayClicked(int index);
    void sysPolarityChanged(int index, bool inverted);

private slots:
    void onEditIPAddr();
    void onPresetSelectionChanged(int index);
    void onInputMixerClicked();
    void onRoutingButton();
    void onPowerClicked();
    void onSysMuteButton();
    void onSysPolarityButton();
    void onSysDelayOrGainClicked();

private:
    void showPanel(int index);
    QToolButton* addMuteButton(int channelId);
    QToolButton* addValueButton(QWidget* panel, const QString& text);
    LevelIndicator* addMeter(QWidget* panel);
    void setButtonText(const QList<QAbstractButton*>& buttons, int index, const QString& text);

    std::unique_ptr<Ui::RackDeviceItem> m_ui;
    std::vector<QWidget*> m_panels;
    std::vector<QToolButton*> m_routingButtons;
    QMap<QAbstractButton*, int> m_muteButtons;
    QList<QAbstractButton*> m_gainButtons;
    QList<QAbstractButton*> m_delayButtons;
    QList<QAbstractButton*> m_polarityButtons;
    QList<LevelIndicator*> m_inputMeters;
    QList<LevelIndicator*> m_outputMeters;
};
