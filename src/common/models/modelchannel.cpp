/*
 * Parses and writes one channel of a preset chunk stream: the fixed CHANNEL record followed by
 * node chunks. Each node chunk gets a node subclass chosen by its nodeType, and that subclass
 * reads its own record. Chunk heads are peeked, not consumed, so the chunk that ends this channel
 * (the next channel or the end marker) is still there for the preset reader. Saving writes the
 * record and then each node in load order. Text fields are fixed-size byte arrays handled through
 * fixedFieldText and storeFixedText.
 */
#include "common/models/modelchannel.h"

#include "common/logging/logger.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodelimiterext.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"

#include <QIODevice>

#include <cstring>

namespace kl::models
{

namespace
{
// Maps a node type to the class that can read its record. Gain, delay, mute, polarity, limiter and
// routing all share the single-value ModelNode. Any other type gives null, which the loader
// reports as a failed load.
std::shared_ptr<ModelNodeBase> createNode(int32_t nodeType)
{
    switch (nodeType) {
    case NodeMixer: return std::make_shared<ModelNodeMixer>();
    case NodeGain:
    case NodeDelay:
    case NodeMute:
    case NodePolarity:
    case NodeLimiter:
    case NodeRouting: return std::make_shared<ModelNode>();
    case NodePEQ: return std::make_shared<ModelNodePEQ>();
    case NodeXOver: return std::make_shared<ModelNodeXOver>();
    case NodeLimiterExt: return std::make_shared<ModelNodeLimiterExt>();
    default: return nullptr;
    }
}
} // namespace

bool ModelChannel::loadFromFile(QIODevice& device, int size)
{
    m_channel = std::make_shared<CHANNEL>();
    // Zeroed first, and only overwritten after the checks below, so a failed load leaves an
    // all-zero record rather than a partial one.
    std::memset(m_channel.get(), 0, sizeof(CHANNEL));
    CHANNEL record;
    const int64_t count = readChunkBytes(device, size, &record, sizeof(record));
    // Both the declared size and the bytes read must equal sizeof(CHANNEL). A chunk of any other
    // size is refused even when it was read in full.
    if (size != static_cast<int>(sizeof(CHANNEL)) || count < static_cast<int64_t>(sizeof(CHANNEL))) {
        LOG_ERROR() << "Invalid CHANNEL chunk size. Expected " << sizeof(CHANNEL) << "was read"
                    << count;
        return false;
    }
    *m_channel = record;

    while (!device.atEnd()) {
        NODE_HEAD head;
        // Cleared so that fields past a short peek are zero rather than leftover stack bytes.
        std::memset(&head, 0, sizeof(head));
        // peek does not move the position, so a chunk that belongs to someone else stays unread.
        const int64_t available = device.peek(reinterpret_cast<char*>(&head), sizeof(head));
        // Only the common chunk head is needed to tell the type. The larger node head is required
        // only once the chunk is known to be a node.
        if (available < static_cast<int64_t>(sizeof(CHUNK_HEAD))) {
            LOG_ERROR() << "Too few bytes for a chunk head:" << available;
            return false;
        }
        // Another channel or the end marker closes this channel successfully without consuming
        // that chunk.
        if (head.type == ChunkEnd || head.type == ChunkChannel)
            return true;
        if (head.type != ChunkNode) {
            LOG_ERROR() << "Invalid chunk type inside Channel, expected 'ChunkNode' or 'ChunkChannel': "
                        << static_cast<int32_t>(head.type);
            return false;
        }
        if (available < static_cast<int64_t>(sizeof(NODE_HEAD))) {
            LOG_ERROR() << "Too few bytes for a node head:" << available;
            return false;
        }
        std::shared_ptr<ModelNodeBase> node = createNode(head.nodeType);
        if (!node) {
            LOG_ERROR() << "Invalid node type: " << head.nodeType;
            return false;
        }
        // The node reads its whole chunk from the device, including the head that was only peeked
        // here.
        if (!node->loadFromFile(device, head.size)) {
            LOG_ERROR() << "Failed to load node:" << fixedFieldText(head.name, sizeof(head.name))
                        << "of channel:" << name();
            return false;
        }
        // Nodes are kept in stream order. save reproduces that order and nodeByType searches it.
        m_nodes.push_back(node);
    }
    return true;
}

bool ModelChannel::save(QIODevice& device)
{
    // A channel that was never loaded has no record and is not written.
    if (!m_channel)
        return false;
    const qint64 size = sizeof(CHANNEL);
    if (device.write(reinterpret_cast<const char*>(m_channel.get()), size) != size)
        return false;
    for (const std::shared_ptr<ModelNodeBase>& node : m_nodes) {
        if (!node->save(device)) {
            LOG_ERROR() << "Failed to write node data";
            return false;
        }
    }
    return true;
}

int ModelChannel::id() const
{
    // 0 when no record has been loaded.
    return m_channel ? m_channel->id : 0;
}

QString ModelChannel::name() const
{
    return m_channel ? fixedFieldText(m_channel->name, sizeof(m_channel->name)) : QString();
}

QString ModelChannel::shortcut() const
{
    return m_channel ? fixedFieldText(m_channel->shortcut, sizeof(m_channel->shortcut))
                     : QString();
}

void ModelChannel::setShortcut(const QString& shortcut)
{
    if (m_channel)
        storeFixedText(m_channel->shortcut, sizeof(m_channel->shortcut), shortcut.toUtf8());
}

std::shared_ptr<ModelNodeBase> ModelChannel::nodeByType(int nodeType) const
{
    // Linear search in chain order, so when a node type repeats only its first node is returned.
    for (const std::shared_ptr<ModelNodeBase>& node : m_nodes) {
        if (node->nodeType() == nodeType)
            return node;
    }
    return nullptr;
}

} // namespace kl::models
