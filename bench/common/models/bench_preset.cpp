// Reads and writes a full preset: two inputs and six outputs, each with the
// node chain a device carries (mixer, gain, delay, PEQ, crossover, limiters,
// routing), and reports bytes per second.
#include "common/models/modelpreset.h"
#include "common/models/presetrecords.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Copies a record whose leading CHUNK_HEAD gives its full length in bytes, then releases it with
// std::free, so every record passed here must be one std::free may release.
template <typename Record>
void append(QByteArray& stream, Record* record)
{
    stream.append(reinterpret_cast<const char*>(record),
                  reinterpret_cast<const CHUNK_HEAD*>(record)->size);
    std::free(record);
}

QByteArray fullPreset()
{
    QByteArray stream;
    append(stream, createPresetHeader("Bench preset", DeviceK72V, 2, 6, 0, 0, 0));
    for (int in = 0; in < 2; ++in) {
        append(stream, createChannelRecord("Input", in));
        append(stream, createMixerRecord("Mixer", 0, -6, -12, -18));
        append(stream, createNodeRecord("Gain", NodeGain, 0));
        append(stream, createNodeRecord("Delay", NodeDelay, 0));
        append(stream, createPEQRecord("PEQ", 10));
        append(stream, createNodeRecord("Mute", NodeMute, 0));
    }
    for (int out = 0; out < 6; ++out) {
        // Output channels take the numbers 32 to 37, after the inputs' 0 and 1.
        append(stream, createChannelRecord("Output", 32 + out));
        append(stream, createNodeRecord("Routing", NodeRouting, 0));
        append(stream, createXOverRecord("XOver", 3));
        append(stream, createPEQRecord("PEQ", 10));
        append(stream, createNodeRecord("Gain", NodeGain, 0));
        append(stream, createNodeRecord("Delay", NodeDelay, 0));
        append(stream, createNodeRecord("Polarity", NodePolarity, 0));
        append(stream, createNodeRecord("Limiter", NodeLimiter, 0));
        // Built on the stack and appended by hand, so it is not freed; its head's size equals
        // sizeof(LIMITER_EXT), so a reader stepping by chunk size moves past it exactly.
        LIMITER_EXT limiter{};
        limiter.head = {ChunkNode, sizeof(LIMITER_EXT), "LimExt", NodeLimiterExt, 0};
        stream.append(reinterpret_cast<const char*>(&limiter), sizeof(limiter));
    }
    return stream;
}

void BM_ReadWritePreset(benchmark::State& state)
{
    const QByteArray stream = fullPreset();
    QByteArray out;
    // Reserved once, so the timed writes do not spend time growing the buffer.
    out.reserve(stream.size());
    for (auto _ : state) {
        QBuffer input;
        input.setData(stream);
        input.open(QIODevice::ReadOnly);
        kl::models::ModelPreset preset;
        if (!preset.loadFromFile(input)) {
            state.SkipWithError("read failed");
            break;
        }
        // Empties the buffer but keeps its reserved capacity for the next write.
        out.resize(0);
        QBuffer output(&out);
        output.open(QIODevice::WriteOnly);
        if (!preset.save(output)) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Only the last iteration's output is checked, and it must match the input byte for byte.
    if (out != stream)
        state.SkipWithError("written stream differs");
    // Each iteration reads the stream once and writes it once, hence twice its size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size() * 2);
}
BENCHMARK(BM_ReadWritePreset);
} // namespace

BENCHMARK_MAIN();
