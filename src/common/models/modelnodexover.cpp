/*
 * Holds a crossover node whose record is a NODE_XOVER head with a count, followed by that many
 * XOVER_BAND entries, loaded through loadEntriesRecord. Each band accessor goes through entry,
 * which checks the index against the stored count. The setters take the shared parameter number
 * and use it to pick the lower or upper edge of the band.
 */
#include "common/models/modelnodexover.h"

namespace kl::models
{

bool ModelNodeXOver::loadFromFile(QIODevice& device, int size)
{
    return loadEntriesRecord(device, size, sizeof(XOVER_BAND), m_record);
}

bool ModelNodeXOver::save(QIODevice& device)
{
    return writeRecord(device);
}

int ModelNodeXOver::bandsCount() const
{
    return m_record ? reinterpret_cast<const NODE_XOVER*>(m_record.get())->count : 0;
}

XOVER_BAND* ModelNodeXOver::entry(int i) const
{
    if (!checkIndex(i, bandsCount(), "crossover band"))
        return nullptr;
    // Band i lies at sizeof(NODE_XOVER) + i * sizeof(XOVER_BAND) in the record buffer.
    return reinterpret_cast<XOVER_BAND*>(m_record.get() + sizeof(NODE_XOVER)) + i;
}

const XOVER_BAND* ModelNodeXOver::band(int i) const
{
    return entry(i);
}

void ModelNodeXOver::setBandFilterType(int i, int param, int code)
{
    XOVER_BAND* b = entry(i);
    if (!b)
        return;
    // Parameter 0 selects the lower edge and 1 the upper edge; 2 and 3 go to setBandFrequency
    // instead.
    if (param == 0)
        b->loFilterType = static_cast<uint32_t>(code);
    else if (param == 1)
        b->hiFilterType = static_cast<uint32_t>(code);
}

void ModelNodeXOver::setBandFrequency(int i, int param, float value)
{
    XOVER_BAND* b = entry(i);
    if (!b)
        return;
    if (param == 2)
        b->loFc = value;
    else if (param == 3)
        b->hiFc = value;
}

void ModelNodeXOver::setBandEnabledMask(int i, int mask)
{
    if (XOVER_BAND* b = entry(i))
        b->enableMask = static_cast<uint32_t>(mask);
}

} // namespace kl::models
