#pragma once

#include "common/models/modelnodebase.h"
#include "common/models/presetrecords.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace kl::models
{

// One channel of a preset: its CHANNEL record and its chain of nodes.
class ModelChannel
{
public:
    // Channel ids: inputs from 0, output n at FIRST_OUTPUT_ID + n.
    static constexpr int FIRST_OUTPUT_ID = 32;

    ModelChannel() = default;
    ModelChannel(const ModelChannel&) = delete;
    ModelChannel& operator=(const ModelChannel&) = delete;

    // Reads the channel chunk of `size` bytes (its size field) and the node
    // chunks that follow it, up to the next channel, a ChunkEnd or the end.
    bool loadFromFile(QIODevice& device, int size);
    // Writes the channel record and all its nodes.
    bool save(QIODevice& device);

    int id() const;
    std::vector<std::shared_ptr<ModelNodeBase>>& nodes() { return m_nodes; }
    QString name() const;
    QString shortcut() const;
    // Stores at most 3 bytes of the text (cut on a character boundary),
    // so the field always ends with a NUL.
    void setShortcut(const QString& shortcut);
    // The first node of the chain of that node type, or null.
    std::shared_ptr<ModelNodeBase> nodeByType(int nodeType) const;

private:
    std::shared_ptr<CHANNEL> m_channel;
    std::vector<std::shared_ptr<ModelNodeBase>> m_nodes;
};

} // namespace kl::models
