/*
 * Reads and writes a preset as a chunk stream: a header chunk, then channel chunks that
 * ModelChannel reads, until an end chunk or the end of the device. Chunk heads are peeked, not
 * consumed, so each reader takes its own chunk in full from its head. On load the header is
 * normalised to a fixed PRESET_HEADER and its size field is set to match; save then uses that
 * field to bound what it writes. Header getters read the in-memory record directly.
 */
#include "common/models/modelpreset.h"

#include "common/logging/logger.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace kl::models
{

namespace
{
// The preset reader's bound on the header chunk's size field.
constexpr int32_t maxHeaderChunkSize = 255;
} // namespace

ModelPreset::ModelPreset() : m_header(std::make_shared<PRESET_HEADER>())
{
    // Zeroed so that a preset that was never loaded gives 0 counts and an empty name.
    std::memset(m_header.get(), 0, sizeof(PRESET_HEADER));
}

bool ModelPreset::loadFromFile(QIODevice& device)
{
    CHUNK_HEAD head;
    const int64_t peeked = device.peek(reinterpret_cast<char*>(&head), sizeof(head));
    if (peeked < static_cast<int64_t>(sizeof(head))) {
        LOG_ERROR() << "Too few bytes for a chunk head:" << peeked;
        return false;
    }
    if (head.type != ChunkHeader) {
        LOG_ERROR() << "Invalid chunk type, should be 'ChunkHeader': "
                    << static_cast<int32_t>(head.type);
        return false;
    }
    // Bounds the size before any read; negative sizes and sizes above maxHeaderChunkSize are
    // refused.
    if (head.size > maxHeaderChunkSize || head.size < 0) {
        LOG_ERROR() << "Invalid size of preset header:" << head.size;
        return false;
    }
    if (head.size < static_cast<int32_t>(sizeof(CHUNK_HEAD))) {
        // A chunk that cannot hold its own head would leave the stream
        // inside that head.
        LOG_ERROR() << "Preset header chunk smaller than its head:" << head.size;
        return false;
    }

    // Only what fits goes into the 100-byte record; the rest of a shorter
    // chunk stays zero, the extra bytes of a longer one are skipped. The
    // record then is a regular 100-byte header.
    PRESET_HEADER record;
    std::memset(&record, 0, sizeof(record));
    const int64_t count = readChunkBytes(device, head.size, &record, sizeof(record));
    // Fewer bytes than the chunk declares means a truncated stream; the record is not adopted.
    if (count < head.size) {
        LOG_ERROR() << "Short preset header. Expected" << head.size << "was read" << count;
        return false;
    }
    // After this, save writes exactly sizeof(PRESET_HEADER) bytes, whatever size the stream
    // stated.
    record.size = sizeof(PRESET_HEADER);
    *m_header = record;

    // Only channel chunks may follow the header. Node chunks are consumed inside each channel's
    // loader, which returns at the next channel or end head.
    while (!device.atEnd()) {
        const int64_t available = device.peek(reinterpret_cast<char*>(&head), sizeof(head));
        if (available < static_cast<int64_t>(sizeof(head))) {
            LOG_ERROR() << "Too few bytes for a chunk head:" << available;
            return false;
        }
        // The end chunk is left unread on the device.
        if (head.type == ChunkEnd)
            return true;
        if (head.type != ChunkChannel) {
            LOG_ERROR() << "Invalid chunk type, expected 'ChunkChannel': "
                        << static_cast<int32_t>(head.type);
            return false;
        }
        auto channel = std::make_shared<ModelChannel>();
        if (!channel->loadFromFile(device, head.size)) {
            LOG_ERROR() << "Failed to read channel data";
            return false;
        }
        m_channels.push_back(channel);
    }
    return true;
}

bool ModelPreset::save(QIODevice& device)
{
    // Clamped so the write never reaches past the record and never has a negative length. After a
    // load, the field equals sizeof(PRESET_HEADER).
    const qint64 size = std::clamp<int32_t>(m_header->size, 0, sizeof(PRESET_HEADER));
    if (device.write(reinterpret_cast<const char*>(m_header.get()), size) != size) {
        LOG_ERROR() << "Failed to write PRESET_HEADER";
        return false;
    }
    for (const std::shared_ptr<ModelChannel>& channel : m_channels) {
        if (!channel->save(device)) {
            LOG_ERROR() << "Failed to write channel data";
            return false;
        }
    }
    return true;
}

int ModelPreset::inputsCount() const
{
    return m_header->inputsCount;
}

int ModelPreset::outputsCount() const
{
    return m_header->outputsCount;
}

int ModelPreset::deviceType() const
{
    return m_header->deviceType;
}

QString ModelPreset::deviceTypeName(int type)
{
    // Any type other than the three known ones gives "Unknown".
    switch (type) {
    case Device5817: return QStringLiteral("5817");
    case DeviceM3xV: return QStringLiteral("M3xV");
    case DeviceK72V: return QStringLiteral("K72V");
    default: return QStringLiteral("Unknown");
    }
}

QString ModelPreset::name() const
{
    return fixedFieldText(m_header->name, sizeof(m_header->name));
}

void ModelPreset::setName(const QString& name)
{
    // Passing the full field size as the limit lets the name use every byte, unlike
    // ModelChannel::setShortcut, which keeps room for a NUL.
    storeFixedText(m_header->name, sizeof(m_header->name), name.toUtf8(), sizeof(m_header->name));
}

} // namespace kl::models
