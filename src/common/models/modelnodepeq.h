#pragma once

#include "common/models/modelnodebase.h"

namespace kl::models
{

// A parametric EQ of `count` bands. Parameter numbers of a band: 0 filter
// type, 1 fc, 2 q, 3 boost, 4 gain, 5 enabled. A band index outside the
// record is refused and logged.
class ModelNodePEQ : public ModelNodeBase
{
public:
    ModelNodePEQ() = default;

    bool loadFromFile(QIODevice& device, int size) override;
    bool save(QIODevice& device) override;

    int bandsCount() const;
    // Null for an index outside the record.
    const PEQ_BAND* band(int i) const;
    int isBandEnabled(int i) const;
    void setBandEnabled(int i, int enabled);
    void setBandFilterType(int i, int type);
    // param 1 fc, 2 q, 3 boost, 4 gain; any other param changes nothing.
    void setBandParam(int i, int param, float value);

private:
    PEQ_BAND* entry(int i) const;

    RecordBuffer m_record;
};

} // namespace kl::models
