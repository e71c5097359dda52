#pragma once

#include "common/models/modelnodebase.h"

namespace kl::models
{

// The extended limiter: six float parameters by ExtLim_Index_t (0, 1, 2
// peak threshold, hold, decay; 4, 5, 6 RMS threshold, attack, decay).
class ModelNodeLimiterExt : public ModelNodeBase
{
public:
    ModelNodeLimiterExt() = default;

    bool loadFromFile(QIODevice& device, int size) override;
    bool save(QIODevice& device) override;

    // 0.0 for an index that is not a parameter.
    float param(int k) const;
    // An index that is not a parameter changes nothing.
    void setParam(int k, float value);

private:
    static bool isParam(int k);

    RecordBuffer m_record;
};

} // namespace kl::models
