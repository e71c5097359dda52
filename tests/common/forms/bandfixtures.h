#pragma once

// Hand-computed clipboard payloads of both band formats, shared by the codec
// and the editor tests.
#include "common/forms/xoverbandsclipboard.h"

#include <QByteArray>

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One PEQ band: band 0, Peaking, 1000 Hz, Q 0.5, boost -3 dB, gain 0 dB,
// enabled. Keys stand from the greatest to the least.
const char* const peqBandFixture =
    "00000007"
    "00000002 0071 3FE0000000000000"                                     // "q" 0.5
    "00000008 0067 0061 0069 006E 0000000000000000"                        // "gain" 0
    "0000000C 0066 0069 006C 0074 0065 0072 3FF0000000000000"               // "filter" 1
    "00000004 0066 0063 408F400000000000"                                 // "fc" 1000
    "0000000E 0065 006E 0061 0062 006C 0065 0064 3FF0000000000000"             // "enabled" 1
    "0000000A 0062 006F 006F 0073 0074 C008000000000000"                     // "boost" -3
    "00000012 0062 0061 006E 0064 0049 006E 0064 0065 0078 0000000000000000";   // "bandIndex" 0

// One crossover map: loEna, hiEna, loFilter, hiFilter, loFc, hiFc given as
// the hex of their doubles, in the written (descending key) order.
inline QByteArray xoverMap(const char* loEna, const char* hiEna, const char* loFilter, const char* hiFilter,
                    const char* loFc, const char* hiFc)
{
    QByteArray bytes = hex("00000006");
    bytes += hex("00000010 006C 006F 0046 0069 006C 0074 0065 0072") + hex(loFilter); // "loFilter"
    bytes += hex("00000008 006C 006F 0046 0063") + hex(loFc);                     // "loFc"
    bytes += hex("0000000A 006C 006F 0045 006E 0061") + hex(loEna);                // "loEna"
    bytes += hex("00000010 0068 0069 0046 0069 006C 0074 0065 0072") + hex(hiFilter); // "hiFilter"
    bytes += hex("00000008 0068 0069 0046 0063") + hex(hiFc);                     // "hiFc"
    bytes += hex("0000000A 0068 0069 0045 006E 0061") + hex(hiEna);               // "hiEna"
    return bytes;
}

const char* const d0 = "0000000000000000";
const char* const d1 = "3FF0000000000000";

inline QByteArray xoverFixture()
{
    return hex("00000003") +
           // Low: upper edge on, LR 24 (0x12) at 500 Hz, lower edge off at 20 Hz.
           xoverMap(d0, d1, d0, "4032000000000000", "4034000000000000", "407F400000000000") +
           // Mid: both on, BW 24 (0x22) at 500 Hz, FIR 2 (0x42) at 4 kHz.
           xoverMap(d1, d1, "4041000000000000", "4050800000000000", "407F400000000000",
                    "40AF400000000000") +
           // High: lower edge on, Bessel 12 (0x31) at 4 kHz, upper off at 20 kHz.
           xoverMap(d1, d0, "4048800000000000", d0, "40AF400000000000", "40D3880000000000");
}

inline XOverBandsClipboard::Bands xoverFixtureBands()
{
    XOverBandsClipboard::Bands bands;
    bands[0] = {false, true, 0, 0x12, 20.0f, 500.0f};
    bands[1] = {true, true, 0x22, 0x42, 500.0f, 4000.0f};
    bands[2] = {true, false, 0x31, 0, 4000.0f, 20000.0f};
    return bands;
}
