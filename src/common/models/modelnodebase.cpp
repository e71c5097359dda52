/*
 * Shared machinery for node records. The subclass owns the record bytes and registers them through
 * setNodeData; after that, the head accessors read name, type, flags and size from the record's
 * leading NODE_HEAD. Load helpers check chunk sizes against the device before allocating and
 * against the bytes read afterwards. Records made of a count plus entries are checked so that
 * count entries really fit in the chunk. Saving writes back exactly as many bytes as the head's
 * size field states, from the same buffer.
 */
#include "common/models/modelnodebase.h"

#include "common/logging/logger.h"

#include <QIODevice>

#include <cstring>

namespace kl::models
{

void ModelNodeBase::setNodeData(void* data)
{
    nodeData = data;
}

QString ModelNodeBase::name() const
{
    return head() ? fixedFieldText(head()->name, sizeof(head()->name)) : QString();
}

int ModelNodeBase::nodeType() const
{
    return head() ? head()->nodeType : 0;
}

bool ModelNodeBase::isHidden() const
{
    return head() && (head()->flags & NodeFlagHidden) != 0;
}

void ModelNodeBase::setHidden(bool hidden)
{
    if (!head())
        return;
    // Only the hidden bit changes; every other flag bit is kept.
    if (hidden)
        head()->flags |= NodeFlagHidden;
    else
        head()->flags &= ~NodeFlagHidden;
}

QByteArray ModelNodeBase::toByteArray() const
{
    // A size of zero or less gives an empty array rather than a copy with a bad length.
    if (!head() || head()->size <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char*>(nodeData), head()->size);
}

bool ModelNodeBase::readNodeChunk(QIODevice& device, int size, void* buffer)
{
    const int64_t count = readChunkBytes(device, size, buffer, size);
    // A short read fails, so a partly filled buffer is never treated as a loaded record.
    if (count != size) {
        LOG_ERROR() << "Invalid node chunk size. Expected " << size << "was read" << count;
        return false;
    }
    return true;
}

bool ModelNodeBase::chunkFitsDevice(QIODevice& device, int size)
{
    // bytesAvailable bounds the claimed size, so a corrupt size field cannot drive a huge
    // allocation. For example, a size of 2000000000 with 500 bytes left is refused here.
    if (size >= 0 && size <= device.bytesAvailable())
        return true;
    // Consume what is there, as the short read would, without a buffer of
    // the claimed size.
    const int64_t count = readChunkBytes(device, size, nullptr, 0);
    LOG_ERROR() << "Invalid node chunk size. Expected " << size << "was read" << count;
    return false;
}

bool ModelNodeBase::writeRecord(QIODevice& device)
{
    // Refuses a node with no record or with a size of zero or less.
    if (!head() || head()->size <= 0)
        return false;
    return device.write(static_cast<const char*>(nodeData), head()->size) == head()->size;
}

bool ModelNodeBase::loadEntriesRecord(QIODevice& device, int size, int entrySize,
                                      RecordBuffer& record)
{
    if (!chunkFitsDevice(device, size))
        return false;
    // At least one byte, so a zero-sized chunk still gets a buffer to free.
    RecordBuffer buffer(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1)));
    if (!buffer || !readNodeChunk(device, size, buffer.get()))
        return false;
    // The head plus the int32 count: the smallest record that can state how many entries follow.
    constexpr int headSize = sizeof(NODE_HEAD) + sizeof(int32_t);
    if (size < headSize) {
        LOG_ERROR() << "Invalid node size." << size << "below" << headSize;
        return false;
    }
    int32_t count = 0;
    std::memcpy(&count, buffer.get() + sizeof(NODE_HEAD), sizeof(count));
    // The 64-bit product keeps a huge count from overflowing. For example, with 20-byte entries a
    // count of 3 needs 36 + 60 = 96 bytes, so a 90-byte chunk is refused.
    if (count < 0 || headSize + static_cast<int64_t>(count) * entrySize > size) {
        LOG_ERROR() << "Invalid entries count." << count << "for node size" << size;
        return false;
    }
    // Ownership moves to the caller's member only after every check passes, so a failed load
    // leaves that member as it was.
    record = std::move(buffer);
    setNodeData(record.get());
    return true;
}

bool ModelNodeBase::checkIndex(int index, int count, const char* what)
{
    if (index >= 0 && index < count)
        return true;
    LOG_ERROR() << "Refused" << what << "index" << index << "of" << count;
    return false;
}

} // namespace kl::models
