// Feeds arbitrary bytes to the "kelvane/peq-bands" clipboard reader; an
// accepted payload must re-encode and decode to the same bands.
#include "common/forms/peqbandsclipboard.h"

#include <cstdint>
#include <cstdlib>

// Only input the first decode accepts is checked further, and every broken property ends the run
// with abort so the fuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QVector<PeqBandValues> bands;
    if (!PeqBandsClipboard::decode(bytes, defaultFrequencyRange, defaultQRange, defaultGainRange,
                                   &bands))
        return 0;
    // An accepted payload may never yield more than maxBands bands.
    if (bands.size() > PeqBandsClipboard::maxBands)
        std::abort();
    QVector<PeqBandValues> again;
    // Encoding the decoded bands and decoding them again with the same three ranges must succeed
    // and give the same number of bands.
    if (!PeqBandsClipboard::decode(PeqBandsClipboard::encode(bands), defaultFrequencyRange,
                                   defaultQRange, defaultGainRange, &again) ||
        again.size() != bands.size())
        std::abort();
    for (int i = 0; i < bands.size(); ++i) {
        const PeqBandValues& a = bands.at(i);
        const PeqBandValues& b = again.at(i);
        // Each band must equal its re-decoded copy field by field, with its index in 0 to
        // maxBands-1 and its type in 0 to 9.
        if (a.band != b.band || a.type != b.type || a.enabled != b.enabled ||
            a.fc != b.fc || a.q != b.q || a.boost != b.boost || a.gain != b.gain || a.band < 0 ||
            a.band >= PeqBandsClipboard::maxBands || a.type < 0 || a.type > 9)
            std::abort();
    }
    return 0;
}
