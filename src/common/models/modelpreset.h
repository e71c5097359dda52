#pragma once

#include "common/models/modelchannel.h"
#include "common/models/presetrecords.h"

#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace kl::models
{

// A device preset in memory: the header record and the channels, each
// record kept as read so that saving reproduces the stream with only the
// edited fields changed. Built by reading a stream into a new object.
class ModelPreset
{
public:
    ModelPreset();
    ModelPreset(const ModelPreset&) = delete;
    ModelPreset& operator=(const ModelPreset&) = delete;

    // Reads a whole chunk stream from the device's position. On failure the
    // object holds what was read so far and is to be dropped.
    bool loadFromFile(QIODevice& device);
    // Writes the header record and every channel with its nodes.
    bool save(QIODevice& device);

    std::vector<std::shared_ptr<ModelChannel>>& channels() { return m_channels; }

    int inputsCount() const;
    int outputsCount() const;
    int deviceType() const;
    static QString deviceTypeName(int type);
    QString name() const;
    // Stores the name as UTF-8, cut on a character boundary to at most the
    // field's 64 bytes; a name that fills the field has no NUL (every
    // reader stops at the field's end).
    void setName(const QString& name);

private:
    std::shared_ptr<PRESET_HEADER> m_header;
    std::vector<std::shared_ptr<ModelChannel>> m_channels;
};

} // namespace kl::models
