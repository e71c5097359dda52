/*
 * Holds a parametric EQ node whose record is a NODE_PEQ head with a count, followed by that many
 * PEQ_BAND entries. loadEntriesRecord ensures those entries fit in the chunk. Each band accessor
 * goes through entry, which checks the index against the stored count. Edits change the record
 * bytes in place, and save writes them back unchanged otherwise.
 */
#include "common/models/modelnodepeq.h"

namespace kl::models
{

bool ModelNodePEQ::loadFromFile(QIODevice& device, int size)
{
    return loadEntriesRecord(device, size, sizeof(PEQ_BAND), m_record);
}

bool ModelNodePEQ::save(QIODevice& device)
{
    return writeRecord(device);
}

int ModelNodePEQ::bandsCount() const
{
    return m_record ? reinterpret_cast<const NODE_PEQ*>(m_record.get())->count : 0;
}

PEQ_BAND* ModelNodePEQ::entry(int i) const
{
    if (!checkIndex(i, bandsCount(), "PEQ band"))
        return nullptr;
    // Band i lies at sizeof(NODE_PEQ) + i * sizeof(PEQ_BAND) in the record buffer.
    return reinterpret_cast<PEQ_BAND*>(m_record.get() + sizeof(NODE_PEQ)) + i;
}

const PEQ_BAND* ModelNodePEQ::band(int i) const
{
    return entry(i);
}

int ModelNodePEQ::isBandEnabled(int i) const
{
    const PEQ_BAND* b = entry(i);
    return b ? static_cast<int>(b->enabled) : 0;
}

void ModelNodePEQ::setBandEnabled(int i, int enabled)
{
    if (PEQ_BAND* b = entry(i))
        b->enabled = static_cast<uint32_t>(enabled);
}

void ModelNodePEQ::setBandFilterType(int i, int type)
{
    if (PEQ_BAND* b = entry(i))
        b->filterType = static_cast<uint32_t>(type);
}

void ModelNodePEQ::setBandParam(int i, int param, float value)
{
    PEQ_BAND* b = entry(i);
    if (!b)
        return;
    // Filter type (0) and enabled (5) have their own setters, so here they fall to the default and
    // change nothing.
    switch (param) {
    case 1: b->fc = value; break;
    case 2: b->q = value; break;
    case 3: b->boost = value; break;
    case 4: b->gain = value; break;
    default: break;
    }
}

} // namespace kl::models
