#pragma once

#include "tests/support/testprinters.h"

#include "common/models/presetrecords.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>


inline NODE* hidden(NODE* node)
{
    node->head.flags |= NodeFlagHidden;
    return node;
}

// A node of PEQ bands, mixer inputs or crossover bands: the node head, the
// count and the entries as given.
template <typename Entry>
QByteArray entriesNode(const char* name, int32_t nodeType, const std::vector<Entry>& entries)
{
    NODE_PEQ head{};
    head.head.type = ChunkNode;
    head.head.size = int32_t(sizeof(NODE_PEQ) + entries.size() * sizeof(Entry));
    storeFixedText(head.head.name, sizeof(head.head.name), QByteArray(name));
    head.head.nodeType = nodeType;
    head.count = int32_t(entries.size());
    QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(entries.data()), int(entries.size() * sizeof(Entry)));
    return bytes;
}

inline MIXER_INPUT mixerInput(const char* name, float gain, bool muted = false)
{
    MIXER_INPUT input{};
    storeFixedText(input.name, sizeof(input.name), QByteArray(name), sizeof(input.name));
    input.gain = gain;
    input.mute = muted ? 1 : 0;
    return input;
}

// Builds chunk streams for the tests out of the record builders.
class PresetStream
{
public:
    // Appends a record from a builder and frees it.
    template <typename Record>
    PresetStream& add(Record* record)
    {
        const CHUNK_HEAD* head = reinterpret_cast<const CHUNK_HEAD*>(record);
        m_bytes.append(reinterpret_cast<const char*>(record), head->size);
        std::free(record);
        return *this;
    }
    PresetStream& raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    // A bare chunk head.
    PresetStream& head(uint32_t type, int32_t size)
    {
        const CHUNK_HEAD h{type, size};
        m_bytes.append(reinterpret_cast<const char*>(&h), sizeof(h));
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

    // Header, an input channel with a gain node and an output channel with
    // a PEQ and a routing node: the preset sealed in the known-answer file.
    static QByteArray smallPreset()
    {
        return PresetStream()
            .add(createPresetHeader("KAT preset", DeviceM3xV, 2, 2, 0x11, 0x22, 0x33))
            .add(createChannelRecord("In A", 0))
            .add(createNodeRecord("Gain", NodeGain, -3.5f))
            .add(createChannelRecord("Out 1", 32))
            .add(createPEQRecord("PEQ", 2))
            .add(createNodeRecord("Routing", NodeRouting, 0.0f))
            .bytes();
    }

private:
    QByteArray m_bytes;
};
