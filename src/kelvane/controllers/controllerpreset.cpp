/*
 * Holds one loaded preset and builds the controllers over it. The chunk stream is parsed into a
 * ModelPreset. A routing controller is made only when some output routing node is visible, and one
 * channel controller is made per input or output channel, each placed in its group box of the main
 * window. File loads decrypt first and file saves encrypt last, while the memory load and save use
 * the plain stream. The destructor drops the channels first, then the routing controller, then the
 * model.
 */
#include "kelvane/controllers/controllerpreset.h"

#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelpreset.h"
#include "common/models/presetcrypto.h"
#include "common/models/safefilewriter.h"
#include "kelvane/controllers/controllerchannelinput.h"
#include "kelvane/controllers/controllerchanneloutput.h"
#include "kelvane/controllers/controllerglobalpeq.h"
#include "kelvane/controllers/controllerrouting.h"
#include "kelvane/mainwindowbase.h"

#include <QBuffer>
#include <QFile>
#include <QPushButton>

namespace kl::controllers {

namespace {
// Output ids run from ModelChannel::FIRST_OUTPUT_ID up to this one, inclusive.
constexpr int LAST_OUTPUT_CHANNEL_ID = 37;
// Ids at or below this one count as the input side; routingNodes skips their channels.
constexpr int LAST_INPUT_CHANNEL_ID = 31;

bool isInputChannel(int id)
{
    // Only ids 0 and 1 get input controllers; loadFromDevice logs and skips any other id that is
    // not an output.
    return id == 0 || id == 1;
}

bool isOutputChannel(int id)
{
    return id >= kl::models::ModelChannel::FIRST_OUTPUT_ID && id <= LAST_OUTPUT_CHANNEL_ID;
}

// The whole file, decrypted; empty when it cannot be read or decrypted.
QByteArray readPresetFile(const QString& path, bool& opened)
{
    QFile file(path);
    opened = file.open(QIODevice::ReadOnly);
    if (!opened) {
        LOG_ERROR() << "Failed to open preset file: " << path;
        return QByteArray();
    }
    // opened stays true here, so the caller sees a decryption failure only as empty data.
    return decryptData(file.readAll());
}
}  // namespace

ControllerPreset::ControllerPreset(MainWindowBase* window) : m_window(window)
{
    // A null window is accepted: no buttons are connected, and every later load fails.
    if (m_window) {
        connect(m_window->routingButton(), &QPushButton::clicked, this, &ControllerPreset::onRoutingClicked);
        connect(m_window->peqButton(), &QPushButton::clicked, this, &ControllerPreset::onGlobalPEQClicked);
    }
}

ControllerPreset::~ControllerPreset()
{
    if (m_window) {
        // The window outlives this controller, so the buttons still exist here; only the
        // connections to this object's slots are cut.
        disconnect(m_window->routingButton(), nullptr, this, nullptr);
        disconnect(m_window->peqButton(), nullptr, this, nullptr);
    }
    // Each channel takes its strip out of the window.
    for (auto& channel : m_channels)
        channel.reset();
    m_channels.clear();
    m_routing.reset();
    m_model.reset();
}

bool ControllerPreset::loadFromDevice(QIODevice& device)
{
    if (!m_window) {
        LOG_ERROR() << "No main window to show the preset in";
        return false;
    }
    // If parsing fails, m_model is reset to null, so presetName returns an empty string and
    // saveToMemory fails.
    m_model = std::make_shared<models::ModelPreset>();
    if (!m_model->loadFromFile(device)) {
        m_model.reset();
        return false;
    }

    const std::vector<std::shared_ptr<models::ModelNode>> routeNodes = routingNodes();
    // Routing is offered when at least one output routing node is visible. If all of them are
    // hidden, or there are none, the window's routing is disabled and hasRouting returns false.
    const bool routingShown = std::any_of(routeNodes.begin(), routeNodes.end(),
                                          [](const auto& node) { return !node->isHidden(); });
    if (routingShown) {
        m_routing =
            std::make_shared<ControllerRouting>(m_model->inputsCount(), m_model->outputsCount(), routeNodes);
    } else {
        m_window->disableRouting();
    }

    for (const std::shared_ptr<models::ModelChannel>& channel : m_model->channels()) {
        const int id = channel->id();
        // For example, id 0 builds an input controller, id 37 an output controller, and an id from
        // 2 to 31 is logged and skipped.
        if (isInputChannel(id)) {
            m_channels.push_back(std::make_shared<ControllerChannelInput>(channel, m_window->inputGroupBox()));
        } else if (isOutputChannel(id)) {
            m_channels.push_back(std::make_shared<ControllerChannelOutput>(channel, m_window->outputGroupBox()));
        } else {
            LOG_ERROR() << "Unsupported channel type: " << id;
        }
    }
    // True even when some channels were skipped.
    return true;
}

bool ControllerPreset::loadFromMemory(const QByteArray& data)
{
    // Empty data fails here, before loadFromDevice would replace the model.
    if (data.isEmpty()) {
        LOG_ERROR() << "Zero data buffer passed in ControllerPreset::loadFromMemory";
        return false;
    }
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open QBuffer device";
        return false;
    }
    if (!loadFromDevice(buffer)) {
        LOG_ERROR() << "Failed to load model from memory buffer";
        return false;
    }
    return true;
}

bool ControllerPreset::loadFromFile(const QString& path)
{
    bool opened = false;
    const QByteArray data = readPresetFile(path, opened);
    // A file that cannot be opened fails with only the open error logged; one that cannot be
    // decrypted reaches loadFromMemory empty and fails there.
    return opened && loadFromMemory(data);
}

bool ControllerPreset::saveToMemory(QByteArray& data)
{
    if (!m_model) {
        LOG_ERROR() << "No preset model to save";
        return false;
    }
    // The buffer writes straight into the caller's array.
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly)) {
        LOG_ERROR() << "Failed to open QBuffer for writing";
        return false;
    }
    if (!m_model->save(buffer)) {
        LOG_ERROR() << "Failed to save preset model to memory buffer";
        return false;
    }
    return true;
}

bool ControllerPreset::saveToFile(const QString& path)
{
    QByteArray plain;
    if (!saveToMemory(plain))
        return false;
    // An empty result marks an encryption failure; nothing is written then.
    const QByteArray sealed = encryptData(plain);
    if (sealed.isEmpty()) {
        LOG_ERROR() << "Failed to encrypt the preset for the file: " << path;
        return false;
    }
    // WriteFailed breaks out to the shared log line below, which also catches any result not
    // listed.
    switch (writeFileReplacing(path, sealed)) {
    case FileWriteResult::Written:
        return true;
    case FileWriteResult::OpenFailed:
        LOG_ERROR() << "Failed to open file to save preset: " << path;
        return false;
    case FileWriteResult::WriteFailed:
        break;
    }
    LOG_ERROR() << "Failed to write data to the file: " << path;
    return false;
}

int ControllerPreset::preloadFromFile(const QString& path)
{
    bool opened = false;
    const QByteArray data = readPresetFile(path, opened);
    if (!opened)
        return -1;
    if (data.isEmpty()) {
        LOG_ERROR() << "Invalid data length in ControllerPreset::preloadFromFile";
        return -1;
    }
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open QBuffer device";
        return -1;
    }
    // A throwaway model: the device type is read without touching this controller's preset, which
    // is why the method can be static.
    models::ModelPreset model;
    if (!model.loadFromFile(buffer)) {
        LOG_ERROR() << "Failed to load preset model";
        return -1;
    }
    return model.deviceType();
}

QString ControllerPreset::presetName() const
{
    return m_model ? m_model->name() : QString();
}

void ControllerPreset::setPresetName(const QString& name)
{
    if (m_model)
        m_model->setName(name);
}

bool ControllerPreset::hasRouting() const
{
    return m_routing != nullptr;
}

void ControllerPreset::onRoutingClicked()
{
    // A new preset may replace this one while the dialog runs: the copy
    // keeps the routing controller alive until its dialog has returned.
    if (const auto routing = m_routing)
        routing->show();
}

void ControllerPreset::onGlobalPEQClicked()
{
    // The window keeps its own references to the channels: a new preset
    // may replace this one while it runs.
    ControllerGlobalPEQ window(m_channels);
    window.showForm();
}

std::vector<std::shared_ptr<models::ModelNode>> ControllerPreset::routingNodes() const
{
    std::vector<std::shared_ptr<models::ModelNode>> nodes;
    for (const std::shared_ptr<models::ModelChannel>& channel : m_model->channels()) {
        // Skips input-side channels. The order kept here is the one ControllerRouting maps to
        // columns: entry n goes to column n + 1.
        if (channel->id() <= LAST_INPUT_CHANNEL_ID)
            continue;
        for (const std::shared_ptr<models::ModelNodeBase>& node : channel->nodes())
            if (node->nodeType() == NodeRouting)
                if (auto routing = std::dynamic_pointer_cast<models::ModelNode>(node))
                    nodes.push_back(std::move(routing));
    }
    return nodes;
}

}  // namespace kl::controllers
