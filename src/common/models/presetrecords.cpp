/*
 * Builds and reads the packed preset records declared in the header. Each create function gets
 * zeroed memory from allocateRecord, so every reserved word, flag and unset field starts at zero.
 * fillHead or the builder's own lines then set the chunk type, total size and name, and variable
 * nodes place their entries right after the fixed part. Names go through storeFixedText, which
 * fixedFieldText reverses, and readChunkBytes takes one chunk off a device while keeping only what
 * fits the caller's buffer.
 */
#include "common/models/presetrecords.h"

#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// calloc zero-fills, and the builders rely on that for every field they leave alone. A size above
// INT32_MAX gives null: a PEQ of 90,000,000 bands needs 36 + 90,000,000 * 24 = 2,160,000,036
// bytes.
template <typename Record>
Record* allocateRecord(size_t size)
{
    // The record's size field is an int32: a record it cannot describe is
    // not built.
    if (size > static_cast<size_t>(INT32_MAX))
        return nullptr;
    return static_cast<Record*>(std::calloc(1, size));
}

void storeName(char* field, int fieldSize, const char* name)
{
    storeFixedText(field, fieldSize, name ? QByteArray(name) : QByteArray());
}

void fillHead(NODE_HEAD* head, int32_t size, const char* name, int32_t nodeType)
{
    // Flags stay zero from calloc, so NodeFlagHidden is clear and the node gets an editor.
    head->type = ChunkNode;
    head->size = size;
    storeName(head->name, sizeof(head->name), name);
    head->nodeType = nodeType;
}
} // namespace

QString fixedFieldText(const char* field, int fieldSize)
{
    // The NUL search stays inside the field, so a field filled to its last byte reads as its full
    // length.
    const void* nul = std::memchr(field, 0, static_cast<size_t>(fieldSize));
    const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - field) : fieldSize;
    return QString::fromUtf8(field, length);
}

void storeFixedText(char* field, int fieldSize, const QByteArray& utf8, int maxBytes)
{
    std::memset(field, 0, static_cast<size_t>(fieldSize));
    // With the default -1, one byte is kept for the NUL, so a 4-byte field takes 3 bytes of text.
    // An explicit maxBytes may fill the whole field, which fixedFieldText still reads back whole.
    const int capacity = maxBytes < 0 ? fieldSize - 1 : std::min(maxBytes, fieldSize);
    int length = std::min(utf8.size(), capacity);
    // Cut back to a character boundary: never end inside a multi-byte
    // sequence (continuation bytes are 10xxxxxx).
    if (length < utf8.size()) {
        // The byte just past the cut is tested. For "abé" (61 62 C3 A9) in a 4-byte field, length
        // 3 lands on A9, a continuation byte, so length drops to 2 and only "ab" is kept rather
        // than a lone C3.
        while (length > 0 && (static_cast<uint8_t>(utf8.at(length)) & 0xC0) == 0x80)
            --length;
    }
    // A NUL inside the text ends it anyway; copy nothing past it.
    const int nul = utf8.indexOf('\0');
    if (nul >= 0 && nul < length)
        length = nul;
    if (length > 0)
        std::memcpy(field, utf8.constData(), static_cast<size_t>(length));
}

int64_t readChunkBytes(QIODevice& device, int64_t size, void* buffer, int64_t capacity)
{
    int64_t total = 0;
    if (size <= 0)
        return 0;
    // A negative capacity counts as none. Size 10000 with capacity 100 puts 100 bytes in buffer,
    // then reads and drops 4096, 4096 and 1708 bytes, and returns 10000.
    const int64_t kept = std::min(size, std::max<int64_t>(capacity, 0));
    if (kept > 0) {
        const int64_t got = device.read(static_cast<char*>(buffer), kept);
        // Nothing read into the buffer gives 0, and a short read ends the chunk with what arrived.
        if (got <= 0)
            return 0;
        total = got;
        if (got < kept)
            return total;
    }
    char piece[4096];
    while (total < size) {
        const int64_t want = std::min<int64_t>(size - total, sizeof(piece));
        const int64_t got = device.read(piece, want);
        if (got <= 0)
            break;
        total += got;
        if (got < want)
            break;
    }
    return total;
}

PRESET_HEADER* createPresetHeader(const char* name, int8_t deviceType, int32_t inputsCount,
                                  int32_t outputsCount, uint32_t word76, uint32_t word80,
                                  uint32_t word92)
{
    PRESET_HEADER* header = allocateRecord<PRESET_HEADER>(sizeof(PRESET_HEADER));
    if (!header)
        return nullptr;
    header->type = ChunkHeader;
    header->size = sizeof(PRESET_HEADER);
    header->deviceType = deviceType;
    storeName(header->name, sizeof(header->name), name);
    header->word76 = word76;
    header->word80 = word80;
    header->inputsCount = inputsCount;
    header->outputsCount = outputsCount;
    header->word92 = word92;
    return header;
}

CHANNEL* createChannelRecord(const char* name, int32_t id)
{
    CHANNEL* channel = allocateRecord<CHANNEL>(sizeof(CHANNEL));
    if (!channel)
        return nullptr;
    channel->type = ChunkChannel;
    channel->size = sizeof(CHANNEL);
    storeName(channel->name, sizeof(channel->name), name);
    channel->id = id;
    return channel;
}

NODE* createNodeRecord(const char* name, int32_t nodeType, float value)
{
    NODE* node = allocateRecord<NODE>(sizeof(NODE));
    if (!node)
        return nullptr;
    fillHead(&node->head, sizeof(NODE), name, nodeType);
    // value is a byte array, so the float's four bytes are copied in rather than assigned.
    std::memcpy(node->value, &value, sizeof(value));
    return node;
}

NODE_MIXER* createMixerRecord(const char* name, float gain1, float gain2, float gain3,
                              float gain4)
{
    constexpr int32_t count = 4;
    // 36 + 4 * 20 = 116 bytes. The inputs start at byte 36, right after the packed fixed part, and
    // keep empty names and mute 0 from calloc.
    const int32_t size = sizeof(NODE_MIXER) + count * sizeof(MIXER_INPUT);
    NODE_MIXER* mixer = allocateRecord<NODE_MIXER>(size);
    if (!mixer)
        return nullptr;
    fillHead(&mixer->head, size, name, NodeMixer);
    mixer->count = count;
    const float gains[count] = {gain1, gain2, gain3, gain4};
    auto* inputs = reinterpret_cast<MIXER_INPUT*>(mixer + 1);
    for (int i = 0; i < count; ++i)
        inputs[i].gain = gains[i];
    return mixer;
}

NODE_PEQ* createPEQRecord(const char* name, int32_t count)
{
    const int32_t bands = std::max(count, 0);
    // Computed in size_t so that a huge count reaches the INT32_MAX check in allocateRecord before
    // the cast to int32 below.
    const size_t size = sizeof(NODE_PEQ) + static_cast<size_t>(bands) * sizeof(PEQ_BAND);
    NODE_PEQ* peq = allocateRecord<NODE_PEQ>(size);
    if (!peq)
        return nullptr;
    fillHead(&peq->head, static_cast<int32_t>(size), name, NodePEQ);
    peq->count = count;
    auto* band = reinterpret_cast<PEQ_BAND*>(peq + 1);
    for (int32_t i = 0; i < bands; ++i) {
        band[i].filterType = 1; // peaking
        // Centres are spread from 225 Hz with integer division: 4 bands give 225, 4662, 9100 and
        // 13537 Hz.
        band[i].fc = static_cast<float>(225 + static_cast<int64_t>(i) * 17750 / bands);
        band[i].q = 1.0f;
    }
    return peq;
}

NODE_XOVER* createXOverRecord(const char* name, int32_t count)
{
    const int32_t bands = std::max(count, 0);
    const size_t size = sizeof(NODE_XOVER) + static_cast<size_t>(bands) * sizeof(XOVER_BAND);
    NODE_XOVER* xover = allocateRecord<NODE_XOVER>(size);
    if (!xover)
        return nullptr;
    fillHead(&xover->head, static_cast<int32_t>(size), name, NodeXOver);
    xover->count = count;
    auto* band = reinterpret_cast<XOVER_BAND*>(xover + 1);
    static const float edges[3][2] = {{20.0f, 210.0f}, {210.0f, 1250.0f}, {1250.0f, 18000.0f}};
    for (int32_t i = 0; i < bands; ++i) {
        // Bands past the third reuse the last pair of edges: 5 bands give 20-210, 210-1250 and
        // then 1250-18000 three times.
        const int e = std::min(i, 2);
        band[i].loFilterType = 0x11; // Linkwitz-Riley 12 dB/oct
        band[i].hiFilterType = 0x11;
        band[i].loFc = edges[e][0];
        band[i].hiFc = edges[e][1];
        band[i].enableMask = XOverUpperEdgeOn | XOverLowerEdgeOn;
    }
    return xover;
}
