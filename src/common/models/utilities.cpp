#include "common/models/utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cmath>
#include <cstring>

uint32_t crc32(const uint8_t* data, int length)
{
    if (length <= 0 || !data)
        return 0;
    // One table lookup per byte: blocks of device memory are checked chunk
    // by chunk while a transfer waits on them.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

float dbToLinear(float dB)
{
    return static_cast<float>(std::pow(10.0, static_cast<double>(dB) / 20.0));
}

QString dataFolderPath()
{
    // The per-user writable location: on Linux the shortest of the standard
    // locations would be a system folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString logFilePath()
{
    const QString folder = dataFolderPath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
           QStringLiteral(".log");
}

QStringList namesFromBlock(const QByteArray& block)
{
    constexpr int slotSize = 64;
    QStringList names;
    const int slotCount = block.size() / slotSize;
    for (int i = 0; i < slotCount; ++i) {
        const char* slot = block.constData() + i * slotSize;
        const void* nul = std::memchr(slot, 0, slotSize);
        const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - slot) : slotSize;
        names.append(QString::fromUtf8(slot, length));
    }
    return names;
}
