#pragma once

#include "common/models/modelnodebase.h"

namespace kl::models
{

// A crossover of `count` bands. Parameter numbers of a band: 0 lower edge
// filter type, 1 upper edge filter type, 2 lower edge frequency, 3 upper
// edge frequency, 4 enable mask. A band index outside the record is refused
// and logged.
class ModelNodeXOver : public ModelNodeBase
{
public:
    ModelNodeXOver() = default;

    bool loadFromFile(QIODevice& device, int size) override;
    bool save(QIODevice& device) override;

    int bandsCount() const;
    // Null for an index outside the record.
    const XOVER_BAND* band(int i) const;
    // param 0 loFilterType, 1 hiFilterType; any other param changes nothing.
    void setBandFilterType(int i, int param, int code);
    // param 2 loFc, 3 hiFc; any other param changes nothing.
    void setBandFrequency(int i, int param, float value);
    void setBandEnabledMask(int i, int mask);

private:
    XOVER_BAND* entry(int i) const;

    RecordBuffer m_record;
};

} // namespace kl::models
