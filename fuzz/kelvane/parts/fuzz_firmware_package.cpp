#include "kelvane/parts/firmwarepackage.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The first byte picks what the rest is: even, a package file as read from
// disk; odd, the uncompressed content, framed here so that the header
// parser sees every input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const QByteArray package = (data[0] & 1) ? qCompress(rest, 1) : rest;
    QString error;
    const QVector<FirmwareImage> images = readFirmwarePackage(package, &error);
    // Whatever was read comes from inside the content.
    qsizetype total = 0;
    for (const FirmwareImage& image : images)
        total += image.data.size();
    if (total > firmwarePackageMaxSize || (images.isEmpty() && error.isEmpty()))
        __builtin_trap();
    return 0;
}
