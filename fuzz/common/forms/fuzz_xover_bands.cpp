// Feeds arbitrary bytes to the "kelvane/xover-bands" clipboard reader; an
// accepted payload must re-encode and decode to the same bands.
#include "common/forms/xoverbandsclipboard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    XOverBandsClipboard::Bands bands;
    if (!XOverBandsClipboard::decode(bytes, defaultFrequencyRange, &bands))
        return 0;
    XOverBandsClipboard::Bands again;
    if (!XOverBandsClipboard::decode(XOverBandsClipboard::encode(bands), defaultFrequencyRange,
                                     &again))
        std::abort();
    for (size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].loFilter != again[i].loFilter || bands[i].hiFilter != again[i].hiFilter ||
            bands[i].loEnabled != again[i].loEnabled || bands[i].hiEnabled != again[i].hiEnabled ||
            bands[i].loFc != again[i].loFc || bands[i].hiFc != again[i].hiFc)
            std::abort();
    }
    return 0;
}
