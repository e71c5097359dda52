// Feeds arbitrary bytes to the preset chunk reader. A stream it accepts
// must write back and read again to the same bytes, and every entry the
// model reports must be reachable.
#include "common/models/modelnodemixer.h"
#include "common/models/modelnodepeq.h"
#include "common/models/modelnodexover.h"
#include "common/models/modelpreset.h"
#include "fuzz/support/quietlog.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace
{
// Saves through an in-memory buffer; a preset that loaded but fails to save counts as a failure.
QByteArray write(kl::models::ModelPreset& preset)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!preset.save(buffer))
        std::abort();
    return out;
}

// Every node of every channel must give non-empty bytes, and mixer, PEQ and crossover nodes have
// each gain, fc or loFc handed back to a setter, so the setters run on values the reader produced.
void touchEntries(kl::models::ModelPreset& preset)
{
    using namespace kl::models;
    for (const auto& channel : preset.channels()) {
        for (const auto& node : channel->nodes()) {
            if (node->toByteArray().isEmpty())
                std::abort();
            if (auto* mixer = dynamic_cast<ModelNodeMixer*>(node.get())) {
                for (int i = 0; i < mixer->inputsCount(); ++i)
                    mixer->setInputGain(i, mixer->inputGain(i));
            } else if (auto* peq = dynamic_cast<ModelNodePEQ*>(node.get())) {
                for (int i = 0; i < peq->bandsCount(); ++i)
                    peq->setBandParam(i, 1, peq->band(i)->fc);
            } else if (auto* xover = dynamic_cast<ModelNodeXOver*>(node.get())) {
                for (int i = 0; i < xover->bandsCount(); ++i)
                    xover->setBandFrequency(i, 2, xover->band(i)->loFc);
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceLog();

    QBuffer input;
    input.setData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    input.open(QIODevice::ReadOnly);
    kl::models::ModelPreset preset;
    // Input the reader rejects is not a failure.
    if (!preset.loadFromFile(input))
        return 0;
    touchEntries(preset);
    // Written after touchEntries, so the round trip also covers what the setters stored.
    const QByteArray first = write(preset);

    QBuffer again;
    again.setData(first);
    again.open(QIODevice::ReadOnly);
    kl::models::ModelPreset second;
    // The comparison starts from the first write, not the raw input: those bytes must load again
    // and write back identical, byte for byte.
    if (!second.loadFromFile(again) || write(second) != first)
        std::abort();
    return 0;
}
