/*
 * Holds a mixer node whose record is a NODE_MIXER head with a count, followed by that many
 * MIXER_INPUT entries. Loading goes through loadEntriesRecord, which ensures those entries fit in
 * the chunk. Every per-input accessor goes through entry. entry checks the index and returns null
 * when it is out of range, so getters then fall back to empty or zero and setters do nothing.
 */
#include "common/models/modelnodemixer.h"

namespace kl::models
{

bool ModelNodeMixer::loadFromFile(QIODevice& device, int size)
{
    return loadEntriesRecord(device, size, sizeof(MIXER_INPUT), m_record);
}

bool ModelNodeMixer::save(QIODevice& device)
{
    return writeRecord(device);
}

int ModelNodeMixer::inputsCount() const
{
    return m_record ? reinterpret_cast<const NODE_MIXER*>(m_record.get())->count : 0;
}

MIXER_INPUT* ModelNodeMixer::entry(int i) const
{
    // With no record the count is 0, so every index is refused.
    if (!checkIndex(i, inputsCount(), "mixer input"))
        return nullptr;
    // Entries start right after the NODE_MIXER head: input i lies at sizeof(NODE_MIXER) + i *
    // sizeof(MIXER_INPUT).
    return reinterpret_cast<MIXER_INPUT*>(m_record.get() + sizeof(NODE_MIXER)) + i;
}

const MIXER_INPUT* ModelNodeMixer::input(int i) const
{
    return entry(i);
}

QString ModelNodeMixer::inputName(int i) const
{
    const MIXER_INPUT* in = entry(i);
    return in ? fixedFieldText(in->name, sizeof(in->name)) : QString();
}

float ModelNodeMixer::inputGain(int i) const
{
    const MIXER_INPUT* in = entry(i);
    return in ? in->gain : 0.0f;
}

void ModelNodeMixer::setInputGain(int i, float gain)
{
    if (MIXER_INPUT* in = entry(i))
        in->gain = gain;
}

int ModelNodeMixer::inputMute(int i) const
{
    const MIXER_INPUT* in = entry(i);
    return in ? static_cast<int>(in->mute) : 0;
}

void ModelNodeMixer::setInputMute(int i, int mute)
{
    if (MIXER_INPUT* in = entry(i))
        in->mute = static_cast<uint32_t>(mute);
}

} // namespace kl::models
