#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Image kinds of a firmware package and their header names.
enum FirmwareImageKind
{
    FirmwareImageOther = 0, // any other name; "UNK" when written
    FirmwareImageFpga = 1,  // "FPGA"
    FirmwareImageDsp = 2,   // "DSP"
    FirmwareImageLcd = 3,   // "LCD"
};

struct FirmwareImage
{
    int kind = FirmwareImageOther;
    QByteArray data;
};

// Largest uncompressed package accepted by the reader (declared and actual).
constexpr int firmwarePackageMaxSize = 64 * 1024 * 1024;

// Reads a firmware package: the qCompress framing (4-byte big-endian size,
// zlib stream) of an int32 header length L, L bytes of "name=size" header
// lines and the images back to back. Returns the FPGA, DSP and LCD images in
// header order. A package that cannot be read or whose header is malformed
// gives an empty list and, when `error` is given, the reason.
QVector<FirmwareImage> readFirmwarePackage(const QByteArray& package, QString* error = nullptr);

// Builds a package with a "DESC=" line and one line per image.
QByteArray writeFirmwarePackage(const QString& description, const QVector<FirmwareImage>& images);
