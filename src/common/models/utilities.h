#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320, initial and final
// value 0xFFFFFFFF); 0 for no bytes or a negative length.
uint32_t crc32(const uint8_t* data, int length);

// 10^(dB / 20).
float dbToLinear(float dB);

// The per-user data folder.
QString dataFolderPath();

// Full path of the log file (the executable's file name with ".log"), in the
// data folder, which is created when missing.
QString logFilePath();

// The texts of a block of 64-byte name slots (a trailing partial slot is
// ignored); each slot ends at its first NUL or its end and is UTF-8.
QStringList namesFromBlock(const QByteArray& block);
