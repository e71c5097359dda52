/*
 * Reads and writes firmware packages. readFirmwarePackage first inflates the qCompress framing
 * under a size bound, then reads the little-endian header length and the name=size lines, and
 * slices the images that follow in line order. writeFirmwarePackage lays out the same content and
 * compresses it. Every reader failure goes through fail, which fills the optional error text and
 * returns an empty list, so callers test the result for emptiness.
 */
#include "kelvane/parts/firmwarepackage.h"

#include <QStringList>
#include <QtEndian>

#include <zlib.h>

namespace
{
// Header name of a kind when writing; any kind outside the three known ones is written as UNK,
// which the reader then skips.
const char* kindName(int kind)
{
    switch (kind) {
    case FirmwareImageFpga:
        return "FPGA";
    case FirmwareImageDsp:
        return "DSP";
    case FirmwareImageLcd:
        return "LCD";
    default:
        return "UNK";
    }
}

// Exact, case-sensitive match; every other name, UNK included, gives FirmwareImageOther.
int kindFromName(const QString& name)
{
    if (name == QLatin1String("FPGA"))
        return FirmwareImageFpga;
    if (name == QLatin1String("DSP"))
        return FirmwareImageDsp;
    if (name == QLatin1String("LCD"))
        return FirmwareImageLcd;
    return FirmwareImageOther;
}

QVector<FirmwareImage> fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return {};
}

// Inflates qCompress output without trusting its size prefix: the declared
// size is checked against the bound before anything is allocated, and the
// output is cut off (and refused) as soon as it grows past the bound.
bool inflatePackage(const QByteArray& package, QByteArray& content, QString& error)
{
    if (package.size() < 4) {
        error = QStringLiteral("The file is too short to be a firmware package");
        return false;
    }
    // The first four bytes are qCompress's big-endian size of the content; it is only a starting
    // capacity, and it is refused above the limit before anything is allocated.
    const quint32 declared = qFromBigEndian<quint32>(package.constData());
    if (declared > quint32(firmwarePackageMaxSize)) {
        error = QStringLiteral("The firmware package declares %1 bytes, more than the limit of %2")
                    .arg(declared)
                    .arg(firmwarePackageMaxSize);
        return false;
    }

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        error = QStringLiteral("Cannot start decompressing the firmware package");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(package.constData() + 4));
    stream.avail_in = uInt(package.size() - 4);

    // Starts at the declared size; a declared 0 makes the first pass grow the buffer to 4096
    // bytes.
    content.resize(int(declared));
    int produced = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        // Output full: the buffer doubles, to at least 4096 and at most the limit, so 3000 grows
        // to 6000; once it is at the limit and full, the package is refused.
        if (produced == content.size()) {
            if (content.size() >= firmwarePackageMaxSize) {
                inflateEnd(&stream);
                error = QStringLiteral("The firmware package inflates to more than %1 bytes")
                            .arg(firmwarePackageMaxSize);
                return false;
            }
            content.resize(qMin(qMax(content.size() * 2, 4096), firmwarePackageMaxSize));
        }
        stream.next_out = reinterpret_cast<Bytef*>(content.data() + produced);
        stream.avail_out = uInt(content.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = content.size() - int(stream.avail_out);
        if (result == Z_BUF_ERROR && stream.avail_out > 0)
            break; // input ended before the stream did
        if (result == Z_BUF_ERROR)
            result = Z_OK; // output full: grow and go on
    }
    inflateEnd(&stream);
    // Only a stream that reached its end counts; data errors, any other zlib failure and input
    // that ran out early all end here.
    if (result != Z_STREAM_END) {
        error = QStringLiteral("The firmware package is not a valid compressed package");
        return false;
    }
    content.resize(produced);
    return true;
}
} // namespace

QVector<FirmwareImage> readFirmwarePackage(const QByteArray& package, QString* error)
{
    QString reason;
    QByteArray content;
    if (!inflatePackage(package, content, reason))
        return fail(error, reason);
    if (content.size() < 4)
        return fail(error, QStringLiteral("The firmware package holds no header"));

    const qint32 headerLength = qFromLittleEndian<qint32>(content.constData());
    // A negative length, or one longer than what follows the four length bytes, is refused, so the
    // header slice stays inside the content.
    if (headerLength < 0 || headerLength > content.size() - 4)
        return fail(error, QStringLiteral("The firmware package header length %1 does not fit "
                                          "the %2 bytes of the package")
                               .arg(headerLength)
                               .arg(content.size() - 4));

    QByteArray header = content.mid(4, headerLength);
    // Bytes after the first NUL are ignored, so a zero-padded header reads as its text alone.
    const int nul = header.indexOf('\0');
    if (nul >= 0)
        header.truncate(nul);
    const QString text = QString::fromLatin1(header);

    qint64 offset = 4 + qint64(headerLength);
    QVector<FirmwareImage> images;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // DESC lines carry only text and take no bytes, so the offset does not move for them.
        if (line.startsWith(QLatin1String("DESC")))
            continue;
        const int sign = line.indexOf(QLatin1Char('='));
        if (sign < 0)
            return fail(error, QStringLiteral("The firmware package header line \"%1\" is not "
                                              "of the form name=size")
                                   .arg(line));
        const QString name = line.left(sign);
        const QString sizeText = line.mid(sign + 1);
        if (name.isEmpty())
            return fail(error, QStringLiteral("The firmware package header line \"%1\" names no "
                                              "image")
                                   .arg(line));
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok, 10);
        // Leading signs are refused explicitly because toLongLong accepts them; an empty size
        // fails the conversion itself.
        if (!ok || size < 0 || sizeText.startsWith(QLatin1Char('+')) ||
            sizeText.startsWith(QLatin1Char('-')))
            return fail(error, QStringLiteral("The firmware package header line \"%1\" has no "
                                              "valid size")
                                   .arg(line));
        // With 100 content bytes and a 20-byte header the first image starts at 24: DSP=50 fits in
        // the 76 left and moves the offset to 74, then LCD=30 is refused with 26 left.
        if (size > content.size() - offset)
            return fail(error, QStringLiteral("The image %1 of %2 bytes goes past the end of the "
                                              "firmware package (%3 bytes left)")
                                   .arg(name)
                                   .arg(size)
                                   .arg(content.size() - offset));
        const int kind = kindFromName(name);
        // Images of other names are not returned, but their bytes still advance the offset, so
        // later images stay aligned.
        if (kind != FirmwareImageOther)
            images.append(FirmwareImage{kind, content.mid(int(offset), int(size))});
        offset += size;
    }
    // A package holding only unknown images is a failure, not an empty success.
    if (images.isEmpty())
        return fail(error, QStringLiteral("The firmware package holds no FPGA, DSP or LCD image"));
    // Cleared on success, so a reused error string keeps no earlier reason.
    if (error)
        error->clear();
    return images;
}

QByteArray writeFirmwarePackage(const QString& description, const QVector<FirmwareImage>& images)
{
    // The description is one header line: line breaks and NULs inside it
    // would cut or add lines.
    QString oneLine = description;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QChar(0), QLatin1Char(' '));
    QString text = QStringLiteral("DESC=") + oneLine + QLatin1Char('\n');
    for (const FirmwareImage& image : images)
        text += QStringLiteral("%1=%2\n").arg(QLatin1String(kindName(image.kind))).arg(image.data.size());
    const QByteArray header = text.toUtf8();

    QByteArray content;
    char length[4];
    // The length goes little-endian, as the reader expects; the images then follow in list order
    // with no padding, matching their size lines.
    qToLittleEndian<qint32>(header.size(), length);
    content.append(length, 4);
    content.append(header);
    for (const FirmwareImage& image : images)
        content.append(image.data);
    // -1 is qCompress's default level; its big-endian size prefix is what the reader checks
    // against the limit.
    return qCompress(content, -1);
}
