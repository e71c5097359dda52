#include "utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

uint32_t crc32(const uint8_t* data, int length)
{
    if (length <= 0 || !data)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : (crc >> 1);
    }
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
