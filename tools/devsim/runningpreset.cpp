/*
 * Keeps a device's running preset as raw bytes, and once a change arrives also as a parsed preset
 * model that set-parameter writes and PEQ node records are applied to. A parameter address is
 * split into access, channel, node type, band and parameter. The channel and node are looked up in
 * the model, and one helper per node family checks band and parameter before it sets anything, so
 * a refused write leaves the model as it was. A successful change marks the bytes stale; bytes()
 * writes the model out again when next read, and assign() drops the model so that the next change
 * parses the new bytes.
 */
#include "devsim/runningpreset.h"

#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "common/models/modelpreset.h"
#include "common/models/presetrecords.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

namespace devsim {

namespace {

// The access of a parameter address that sets a value.
constexpr uint32_t AccessSet = 1;

// The fields of a 32-bit parameter address, as splitAddress takes them apart.
struct ParameterAddress
{
    uint32_t access;
    int channel;
    int node;
    int band;
    int param;
};

// Bits 30 and 31 are the access, 24 to 29 the channel, 16 to 23 the node type, 8 to 15 the band
// and 0 to 7 the parameter. For example, 0x41020305 gives access 1, channel 1, node type 2, band
// 3, parameter 5.
ParameterAddress splitAddress(uint32_t address)
{
    return {address >> 30, static_cast<int>((address >> 24) & 0x3F), static_cast<int>((address >> 16) & 0xFF),
            static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF)};
}

float floatOf(uint32_t bits)
{
    float value;
    // memcpy reads the 32 bits as a float without numeric conversion, which a pointer cast would
    // do only by breaking aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A whole-number field's value. Bits below the smallest normal float are
// the number itself (zero reads the same either way); any other bits are a
// float, which must hold a whole number from 0 on. The two readings never
// meet: a float of 1.0 or more has bits of 0x3F800000 or more.
std::optional<uint32_t> wholeNumberOf(uint32_t bits)
{
    // For example 5 reads as 5, 0x40400000 (3.0f) as 3, and 0x3FC00000 (1.5f) or any negative
    // float as no value.
    if (bits < 0x00800000u)
        return bits;
    const float value = floatOf(bits);
    // The upper bound keeps the cast below within the range of uint32_t.
    if (!std::isfinite(value) || value < 0.0f || value >= 4294967296.0f || std::floor(value) != value)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

template <typename Node>
std::shared_ptr<Node> nodeOf(const kl::models::ModelChannel& channel, int nodeType)
{
    // The node of that type cast to the wanted class; null when the channel has no such node or
    // the node is of another class.
    return std::dynamic_pointer_cast<Node>(channel.nodeByType(nodeType));
}

std::shared_ptr<kl::models::ModelChannel> channelOf(kl::models::ModelPreset& preset, int id)
{
    // The first channel with that id, found by a linear search; null when no channel has it.
    for (const auto& channel : preset.channels())
        if (channel->id() == id)
            return channel;
    return nullptr;
}

std::string noValue(uint32_t bits)
{
    // The reason for a whole-number field whose bits are neither a small number nor a whole
    // non-negative float.
    std::ostringstream text;
    text << "no whole number in the value bits 0x" << std::hex << std::uppercase << bits;
    return text.str();
}

// Applies the write to a single-value node; the reason when it cannot.
std::string applySingle(kl::models::ModelNode& node, const ParameterAddress& at, uint32_t bits)
{
    // A single-value node takes only band 0, parameter 0.
    if (at.band != 0 || at.param != 0)
        return "a single-value node has no band " + std::to_string(at.band) + " parameter " +
               std::to_string(at.param);
    if (at.node == NodeRouting)
        node.setIntValue(static_cast<int32_t>(bits));
    else
        node.setFloatValue(floatOf(bits));
    return {};
}

// PEQ band parameters: 0 filter type, 1 fc, 2 q, 3 boost, 4 gain, 5 enabled.
std::string applyPeq(kl::models::ModelNodePEQ& node, const ParameterAddress& at, uint32_t bits)
{
    // The band comes from eight unsigned address bits and cannot be negative, so only the upper
    // bound needs a check.
    if (at.band >= node.bandsCount())
        return "no PEQ band " + std::to_string(at.band) + " of " + std::to_string(node.bandsCount());
    // Parameters 0 and 5 are whole-number fields; parameters 1 to 4 take the bits as a float.
    if (at.param == 0 || at.param == 5) {
        const std::optional<uint32_t> number = wholeNumberOf(bits);
        if (!number)
            return noValue(bits);
        if (at.param == 0)
            node.setBandFilterType(at.band, static_cast<int>(*number));
        else
            node.setBandEnabled(at.band, static_cast<int>(*number));
        return {};
    }
    if (at.param > 5)
        return "no PEQ band parameter " + std::to_string(at.param);
    node.setBandParam(at.band, at.param, floatOf(bits));
    return {};
}

// Crossover band parameters: 0 lower and 1 upper edge filter type, 2 lower
// and 3 upper edge frequency, 4 enable mask.
std::string applyXOver(kl::models::ModelNodeXOver& node, const ParameterAddress& at, uint32_t bits)
{
    if (at.band >= node.bandsCount())
        return "no crossover band " + std::to_string(at.band) + " of " + std::to_string(node.bandsCount());
    if (at.param == 2 || at.param == 3) {
        // The parameter number itself tells the model which edge: 2 is the lower edge, 3 the
        // upper.
        node.setBandFrequency(at.band, at.param, floatOf(bits));
        return {};
    }
    if (at.param > 4)
        return "no crossover band parameter " + std::to_string(at.param);
    // Parameters 0 and 1 are passed on as the edge whose filter type is set; 4 is the mask.
    const std::optional<uint32_t> number = wholeNumberOf(bits);
    if (!number)
        return noValue(bits);
    if (at.param == 4)
        node.setBandEnabledMask(at.band, static_cast<int>(*number));
    else
        node.setBandFilterType(at.band, at.param, static_cast<int>(*number));
    return {};
}

// Mixer input parameters: 0 gain, 1 mute; the band is the input.
std::string applyMixer(kl::models::ModelNodeMixer& node, const ParameterAddress& at, uint32_t bits)
{
    if (at.band >= node.inputsCount())
        return "no mixer input " + std::to_string(at.band) + " of " + std::to_string(node.inputsCount());
    if (at.param == 0) {
        // The gain takes the bits as a float, with no whole-number check.
        node.setInputGain(at.band, floatOf(bits));
        return {};
    }
    if (at.param != 1)
        return "no mixer input parameter " + std::to_string(at.param);
    const std::optional<uint32_t> number = wholeNumberOf(bits);
    if (!number)
        return noValue(bits);
    node.setInputMute(at.band, static_cast<int>(*number));
    return {};
}

// Extended limiter: band 0, parameters by ExtLim_Index_t (3 is no
// parameter).
std::string applyLimiterExt(kl::models::ModelNodeLimiterExt& node, const ParameterAddress& at, uint32_t bits)
{
    // Parameters above ExtLimRmsDecay and the unused index are refused; every other parameter
    // takes the bits as a float.
    if (at.band != 0 || at.param > ExtLimRmsDecay || at.param == ExtLimUnused)
        return "the extended limiter has no band " + std::to_string(at.band) + " parameter " +
               std::to_string(at.param);
    node.setParam(at.param, floatOf(bits));
    return {};
}

}  // namespace

RunningPreset::RunningPreset() = default;

RunningPreset::~RunningPreset() = default;

void RunningPreset::assign(std::vector<uint8_t> bytes)
{
    // Taking the bytes by value lets callers move them in. Dropping the model and both unreadable
    // flags makes the next change parse these bytes and report their own failure.
    m_bytes = std::move(bytes);
    m_stale = false;
    m_model.reset();
    m_unreadable = false;
    m_unreadableSaid = false;
}

const std::vector<uint8_t>& RunningPreset::bytes() const
{
    // m_stale is set only after a change to a parsed model, so m_model is non-null here.
    if (m_stale) {
        QByteArray written;
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        // Writing into memory fails only where nothing would be served
        // anyway; the model's own log line says so.
        m_model->save(buffer);
        m_bytes.assign(written.begin(), written.end());
        // The written bytes are cached, so later reads return them unchanged until the next
        // change.
        m_stale = false;
    }
    return m_bytes;
}

bool RunningPreset::parse(std::string& why)
{
    // Parsed once per assign(); later changes reuse the same model.
    if (m_model)
        return true;
    // Bytes that failed once are not parsed again until the next assign().
    if (!m_unreadable) {
        auto model = std::make_unique<kl::models::ModelPreset>();
        QByteArray data(reinterpret_cast<const char*>(m_bytes.data()), static_cast<int>(m_bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // Empty bytes are never handed to the model and count as unreadable.
        if (!m_bytes.empty() && model->loadFromFile(buffer)) {
            m_model = std::move(model);
            return true;
        }
        m_unreadable = true;
    }
    // `why` is filled only on the first failure. Later calls return false with `why` untouched,
    // which callers take to mean the reason was already given.
    if (!m_unreadableSaid) {
        m_unreadableSaid = true;
        why = m_bytes.empty() ? "no preset runs" : "the running preset does not read as a preset";
    }
    return false;
}

bool RunningPreset::applyParameter(uint32_t address, uint32_t valueBits, std::string& why)
{
    const ParameterAddress at = splitAddress(address);
    // Checked before parse, so a write with another access never costs a parse.
    if (at.access != AccessSet) {
        why = "access " + std::to_string(at.access) + " sets nothing";
        return false;
    }
    if (!parse(why))
        return false;
    const auto channel = channelOf(*m_model, at.channel);
    if (!channel) {
        why = "no channel " + std::to_string(at.channel);
        return false;
    }
    // Checked before the switch, so each helper below gets a node that exists.
    if (!channel->nodeByType(at.node)) {
        why = "channel " + std::to_string(at.channel) + " has no node of type " + std::to_string(at.node);
        return false;
    }
    switch (at.node) {
    case NodeGain:
    case NodeDelay:
    case NodeMute:
    case NodePolarity:
    case NodeLimiter:
    case NodeRouting:
        why = applySingle(*nodeOf<kl::models::ModelNode>(*channel, at.node), at, valueBits);
        break;
    case NodePEQ:
        why = applyPeq(*nodeOf<kl::models::ModelNodePEQ>(*channel, at.node), at, valueBits);
        break;
    case NodeXOver:
        why = applyXOver(*nodeOf<kl::models::ModelNodeXOver>(*channel, at.node), at, valueBits);
        break;
    case NodeMixer:
        why = applyMixer(*nodeOf<kl::models::ModelNodeMixer>(*channel, at.node), at, valueBits);
        break;
    case NodeLimiterExt:
        why = applyLimiterExt(*nodeOf<kl::models::ModelNodeLimiterExt>(*channel, at.node), at, valueBits);
        break;
    default:
        // Node types a channel can hold but that carry no settable values.
        why = "no parameters in a node of type " + std::to_string(at.node);
        break;
    }
    // Each helper returns an empty reason only after it has set the value.
    if (!why.empty())
        return false;
    // The model now differs from m_bytes; the next bytes() call writes the model out.
    m_stale = true;
    return true;
}

bool RunningPreset::replacePeqNode(uint32_t channelId, const uint8_t* record, std::size_t size, std::string& why)
{
    if (!parse(why))
        return false;
    const auto channel = channelOf(*m_model, static_cast<int>(channelId));
    if (!channel) {
        why = "no channel " + std::to_string(channelId);
        return false;
    }
    auto& nodes = channel->nodes();
    // Only the first PEQ node of the channel is replaced; a later one stays.
    for (auto& node : nodes) {
        if (node->nodeType() != NodePEQ)
            continue;
        QByteArray data(reinterpret_cast<const char*>(record), static_cast<int>(size));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        // The record is read into a fresh node before the channel is touched, so a record that
        // fails to read leaves the old node in place.
        auto replacement = std::make_shared<kl::models::ModelNodePEQ>();
        // The type is checked after reading, so a well-formed record of another node type is
        // refused too.
        if (!replacement->loadFromFile(buffer, static_cast<int>(size)) || replacement->nodeType() != NodePEQ) {
            why = "the PEQ block does not read as a PEQ node";
            return false;
        }
        // Replaces the shared pointer in the channel's node list, keeping the old node's position.
        node = replacement;
        m_stale = true;
        return true;
    }
    why = "channel " + std::to_string(channelId) + " has no PEQ node";
    return false;
}

}  // namespace devsim
