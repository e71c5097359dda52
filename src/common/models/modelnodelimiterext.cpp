/*
 * Holds an extended limiter record of fixed LIMITER_EXT size and exposes its float parameter array
 * by index. The unused slot between the peak and RMS groups is rejected. Parameters are edited in
 * place in the raw buffer, so save writes the edited values back.
 */
#include "common/models/modelnodelimiterext.h"

#include "common/logging/logger.h"

#include <QIODevice>

namespace kl::models
{

bool ModelNodeLimiterExt::loadFromFile(QIODevice& device, int size)
{
    // Size must match exactly, because the buffer below is allocated at sizeof(LIMITER_EXT) and
    // readNodeChunk fills `size` bytes.
    if (size != static_cast<int>(sizeof(LIMITER_EXT))) {
        LOG_ERROR() << "Invalid node size." << size << "instead of" << sizeof(LIMITER_EXT);
        return false;
    }
    RecordBuffer buffer(static_cast<uint8_t*>(std::malloc(sizeof(LIMITER_EXT))));
    if (!buffer || !readNodeChunk(device, size, buffer.get()))
        return false;
    m_record = std::move(buffer);
    setNodeData(m_record.get());
    return true;
}

bool ModelNodeLimiterExt::save(QIODevice& device)
{
    return writeRecord(device);
}

bool ModelNodeLimiterExt::isParam(int k)
{
    // Accepts the peak and RMS index ranges and refuses the one unused index between them, as well
    // as anything outside.
    return k >= ExtLimPeakThreshold && k <= ExtLimRmsDecay && k != ExtLimUnused;
}

float ModelNodeLimiterExt::param(int k) const
{
    if (!m_record || !isParam(k))
        return 0.0f;
    return reinterpret_cast<const LIMITER_EXT*>(m_record.get())->params[k];
}

void ModelNodeLimiterExt::setParam(int k, float value)
{
    if (m_record && isParam(k))
        reinterpret_cast<LIMITER_EXT*>(m_record.get())->params[k] = value;
}

} // namespace kl::models
