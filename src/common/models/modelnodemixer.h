#pragma once

#include "common/models/modelnodebase.h"

namespace kl::models
{

// The input mixer: `count` inputs, each with a label, a gain in dB and a
// mute word. An input index outside the record is refused and logged.
class ModelNodeMixer : public ModelNodeBase
{
public:
    ModelNodeMixer() = default;

    bool loadFromFile(QIODevice& device, int size) override;
    bool save(QIODevice& device) override;

    int inputsCount() const;
    // Null for an index outside the record.
    const MIXER_INPUT* input(int i) const;
    QString inputName(int i) const;
    float inputGain(int i) const;
    void setInputGain(int i, float gain);
    int inputMute(int i) const;
    void setInputMute(int i, int mute);

private:
    MIXER_INPUT* entry(int i) const;

    RecordBuffer m_record;
};

} // namespace kl::models
