#include "trellane/controllers/ctrdevice.h"

#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelpreset.h"
#include "common/models/presetrecords.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/controllers/ctrdegain.h"
#include "trellane/controllers/ctrinputmixer.h"
#include "trellane/controllers/ctrrouting.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/controllers/outputnodes.h"
#include "trellane/models/dottedipv4.h"
#include "trellane/models/modeldevice.h"
#include "trellane/parts/devicecommunicator.h"
#include "trellane/widgets/rackdeviceitem.h"

#include <QPainter>
#include <QPixmap>

#include <map>

namespace tl {

namespace {
// Mutes and polarities are stored as the preset stores them, 1.0 or 0.0.
bool isOn(const kl::models::ModelNode& node)
{
    return node.floatValue() != 0.0f;
}

float onOff(bool on)
{
    return on ? 1.0f : 0.0f;
}

// The routing source of a mask with one bit set, by the rows of the routing
// matrix (four per input: the input, then its crossover's low, mid and high
// bands); "X" for no source or several.
QString routingSourceLabel(int mask)
{
    switch (mask) {
    case 1: return QStringLiteral("I1");
    case 2: return QStringLiteral("L1");
    case 4: return QStringLiteral("M1");
    case 8: return QStringLiteral("H1");
    case 16: return QStringLiteral("I2");
    case 32: return QStringLiteral("L2");
    case 64: return QStringLiteral("M2");
    case 128: return QStringLiteral("H2");
    default: return QStringLiteral("X");
    }
}

struct MixerInputLook
{
    float gain;
    bool muted;
};

// A 52 x 18 picture of the mixer's faders: a line per input and a knob at
// its gain, red when the input is muted.
QPixmap mixerPicture(const std::vector<MixerInputLook>& inputs)
{
    // The gains a fader shows. A gain from the device beyond them draws at
    // the nearer end, and one that is no number at the bottom, so the knob
    // stays in the picture and its row is a number an int can hold.
    constexpr double lowestDb = -96.0;
    constexpr double highestDb = 12.0;
    QPixmap pixmap(52, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const int count = int(inputs.size());
    const int step = count > 1 ? 46 / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        const int x = 3 + i * step;
        painter.drawLine(x, 1, x, 17);
        double gain = inputs[size_t(i)].gain;
        if (!(gain >= lowestDb))
            gain = lowestDb;
        else if (gain > highestDb)
            gain = highestDb;
        const int y = int(16.0 - (gain - lowestDb) * 14.0 / 100.0);
        painter.fillRect(QRect(QPoint(x - 4, y - 2), QPoint(x + 3, y + 1)),
                         inputs[size_t(i)].muted ? Qt::red : Qt::black);
    }
    return pixmap;
}
}  // namespace

void CtrDevice::runWithLink(const DeviceLinkHolder& holder, const QString& address, const Exchange& exchange,
                            const WorkQueues::Job& job)
{
    DeviceLink link = holder.exchangeLink(address, job.stopToken());
    exchange(link, job);
    // The link goes home with a last reply and is released there: the
    // communicator it may hold last (the device moved or left meanwhile) is
    // a QObject of the GUI thread. Moved, not copied: the reply may run at
    // home before this thread gets on, and a copy left here would then hold
    // it last.
    job.reply([link = std::move(link)] {});
}

CtrDevice::CtrDevice(int indexInRack, const DeviceInfo& info, RackDeviceItem* view)
    : m_model(std::make_shared<ModelDevice>(info.name, indexInRack)), m_view(view),
      m_work(AppContext::workQueues()), m_holder(std::make_shared<DeviceLinkHolder>(this))
{
    m_model->setType(0);
    m_model->setIpAddr(info.address);
    updateView();
    createCommunicator();
}

CtrDevice::CtrDevice(std::shared_ptr<ModelDevice> model, RackDeviceItem* view)
    : m_model(std::move(model)), m_view(view), m_work(AppContext::workQueues()),
      m_holder(std::make_shared<DeviceLinkHolder>(this))
{
    updateView();
    createCommunicator();
}

CtrDevice::~CtrDevice()
{
    retire();
    m_muteEntries.clear();
}

RackDeviceItem* CtrDevice::view() const
{
    return m_view.data();
}

std::shared_ptr<DeviceCommunicator> CtrDevice::communicator() const
{
    return m_holder->communicator();
}

std::shared_ptr<kl::models::ModelPreset> CtrDevice::preset() const
{
    return m_holder->preset();
}

DeviceLink CtrDevice::link() const
{
    return m_holder->link();
}

bool CtrDevice::isReady() const
{
    return m_online && preset();
}

void CtrDevice::updateReady()
{
    const bool ready = isReady();
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit readyChanged(ready);
}

bool CtrDevice::postExchange(Exchange exchange, std::function<void()> dropped)
{
    const QString address = exchangeAddress();
    if (address.isEmpty())
        return false;
    // The link is taken when the work starts: the exchanges before it on
    // the queue (a read-back) may have changed the preset.
    m_work->post(
        address,
        [holder = m_holder, address, exchange = std::move(exchange)](const WorkQueues::Job& job) {
            runWithLink(*holder, address, exchange, job);
        },
        std::move(dropped));
    return true;
}

bool CtrDevice::postLatestExchange(const QString& name, Exchange exchange)
{
    const QString address = exchangeAddress();
    if (address.isEmpty())
        return false;
    m_work->postLatest(address, name, [holder = m_holder, address, exchange = std::move(exchange)](const WorkQueues::Job& job) {
        runWithLink(*holder, address, exchange, job);
    });
    return true;
}

QString CtrDevice::exchangeAddress() const
{
    if (!m_work) {
        LOG_ERROR() << "Device" << m_model->name() << ": no scene to run its exchange";
        return {};
    }
    // Devices without one would share one queue, and reach nothing.
    const QString address = m_holder->address();
    if (address.isEmpty())
        LOG_ERROR() << "Device" << m_model->name() << "is not reached: it has no communicator";
    return address;
}

void CtrDevice::retire()
{
    if (m_retired)
        return;
    m_retired = true;
    // Its row's clicks reach it no more.
    if (m_view)
        disconnect(m_view.data(), nullptr, this, nullptr);
    releaseCommunicator();
    m_online = false;
    if (m_view)
        m_view->setOnline(false);
    updateReady();
}

void CtrDevice::releaseCommunicator()
{
    m_commSignals.reset();
    // Its polling ends now, though an exchange may still hold it; what runs
    // or waits at its address stops.
    if (const auto comm = communicator())
        comm->stopPolling();
    const QString address = m_holder->address();
    if (!m_work || address.isEmpty())
        return;
    m_work->cancel(address);
    // A row of the scene waiting for the same device (a file placed it
    // twice) takes it at the window's next turn at home, once this one has
    // left its list or address; its exchanges queue at the address behind
    // those cut short here. Until then the address is free: a row only
    // waiting for it holds nothing, so another row may move there first.
    m_work->runAtHome([address] {
        if (const auto scene = AppContext::scene())
            scene->offerAddress(address);
    });
}

bool CtrDevice::takeFreedAddress()
{
    if (m_retired || communicator() || !isDottedIPv4(m_model->ipAddr()))
        return false;
    createCommunicator();
    return communicator() != nullptr;
}

DeviceLink CtrDevice::checkCommunication() const
{
    const DeviceLink current = link();
    return current.check() ? current : DeviceLink();
}

DeviceLink CtrDevice::checkDialog() const
{
    const DeviceLink link = checkCommunication();
    if (!link.communicator()) {
        // A dialog without both would edit a preset nobody has read, or
        // send its edits nowhere.
        UserPrompts::showWarning(AppContext::mainWindow(), communicator() ? tr("Preset was not loaded from the device.")
                                                                    : tr("Device is not accessible."));
    }
    return link;
}

std::shared_ptr<kl::models::ModelChannel> CtrDevice::findChannel(int channelId) const
{
    return link().findChannel(channelId);
}

std::vector<int> CtrDevice::muteStates() const
{
    std::vector<int> states;
    states.reserve(m_muteEntries.size());
    for (const MuteEntry& entry : m_muteEntries)
        states.push_back(isOn(*entry.node) ? 1 : 0);
    return states;
}

void CtrDevice::setChannelGain(int channelId, float dB)
{
    link().setChannelValue(channelId, NodeGain, dB);
}

void CtrDevice::setChannelDelay(int channelId, float ms)
{
    link().setChannelValue(channelId, NodeDelay, ms);
}

void CtrDevice::setBandParameter(int channelId, int band, int param, float value)
{
    link().setBandParameter(channelId, band, param, value);
}

bool CtrDevice::setGroup(int groupNumber)
{
    return link().setGroup(groupNumber);
}

void CtrDevice::identify()
{
    if (const auto comm = communicator())
        comm->identify();
}

bool CtrDevice::takeError()
{
    return link().takeError();
}

void CtrDevice::sendMute(const std::shared_ptr<DeviceCommunicator>& comm, const MuteEntry& entry, bool muted)
{
    entry.node->setFloatValue(onOff(muted));
    comm->setParameter(entry.channelId, entry.node->nodeType(), onOff(muted));
}

void CtrDevice::setMuted(bool muted)
{
    const DeviceLink link = checkCommunication();
    if (!link.communicator())
        return;
    for (const MuteEntry& entry : m_muteEntries)
        sendMute(link.communicator(), entry, muted);
    updateMuteView();
}

void CtrDevice::restoreMuteStates(const std::vector<int>& states)
{
    const DeviceLink link = checkCommunication();
    if (!link.communicator() || states.size() != m_muteEntries.size())
        return;
    for (size_t i = 0; i < states.size(); ++i)
        sendMute(link.communicator(), m_muteEntries[i], states[i] != 0);
    updateMuteView();
}

void CtrDevice::setChannelMuted(int channelId, bool muted)
{
    const DeviceLink link = checkCommunication();
    if (!link.communicator())
        return;
    for (const MuteEntry& entry : m_muteEntries) {
        if (entry.channelId == channelId) {
            sendMute(link.communicator(), entry, muted);
            break;
        }
    }
    updateMuteView();
}

void CtrDevice::onPresetIndexChanged(int index)
{
    if (!communicator() || index < 0) {
        if (index < 0)
            LOG_ERROR() << "Preset index" << index << "not loaded";
        // The choice was not made: the row shows the device's preset again.
        if (m_view)
            m_view->setCurrentPreset(m_model->presetIndex());
        return;
    }
    // The preset read back comes home through the link.
    const QPointer<CtrDevice> self(this);
    postExchange([self, index](const DeviceLink& link, const WorkQueues::Job& job) {
        link.loadPreset(index, job);
        if (job.stopping())
            return;
        job.reply([self, index, generation = link.generation()] {
            if (self && self->m_holder->generation() == generation)
                self->m_model->setPresetIndex(index);
        });
    });
}

void CtrDevice::onIpAddrChanged(QString value)
{
    if (!value.isEmpty() && !isDottedIPv4(value)) {
        LOG_ERROR() << "Device address" << value << "is not a dotted IPv4 address; kept" << m_model->ipAddr();
        if (m_view)
            m_view->setIpAddress(m_model->ipAddr());
        return;
    }
    if (value == m_model->ipAddr() && communicator())
        return;
    const auto scene = AppContext::scene();
    const QString holder = scene && !value.isEmpty() ? scene->placeOfAddress(value, this) : QString();
    if (!holder.isEmpty()) {
        // Two rows would talk to one amplifier. The row shows its address
        // again before the warning, which waits for the user.
        LOG_ERROR() << "Device address" << value << "is held by" << holder << "; kept" << m_model->ipAddr();
        if (m_view)
            m_view->setIpAddress(m_model->ipAddr());
        UserPrompts::showWarning(AppContext::mainWindow(),
                                 tr("The address %1 is already used by the device in %2.").arg(value, holder));
        return;
    }
    m_model->setIpAddr(value);
    createCommunicator();
}

void CtrDevice::onEditInputMixer(int channelIndex)
{
    const DeviceLink link = checkDialog();
    if (!link.communicator())
        return;
    const auto channel = link.findChannel(channelIndex);
    if (!channel)
        return;
    CtrInputMixer mixer(link.communicator(), channel);
    mixer.showForm();
    updateInputMixerIcons();
}

void CtrDevice::onEditRouting()
{
    const DeviceLink link = checkDialog();
    if (!link.communicator())
        return;
    CtrRouting routing(link.communicator(), link.preset()->inputsCount(), link.preset()->outputsCount(),
                       outputNodes(*link.preset(), NodeRouting));
    routing.showForm();
    updateRoutingLabels();
}

void CtrDevice::onPowerClicked(bool checked)
{
    const auto comm = communicator();
    if (!comm || !comm->setPower(checked)) {
        // Nothing reached the device: its button shows its state again.
        if (m_view)
            m_view->setStatus(m_status);
    }
}

void CtrDevice::onSysMuteChanged(int index, bool muted)
{
    const DeviceLink link = checkCommunication();
    bool sent = false;
    if (link.communicator()) {
        for (const MuteEntry& entry : m_muteEntries) {
            if (entry.channelId == index) {
                sendMute(link.communicator(), entry, muted);
                sent = true;
            }
        }
    }
    // A button the device has no mute for (the inputs'), or a click that
    // could not be sent, shows the device's state again.
    if (!sent && m_view) {
        bool shown = false;
        for (const MuteEntry& entry : m_muteEntries)
            if (entry.channelId == index)
                shown = shown || isOn(*entry.node);
        m_view->setMuted(index, shown);
    }
}

void CtrDevice::onSysGainOrDelayClicked(int index)
{
    Q_UNUSED(index)
    const DeviceLink link = checkDialog();
    if (!link.communicator())
        return;
    CtrDeGain editor(link.communicator(), link.preset());
    editor.showForm();
    updateGainDelayView();
}

void CtrDevice::onSysPolarityChanged(int index, bool inverted)
{
    // Button i is output i: its channel's own polarity node, if it has one.
    const int channelId = kl::models::ModelChannel::FIRST_OUTPUT_ID + index;
    const DeviceLink link = checkCommunication();
    const auto node = link.communicator() ? outputNode(channelId, NodePolarity) : nullptr;
    if (!node) {
        if (m_view)
            m_view->setSysPolarity(index, false);
        return;
    }
    node->setFloatValue(onOff(inverted));
    link.communicator()->setParameter(channelId, NodePolarity, onOff(inverted));
}

void CtrDevice::onDeviceOnline(bool online)
{
    m_online = online;
    if (online && communicator()) {
        // The list, then the running preset; both come home through the
        // link, and exchanges posted after this one take the new preset.
        postExchange([](const DeviceLink& link, const WorkQueues::Job& job) {
            if (link.readPresetsList(job))
                link.readPreset(job);
        });
    }
    if (m_view)
        m_view->setOnline(online);
    if (!online) {
        // Its inputs' last levels no longer stand (the group PEQ window
        // shows the highest level of its members).
        for (int channelId = 0; channelId < RackDeviceItem::inputCount; ++channelId)
            emit inputChannelLevelChanged(channelId, 0.0f);
    }
    updateReady();
}

void CtrDevice::onDeviceStatus(int status)
{
    m_status = status;
    if (m_view)
        m_view->setStatus(status);
}

void CtrDevice::onPresetsList(QStringList list, int current)
{
    // The read-back of the running preset follows on the device's queue.
    m_model->setPresetIndex(current >= 0 ? current : -1);
    if (m_view)
        m_view->setPresets(list, current);
}

void CtrDevice::onPresetUploaded(std::shared_ptr<kl::models::ModelPreset> preset)
{
    updateReady();
    if (!preset) {
        // Bytes that did not load: the row keeps what it showed.
        m_muteEntries.clear();
        return;
    }
    if (m_view)
        m_view->setPresetName(preset->name());
    collectMuteNodes();
    updateInputMixerIcons();
    updateOutputLabels();
    updateRoutingLabels();
    updateMuteView();
    updatePolarityView();
    updateGainDelayView();
}

void CtrDevice::onChannelLevelChanged(int channelId, float gain)
{
    if (channelId >= kl::models::ModelChannel::FIRST_OUTPUT_ID) {
        if (m_view)
            m_view->setOutputLevel(channelId - kl::models::ModelChannel::FIRST_OUTPUT_ID, gain);
        return;
    }
    if (m_view)
        m_view->setInputLevel(channelId, gain);
    emit inputChannelLevelChanged(channelId, gain);
}

void CtrDevice::createCommunicator()
{
    releaseCommunicator();
    // Until the new communicator's first check the device's state is not
    // known; a device without one stays offline.
    m_online = false;
    if (m_view)
        m_view->setOnline(false);
    updateReady();
    const QString address = m_model->ipAddr();
    std::shared_ptr<DeviceCommunicator> comm;
    const auto scene = AppContext::scene();
    const QString holder = scene && isDottedIPv4(address) ? scene->placeOfAddress(address, this) : QString();
    if (!holder.isEmpty()) {
        // A file may place one device in two rows: the first one talks to it.
        LOG_ERROR() << "Device" << m_model->name() << "at" << address << "stays offline: its address is held by"
                    << holder;
    } else if (isDottedIPv4(address)) {
        comm = std::make_shared<DeviceCommunicator>(address, false, AppContext::deviceLinks());
        if (!comm->isValid())
            comm.reset();
    }
    m_holder->setCommunicator(comm, address);
    if (!comm)
        return;
    // The signals reach the slots through a receiver of this communicator
    // alone, which goes when the communicator is released: the late
    // signals of a replaced one, still queued, go with it, and so do the
    // connections' slots, here on the GUI thread, though the communicator
    // itself may go last on another thread.
    m_commSignals = std::make_unique<QObject>();
    QObject* receiver = m_commSignals.get();
    DeviceCommunicator* source = comm.get();
    // Hundreds of devices come online at once when a scene opens: what the
    // row shows of them is done in turn with the work queues' replies, a
    // slice at a time, not all in one go. In order, and only while this
    // communicator is the current one.
    connect(source, &DeviceCommunicator::deviceOnline, receiver, [this, receiver](bool online) {
        if (!m_work) {
            onDeviceOnline(online);
            return;
        }
        m_work->runAtHome([this, current = QPointer<QObject>(receiver), online] {
            if (current)
                onDeviceOnline(online);
        });
    });
    connect(source, &DeviceCommunicator::deviceStatusChanged, receiver, [this](int status) { onDeviceStatus(status); });
    connect(source, &DeviceCommunicator::channelLevelChanged, receiver,
            [this](int channelId, float gain) { onChannelLevelChanged(channelId, gain); });
}

void CtrDevice::updateView()
{
    if (!m_view)
        return;
    m_view->setDeviceName(m_model->name());
    m_view->setIpAddress(m_model->ipAddr());
    m_view->setPresetName(QString());
    RackDeviceItem* row = m_view.data();
    connect(row, &RackDeviceItem::ipAddrChanged, this, &CtrDevice::onIpAddrChanged);
    connect(row, &RackDeviceItem::presetIndexChanged, this, &CtrDevice::onPresetIndexChanged);
    connect(row, &RackDeviceItem::editInputMixer, this, &CtrDevice::onEditInputMixer);
    connect(row, &RackDeviceItem::editRouting, this, &CtrDevice::onEditRouting);
    connect(row, &RackDeviceItem::powerClicked, this, &CtrDevice::onPowerClicked);
    connect(row, &RackDeviceItem::sysMuteChanged, this, &CtrDevice::onSysMuteChanged);
    connect(row, &RackDeviceItem::sysGainClicked, this, &CtrDevice::onSysGainOrDelayClicked);
    connect(row, &RackDeviceItem::sysDelayClicked, this, &CtrDevice::onSysGainOrDelayClicked);
    connect(row, &RackDeviceItem::sysPolarityChanged, this, &CtrDevice::onSysPolarityChanged);
}

std::shared_ptr<kl::models::ModelNode> CtrDevice::outputNode(int channelId, int nodeType) const
{
    const auto current = preset();
    return current ? tl::outputNode(*current, channelId, nodeType) : nullptr;
}

void CtrDevice::collectMuteNodes()
{
    const auto current = preset();
    m_muteEntries = current ? outputNodes(*current, NodeMute) : std::vector<MuteEntry>();
}

void CtrDevice::updateMuteView()
{
    if (!m_view)
        return;
    // A channel with several mutes shows muted while any of them is.
    std::map<int, bool> muted;
    for (const MuteEntry& entry : m_muteEntries)
        muted[entry.channelId] = muted[entry.channelId] || isOn(*entry.node);
    for (const auto& [channelId, on] : muted)
        m_view->setMuted(channelId, on);
}

void CtrDevice::updatePolarityView()
{
    if (!m_view)
        return;
    for (int n = 0; n < RackDeviceItem::outputCount; ++n) {
        const auto node = outputNode(kl::models::ModelChannel::FIRST_OUTPUT_ID + n, NodePolarity);
        m_view->setSysPolarity(n, node && isOn(*node));
    }
}

void CtrDevice::updateOutputLabels()
{
    const auto current = preset();
    if (!m_view || !current)
        return;
    m_view->clearOutputLabels();
    for (const auto& channel : current->channels())
        if (channel->id() >= kl::models::ModelChannel::FIRST_OUTPUT_ID)
            m_view->addOutputLabel(channel->shortcut());
}

void CtrDevice::updateRoutingLabels()
{
    const auto current = preset();
    if (!m_view || !current)
        return;
    for (const ChannelNode& entry : outputNodes(*current, NodeRouting))
        m_view->setRoutingLabel(entry.channelId - kl::models::ModelChannel::FIRST_OUTPUT_ID, routingSourceLabel(entry.node->intValue()));
}

void CtrDevice::updateInputMixerIcons()
{
    const auto current = preset();
    if (!m_view || !current)
        return;
    for (const auto& channel : current->channels()) {
        std::vector<MixerInputLook> inputs;
        for (const auto& base : channel->nodes()) {
            const auto mixer = std::dynamic_pointer_cast<kl::models::ModelNodeMixer>(base);
            if (!mixer || mixer->isHidden())
                continue;
            for (int i = 0; i < mixer->inputsCount(); ++i)
                inputs.push_back({mixer->inputGain(i), mixer->inputMute(i) != 0});
            m_view->setInputMixerIcon(channel->id(), mixerPicture(inputs));
        }
    }
}

void CtrDevice::updateGainDelayView()
{
    if (!m_view)
        return;
    for (int n = 0; n < RackDeviceItem::outputCount; ++n) {
        const auto gain = outputNode(kl::models::ModelChannel::FIRST_OUTPUT_ID + n, NodeGain);
        const auto delay = outputNode(kl::models::ModelChannel::FIRST_OUTPUT_ID + n, NodeDelay);
        m_view->setOutputGain(n, gain ? std::optional<float>(gain->floatValue()) : std::nullopt);
        m_view->setOutputDelay(n, delay ? std::optional<float>(delay->floatValue()) : std::nullopt);
    }
}

}  // namespace tl
