#pragma once

#include "common/models/modelnodebase.h"

#include <memory>

namespace kl::models
{

// A single-value node: gain (dB), delay (ms), mute and polarity (1.0 on,
// 0.0 off), limiter (dB) as a float, or routing as an int32 source mask.
class ModelNode : public ModelNodeBase
{
public:
    ModelNode() = default;

    bool loadFromFile(QIODevice& device, int size) override;
    bool save(QIODevice& device) override;

    float floatValue() const;
    void setFloatValue(float value);
    int intValue() const;
    void setIntValue(int value);

private:
    std::shared_ptr<NODE> m_record;
};

} // namespace kl::models
