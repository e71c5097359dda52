#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class QIODevice;

// The fixed-layout records of a preset chunk stream. Every record starts
// with the chunk head and is stored little-endian and packed; the model
// keeps each record byte for byte as read, so fields that are not
// interpreted here (the reserved ones) survive a read and a write.

enum ChunkType : int32_t {
    ChunkEnd = 0,
    ChunkHeader = 1,
    ChunkChannel = 2,
    ChunkNode = 3
};

enum NodeType : int32_t {
    NodeMixer = 1,
    NodeGain = 2,
    NodeDelay = 3,
    NodeMute = 4,
    NodePEQ = 5,
    NodeXOver = 6,
    NodePolarity = 7,
    NodeLimiter = 8,
    NodeRouting = 9,
    NodeLimiterExt = 12
};

// Parameter index of the extended limiter; 3 is an unused slot.
enum ExtLim_Index_t : int32_t {
    ExtLimPeakThreshold = 0,
    ExtLimPeakHold = 1,
    ExtLimPeakDecay = 2,
    ExtLimUnused = 3,
    ExtLimRmsThreshold = 4,
    ExtLimRmsAttack = 5,
    ExtLimRmsDecay = 6
};

// Device model code of the preset header and of discovery replies.
enum DeviceType : int32_t {
    DeviceNone = -1,
    Device5817 = 0,
    DeviceM3xV = 1,
    DeviceK72V = 2
};

// Bit 0 of a node head's flags: the node gets no editor.
constexpr uint32_t NodeFlagHidden = 0x1;

// Bits of XOVER_BAND::enableMask.
constexpr uint32_t XOverUpperEdgeOn = 0x1;
constexpr uint32_t XOverLowerEdgeOn = 0x2;

#pragma pack(push, 1)

struct CHUNK_HEAD
{
    uint32_t type;
    int32_t size; // the whole chunk, this head included
};

struct PRESET_HEADER
{
    uint32_t type;
    int32_t size;
    int8_t deviceType;
    uint8_t reserved9[3];
    char name[64];
    uint32_t word76;
    uint32_t word80;
    int32_t inputsCount;
    int32_t outputsCount;
    uint32_t word92;
    uint32_t word96;
};

struct CHANNEL
{
    uint32_t type;
    int32_t size;
    char name[12];
    char shortcut[4];
    int32_t id; // 0..31 inputs, 32 + n output n
};

struct NODE_HEAD
{
    uint32_t type;
    int32_t size;
    char name[16];
    int32_t nodeType;
    uint32_t flags;
};

// Single-value nodes: gain, delay, mute, polarity, limiter (float) and
// routing (int32 bit mask) share the 4-byte value word.
struct NODE
{
    NODE_HEAD head;
    uint8_t value[4];
};

struct MIXER_INPUT
{
    char name[12];
    float gain;
    uint32_t mute;
};

struct PEQ_BAND
{
    uint32_t filterType;
    float fc;
    float q;
    float boost;
    float gain;
    uint32_t enabled;
};

struct XOVER_BAND
{
    uint32_t loFilterType;
    float loFc;
    uint32_t hiFilterType;
    float hiFc;
    uint32_t enableMask;
};

// The variable nodes: `count` entries follow the record directly, so a
// record of n entries is 36 + n * entry size bytes.
struct NODE_MIXER
{
    NODE_HEAD head;
    int32_t count; // MIXER_INPUT entries
};

struct NODE_PEQ
{
    NODE_HEAD head;
    int32_t count; // PEQ_BAND entries
};

struct NODE_XOVER
{
    NODE_HEAD head;
    int32_t count; // XOVER_BAND entries
};

struct LIMITER_EXT
{
    NODE_HEAD head;
    float params[7]; // by ExtLim_Index_t; slot 3 is carried
    uint8_t reserved60[8];
};

#pragma pack(pop)

static_assert(sizeof(CHUNK_HEAD) == 8, "chunk head layout");
static_assert(sizeof(PRESET_HEADER) == 100, "preset header layout");
static_assert(offsetof(PRESET_HEADER, inputsCount) == 84, "preset header layout");
static_assert(sizeof(CHANNEL) == 28, "channel layout");
static_assert(sizeof(NODE_HEAD) == 32, "node head layout");
static_assert(sizeof(NODE) == 36, "node layout");
static_assert(sizeof(MIXER_INPUT) == 20, "mixer input layout");
static_assert(sizeof(PEQ_BAND) == 24, "PEQ band layout");
static_assert(sizeof(XOVER_BAND) == 20, "crossover band layout");
static_assert(sizeof(NODE_MIXER) == 36 && sizeof(NODE_PEQ) == 36 && sizeof(NODE_XOVER) == 36,
              "variable node layout");
static_assert(sizeof(LIMITER_EXT) == 68, "extended limiter layout");

// No preset can be larger: 64 channel ids, each with a channel record and
// up to 16 nodes of the largest kind (256 entries of 24 bytes, the band
// field of a parameter address being 8 bits wide), plus the header.
constexpr uint32_t PresetMaxSize = 100 + 64 * (28 + 16 * (36 + 24 * 256));

// Record builders: each returns a zero-filled record from calloc that the
// caller releases with free. A name that does not fit its field (with its
// terminating NUL) is cut on a UTF-8 character boundary; null is empty.
// A count whose record would not fit the int32 size field gives null.
PRESET_HEADER* createPresetHeader(const char* name, int8_t deviceType, int32_t inputsCount,
                                  int32_t outputsCount, uint32_t word76, uint32_t word80,
                                  uint32_t word92);
CHANNEL* createChannelRecord(const char* name, int32_t id);
NODE* createNodeRecord(const char* name, int32_t nodeType, float value);
NODE_MIXER* createMixerRecord(const char* name, float gain1, float gain2, float gain3,
                              float gain4);
NODE_PEQ* createPEQRecord(const char* name, int32_t count);
NODE_XOVER* createXOverRecord(const char* name, int32_t count);

// The text of a fixed field: up to its first NUL or its end, as UTF-8.
QString fixedFieldText(const char* field, int fieldSize);

// Stores UTF-8 text into a fixed field of `fieldSize` bytes: the field is
// cleared, then at most `maxBytes` bytes are copied (fieldSize - 1 when
// negative, so the text ends with a NUL inside the field), cut on a
// character boundary.
void storeFixedText(char* field, int fieldSize, const QByteArray& utf8, int maxBytes = -1);

// Reads up to `size` bytes of one chunk from the device: the first
// `capacity` bytes go to `buffer`, the rest is read in bounded pieces and
// dropped. Never allocates more than a small fixed piece whatever `size`
// claims. Returns the number of bytes read (stops at the first short read).
int64_t readChunkBytes(QIODevice& device, int64_t size, void* buffer, int64_t capacity);
