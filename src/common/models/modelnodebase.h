#pragma once

#include "common/models/presetrecords.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <memory>

class QIODevice;

namespace kl::models
{

// One node record of a channel's chain. A node starts empty (no record)
// and is loaded once from its chunk; the record is then kept byte for byte
// and edited in place. The subclass owns the record; nodeData points at it.
class ModelNodeBase
{
public:
    ModelNodeBase() = default;
    virtual ~ModelNodeBase() = default;
    ModelNodeBase(const ModelNodeBase&) = delete;
    ModelNodeBase& operator=(const ModelNodeBase&) = delete;

    // Reads the node chunk of `size` bytes (the head's size field).
    virtual bool loadFromFile(QIODevice& device, int size) = 0;
    // Writes the whole record, as many bytes as its size field says.
    virtual bool save(QIODevice& device) = 0;

    void setNodeData(void* data);

    QString name() const;
    int nodeType() const;
    bool isHidden() const;
    void setHidden(bool hidden);

    // A copy of the whole record; empty for a node that holds none.
    QByteArray toByteArray() const;

protected:
    // Reads one node chunk of `size` bytes into `buffer`, which holds at
    // least `size` bytes; true when exactly `size` bytes were read.
    bool readNodeChunk(QIODevice& device, int size, void* buffer);
    // False, with the same report as a short read, when the device holds
    // fewer than `size` bytes (or `size` is negative); used before a
    // buffer of `size` bytes is allocated.
    bool chunkFitsDevice(QIODevice& device, int size);
    bool writeRecord(QIODevice& device);

    // A record buffer from malloc, released with free.
    struct FreeDeleter
    {
        void operator()(void* p) const { std::free(p); }
    };
    using RecordBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

    // Reads a record of `size` bytes that holds a count at offset 32 and
    // that many entries of `entrySize` bytes from offset 36. On success the
    // buffer is stored in `record` and nodeData points at it.
    bool loadEntriesRecord(QIODevice& device, int size, int entrySize, RecordBuffer& record);
    // Logs a refused per-entry index; false when `index` is not below `count`.
    static bool checkIndex(int index, int count, const char* what);

    const NODE_HEAD* head() const { return static_cast<const NODE_HEAD*>(nodeData); }
    NODE_HEAD* head() { return static_cast<NODE_HEAD*>(nodeData); }

    void* nodeData = nullptr;
};

} // namespace kl::models
