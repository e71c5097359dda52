/*
 * Holds a node whose record is one fixed NODE struct and reads its value field as a float or an
 * int32, depending on the node kind. memcpy reinterprets those bytes without type punning through
 * pointers. Before a record is loaded, every getter returns 0 and every setter does nothing.
 */
#include "common/models/modelnode.h"

#include "common/logging/logger.h"

#include <cstring>

namespace kl::models
{

bool ModelNode::loadFromFile(QIODevice& device, int size)
{
    // Any size other than sizeof(NODE) is refused before reading, so the fixed-size record is
    // never asked to take more bytes.
    if (size != static_cast<int>(sizeof(NODE))) {
        LOG_ERROR() << "Invalid node size." << size << "instead of" << sizeof(NODE);
        return false;
    }
    auto record = std::make_shared<NODE>();
    if (!readNodeChunk(device, size, record.get()))
        return false;
    // The record is stored only after a full read, so a failed load leaves the node empty.
    m_record = record;
    setNodeData(m_record.get());
    return true;
}

bool ModelNode::save(QIODevice& device)
{
    return writeRecord(device);
}

float ModelNode::floatValue() const
{
    float value = 0.0f;
    if (m_record)
        std::memcpy(&value, m_record->value, sizeof(value));
    return value;
}

void ModelNode::setFloatValue(float value)
{
    if (m_record)
        std::memcpy(m_record->value, &value, sizeof(value));
}

int ModelNode::intValue() const
{
    int32_t value = 0;
    if (m_record)
        std::memcpy(&value, m_record->value, sizeof(value));
    return value;
}

void ModelNode::setIntValue(int value)
{
    // Converted to a fixed 32-bit word so the bytes stored match the int32 that intValue reads
    // back.
    const int32_t word = value;
    if (m_record)
        std::memcpy(m_record->value, &word, sizeof(word));
}

} // namespace kl::models
