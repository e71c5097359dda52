/*
 * Runs one group's PEQ window. showForm builds one editor tab per group channel (at most two),
 * fills it from the group model with signals blocked, and only then connects the editor's edits to
 * the slots. Each slot finds the model channel or band through the sending editor, stores the new
 * value in the model, and has postEdit queue a command to every member, keyed by a parameter name
 * so that a newer value replaces an older one still waiting. Member input levels are kept in
 * m_levels, and the current tab's meter shows the highest one.
 */
#include "trellane/controllers/ctrgrouppeq.h"

#include "common/forms/formeditorpeq.h"
#include "common/forms/formglobalpeq.h"
#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnodepeq.h"
#include "common/models/presetrecords.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/controllers/devicelink.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelscene.h"

#include <QSignalBlocker>

#include <algorithm>
#include <chrono>

namespace tl {

namespace {
// Each member's queue job waits this long after sending, which spaces successive edits to one
// device.
constexpr std::chrono::milliseconds EDIT_PAUSE{20};
constexpr int TABS_COUNT = 2;
// A band's state within the group.
constexpr int32_t BAND_SWITCHED_ON = 2;
// Other windows read these states through bandsUsedElsewhere: only BAND_SWITCHED_ON locks a band
// there.
constexpr int32_t BAND_SWITCHED_OFF = 1;
// Indices of the band command; onValueChanged passes its own indices 1 to 4 (fc, q, boost, gain)
// straight through.
constexpr int PARAM_FILTER = 0;
constexpr int PARAM_ENABLED = 5;

// True when at least one device id of b is also in a; a group b with no devices shares nothing.
bool sharesDevice(const ModelGroup& a, const ModelGroup& b)
{
    const QStringList& ids = b.deviceIds();
    return std::any_of(ids.begin(), ids.end(), [&a](const QString& id) { return a.hasDevice(id); });
}

// Whether the device's read-back PEQ of that channel has the band. A
// device without a read-back preset is let through: its link refuses the
// command with its own error line.
bool linkHasBand(const DeviceLink& link, int channelId, int band)
{
    // A negative band number is refused even when the device has no read-back preset.
    if (band < 0)
        return false;
    const auto channel = link.findChannel(channelId);
    if (!link.preset() || !channel)
        return true;
    // A channel without a PEQ node lets the command through; otherwise the band number must be
    // below the device's band count, so with 10 bands, band 10 is refused.
    const auto peq = std::dynamic_pointer_cast<kl::models::ModelNodePEQ>(channel->nodeByType(NodePEQ));
    return !peq || band < peq->bandsCount();
}
}  // namespace

CtrGroupPEQ::CtrGroupPEQ(std::shared_ptr<ModelGroup> model, std::vector<std::shared_ptr<CtrDevice>> members)
    : m_model(std::move(model)), m_members(std::move(members))
{
}

CtrGroupPEQ::~CtrGroupPEQ()
{
    delete m_form.data();
}

void CtrGroupPEQ::showForm()
{
    m_form = new FormGlobalPEQ(AppContext::mainWindow());
    const ParamRange gainRange = AppContext::settings().paramRange(paramKeyGain, defaultGainRange);
    // A group read from a damaged file may hold fewer channels: those it
    // lacks get no tab.
    const int tabs = std::min(TABS_COUNT, m_model->channelsCount());
    for (int j = 0; j < tabs; ++j) {
        const ChannelPEQ& channel = *m_model->channel(j);
        auto* editor = new FormEditorPEQ(m_form);
        // Computed once per tab, before filling; bands switched on later in other windows are not
        // locked until the window is opened again.
        const QList<int> used = bandsUsedElsewhere(j);
        // For example, a channel holding 40 bands gets 32 editor rows and one error line; bands 32
        // to 39 are never shown or edited.
        const int shown = std::min(int(channel.bands.size()), MAX_SHOWN_BANDS);
        if (shown < int(channel.bands.size()))
            LOG_ERROR() << "Group" << m_model->name() << "channel" << j << "holds" << channel.bands.size()
                        << "bands; the editor shows the first" << shown;
        editor->createBands(shown, defaultFrequencyRange, defaultQRange, gainRange, defaultDelayInputRange);
        {
            // The editor reports its filling like a user's edits.
            const QSignalBlocker blocker(editor);
            for (int i = 0; i < shown; ++i) {
                const BandPEQ& band = channel.bands[size_t(i)];
                // The lock is matched on the band's own number, not on its position in the editor.
                if (used.contains(band.index))
                    editor->setBandArended(i);
                else
                    editor->setBandValues(i, FilterType(band.filter), band.fc, band.q, band.boost, band.gain,
                                          (band.mask & 1u) != 0);
            }
            // Added inside the blocker's scope, so setting gain and delay below does not fire
            // gainChanged or delayChanged into the slots.
            m_form->addTab(editor, tr("Input %1").arg(j + 1));
            editor->removeCloseButton();
            editor->setMuteVisible(true);
            editor->setGain(channel.gain);
            editor->setDelay(channel.delay);
        }
        // The connections come after the blocker's scope, so filling the editor never reaches the
        // slots.
        connect(editor, &FormEditorPEQ::muteChanged, this, &CtrGroupPEQ::onMuteChannelChanged);
        connect(editor, &FormEditorPEQ::bandButtonClicked, this, &CtrGroupPEQ::onBandButtonClicked);
        connect(editor, &FormEditorPEQ::filterChanged, this, &CtrGroupPEQ::onFilterTypeChanged);
        connect(editor, &FormEditorPEQ::valueChanged, this, &CtrGroupPEQ::onValueChanged);
        connect(editor, &FormEditorPEQ::gainChanged, this, &CtrGroupPEQ::onChannelGainChanged);
        connect(editor, &FormEditorPEQ::delayChanged, this, &CtrGroupPEQ::onChannelDelayChanged);
        // An editor's position in m_editors equals its tab and group channel index; senderChannel
        // depends on this.
        m_editors.append(editor);
    }
    // Levels are listened to only for this run of the window.
    for (const auto& member : m_members)
        connect(member.get(), &CtrDevice::inputChannelLevelChanged, this, &CtrGroupPEQ::onInputLevelChanged);

    // Returns once the window is closed; all edits arrive through the slots while it runs.
    UserPrompts::runDialog(*m_form);

    // Once the list is cleared, a late signal from an editor finds no channel in senderChannel and
    // is ignored.
    for (const auto& member : m_members)
        disconnect(member.get(), &CtrDevice::inputChannelLevelChanged, this, &CtrGroupPEQ::onInputLevelChanged);
    // The last values of a drag may still wait on the members' queues: they
    // go out when each member's queue is free, without the window.
    m_editors.clear();
    delete m_form.data();
}

// The list may repeat a band number when several groups lock the same one. It is empty when there
// is no scene.
QList<int> CtrGroupPEQ::bandsUsedElsewhere(int channelIndex) const
{
    QList<int> used;
    const auto scene = AppContext::scene();
    if (!scene)
        return used;
    for (const auto& other : scene->sceneModel()->groups()) {
        // Skips this group, groups with no member in common, and groups lacking this channel.
        if (other == m_model || !sharesDevice(*m_model, *other) || channelIndex >= other->channelsCount())
            continue;
        for (const BandPEQ& band : other->channel(channelIndex)->bands)
            if (band.flags == BAND_SWITCHED_ON)
                used << band.index;
    }
    return used;
}

ChannelPEQ* CtrGroupPEQ::senderChannel(int* channelIndex)
{
    // A sender that is not one of the editors gives indexOf(nullptr), which is -1, so the result
    // is null.
    const int c = m_editors.indexOf(qobject_cast<FormEditorPEQ*>(sender()));
    if (c < 0 || c >= m_model->channelsCount())
        return nullptr;
    *channelIndex = c;
    return m_model->channel(c);
}

BandPEQ* CtrGroupPEQ::senderBand(int bandIndex, int* channelIndex)
{
    ChannelPEQ* channel = senderChannel(channelIndex);
    // The position must fall within the shown bands. For example, with 12 bands, position 12 gives
    // null, and so does any position of 32 or more.
    if (!channel || bandIndex < 0 || bandIndex >= std::min(int(channel->bands.size()), MAX_SHOWN_BANDS))
        return nullptr;
    return &channel->bands[size_t(bandIndex)];
}

// The parameter name is the key for replacement, so it must name the channel, band or node, and
// the parameter exactly.
void CtrGroupPEQ::postEdit(const QString& parameter, Send send)
{
    // Each member on its own device's queue, with the link it has when the
    // edit's turn comes; an older value of the same parameter still waiting
    // there is replaced, so a drag never piles up behind a busy device.
    for (const auto& member : m_members)
        member->postLatestExchange(parameter, [send, name = member->model()->name()](const DeviceLink& link,
                                                                                     const WorkQueues::Job& job) {
            // A job stopped by the scene closing, or by the member being removed or moved, sends
            // nothing and skips the pause.
            if (job.stopping())
                return;
            send(link, name);
            // The pause comes after every send, so the next edit for this member waits at least
            // EDIT_PAUSE.
            job.pause(EDIT_PAUSE);
        });
}

void CtrGroupPEQ::sendBandParameter(int channelIndex, const BandPEQ& band, int param, float value)
{
    // The band's own number addresses the device band: a file may list a
    // channel's bands in any order.
    const int number = band.index;
    // The key for channel 0, band number 3, parameter 1 (fc) is "band 0 3 1": a later fc value for
    // that band replaces it, while a q value does not.
    postEdit(QStringLiteral("band %1 %2 %3").arg(channelIndex).arg(number).arg(param),
             [channelIndex, number, param, value](const DeviceLink& link, const QString& member) {
                 if (linkHasBand(link, channelIndex, number))
                     link.setBandParameter(channelIndex, number, param, value);
                 else
                     LOG_ERROR() << "Device" << member << "has no PEQ band" << number << "in channel" << channelIndex;
             });
}

// field selects gain or delay of the channel, so both slots share this store-and-send path.
void CtrGroupPEQ::setChannelValue(float ChannelPEQ::*field, int nodeType, float value)
{
    int c = 0;
    ChannelPEQ* channel = senderChannel(&c);
    if (!channel)
        return;
    channel->*field = value;
    // The key is "node <channel> <node type>", so gain and delay of one channel queue apart from
    // each other.
    postEdit(QStringLiteral("node %1 %2").arg(c).arg(nodeType), [c, nodeType, value](const DeviceLink& link, const QString&) {
        link.setChannelValue(c, nodeType, value);
    });
}

void CtrGroupPEQ::onChannelGainChanged(float value)
{
    setChannelValue(&ChannelPEQ::gain, NodeGain, value);
}

void CtrGroupPEQ::onChannelDelayChanged(float value)
{
    setChannelValue(&ChannelPEQ::delay, NodeDelay, value);
}

void CtrGroupPEQ::onBandButtonClicked(int bandIndex, bool checked)
{
    int c = 0;
    BandPEQ* band = senderBand(bandIndex, &c);
    if (!band)
        return;
    // Both fields change: flags marks the band switched on or off for other groups' windows, and
    // mask's bit 0 is what is sent, as 1 or 0.
    band->flags = checked ? BAND_SWITCHED_ON : BAND_SWITCHED_OFF;
    band->mask = checked ? 1u : 0u;
    sendBandParameter(c, *band, PARAM_ENABLED, float(band->mask));
}

void CtrGroupPEQ::onFilterTypeChanged(int bandIndex, FilterType type)
{
    int c = 0;
    BandPEQ* band = senderBand(bandIndex, &c);
    if (!band)
        return;
    band->filter = int32_t(type);
    sendBandParameter(c, *band, PARAM_FILTER, float(type));
}

void CtrGroupPEQ::onValueChanged(int bandIndex, int paramIndex, float value)
{
    int c = 0;
    BandPEQ* band = senderBand(bandIndex, &c);
    if (!band)
        return;
    // Only indices 1 to 4 are stored in the model; any other index is still sent to the members
    // unchanged.
    switch (paramIndex) {
    case 1: band->fc = value; break;
    case 2: band->q = value; break;
    case 3: band->boost = value; break;
    case 4: band->gain = value; break;
    default: break;
    }
    sendBandParameter(c, *band, paramIndex, value);
}

void CtrGroupPEQ::onMuteChannelChanged(bool muted)
{
    int c = 0;
    if (!senderChannel(&c))
        return;
    // The members keep mutes for their outputs only: for the group's
    // channels (device inputs) this refreshes the rows and sends nothing,
    // so it is done here, with no pause to space.
    for (const auto& member : m_members)
        member->setChannelMuted(c, muted);
}

void CtrGroupPEQ::onInputLevelChanged(int channelId, float level)
{
    const auto* member = qobject_cast<CtrDevice*>(sender());
    if (!member)
        return;
    // Levels are kept per member id and channel, so a member that stops reporting keeps its last
    // level in the maximum.
    m_levels[member->model()->id()][channelId] = level;
    // After the window is deleted, m_form is null and levels are only stored. Only the shown tab's
    // meter is refreshed: a level for channel 1 while tab 0 is current is stored, and appears only
    // when a later report arrives for channel 1 while its tab is current.
    if (m_form && channelId == m_form->currentTabIndex())
        showLevel(channelId);
}

void CtrGroupPEQ::showLevel(int channelIndex)
{
    if (channelIndex < 0 || channelIndex >= m_editors.size())
        return;
    // Starting at 0 means the meter shows 0 when no member has reported the channel, and never
    // shows a value below 0.
    float highest = 0.0f;
    for (const auto& [id, channels] : m_levels) {
        const auto found = channels.find(channelIndex);
        if (found != channels.end())
            highest = std::max(highest, found->second);
    }
    m_editors[channelIndex]->setLevel(highest);
}

}  // namespace tl
