#pragma once

#include "common/models/tables.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class FormEditorPEQ;
class FormGlobalPEQ;

namespace tl {

class CtrDevice;
class DeviceLink;
class ModelGroup;
struct BandPEQ;
struct ChannelPEQ;

// The PEQ window of one group: a tab per group channel ("Input 1", "Input
// 2") with its bands, gain, delay and mute. Every edit is stored in the
// group model and sent, command by command, to every member, then 20 ms
// pass before that member gets the next edit, so that the devices are not
// flooded. Each member's edits run on its device's queue of the scene's
// work queues, in turn with the device's other exchanges, never on the GUI
// thread; a value still waiting there is replaced by a newer value of the
// same parameter, so the devices keep up with a drag and its last value
// always goes out. Closing the window never waits: the values asked for
// go out when each member's queue is free, unless the scene closes or the
// member is removed or moved first. Bands that another group sharing a
// member has switched on are shown locked. While the window is open each
// tab's meter shows the highest input level any member reports for its
// channel. Built on the stack for one run of the window; GUI thread only.
class CtrGroupPEQ : public QObject
{
    Q_OBJECT

public:
    // The editors show at most this many bands of a channel; the rest stay
    // in the model as they are.
    static constexpr int MAX_SHOWN_BANDS = 32;

    CtrGroupPEQ(std::shared_ptr<ModelGroup> model, std::vector<std::shared_ptr<CtrDevice>> members);
    ~CtrGroupPEQ() override;

    // Builds the window over the main window, runs it and deletes it when
    // it closes. Opening sends nothing.
    void showForm();

public slots:
    void onChannelGainChanged(float value);
    void onChannelDelayChanged(float value);
    void onBandButtonClicked(int bandIndex, bool checked);
    void onFilterTypeChanged(int bandIndex, FilterType type);
    void onValueChanged(int bandIndex, int paramIndex, float value);
    void onMuteChannelChanged(bool muted);
    // From a member (its sender); levels are fractions of full scale.
    void onInputLevelChanged(int channelId, float level);

private:
    // The group channel of the editor that sent the signal; null for
    // another sender.
    ChannelPEQ* senderChannel(int* channelIndex);
    // The band shown at that editor position; null when the channel has
    // none there.
    BandPEQ* senderBand(int bandIndex, int* channelIndex);
    // The sending tab's gain or delay (node type 2 or 3): stored, then sent
    // to every member.
    void setChannelValue(float ChannelPEQ::*field, int nodeType, float value);
    // One band parameter to every member, at the band's own number; a
    // member whose PEQ has no such band gets nothing.
    void sendBandParameter(int channelIndex, const BandPEQ& band, int param, float value);
    // Band numbers that other groups sharing a member have switched on in
    // that channel.
    QList<int> bandsUsedElsewhere(int channelIndex) const;
    void showLevel(int channelIndex);
    // One edit of the parameter (its name within the group's window) to
    // every member: `send` through the member's link (with its name for the
    // log), then the 20 ms pause, on the member's device queue.
    using Send = std::function<void(const DeviceLink& link, const QString& member)>;
    void postEdit(const QString& parameter, Send send);

    std::shared_ptr<ModelGroup> m_model;
    std::vector<std::shared_ptr<CtrDevice>> m_members;
    QPointer<FormGlobalPEQ> m_form;
    QList<FormEditorPEQ*> m_editors;
    std::map<QString, std::map<int, float>> m_levels;
};

}  // namespace tl
