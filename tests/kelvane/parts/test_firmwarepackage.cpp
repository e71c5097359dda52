/*
 * Tests writeFirmwarePackage and readFirmwarePackage. Inside qCompress's framing, a package holds
 * a little-endian int32 header length, a header of NAME=size lines, then the image bytes in the
 * order of those lines. The reader returns only the FPGA, DSP and LCD images and steps over the
 * bytes of the other lines. On any damage it returns an empty list and puts a reason in the error
 * string. handPackage builds packages byte by byte, so the reader can be fed headers that the
 * writer would not produce.
 */
#include "kelvane/parts/firmwarepackage.h"
#include "tests/support/testprinters.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace
{
// A package built by hand: the content is an int32 header length, the
// header text and the images, framed by qCompress.
QByteArray handPackage(const QByteArray& header, const QByteArray& images, int level = 9)
{
    // Four zero bytes reserve room for the length word, which the next line overwrites.
    QByteArray content(4, '\0');
    qToLittleEndian<qint32>(header.size(), content.data());
    content += header;
    content += images;
    // qCompress puts a big-endian byte count in front of the zlib stream.
    return qCompress(content, level);
}

QByteArray bytes(int count, char first)
{
    // Consecutive characters starting at `first`, so bytes(3, 'a') is "abc".
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(first + i));
    return data;
}
} // namespace

TEST(FirmwarePackage, WrittenPackageReadsBackImageByImage)
{
    const QByteArray fpga = bytes(300, 'a');
    const QByteArray dsp = bytes(20, 'A');
    const QByteArray lcd = bytes(8, '0');
    const QVector<FirmwareImage> images = {{FirmwareImageFpga, fpga},
                                           {FirmwareImageOther, bytes(5, 'x')},
                                           {FirmwareImageDsp, dsp},
                                           {FirmwareImageLcd, lcd}};
    // The non-ASCII letters test that the description is written as UTF-8.
    const QByteArray package = writeFirmwarePackage(QStringLiteral("Release 7 ÄÖÜ"), images);

    // The framing is qCompress's: a big-endian size, then a zlib stream.
    const QByteArray content = qUncompress(package);
    const QByteArray header = QByteArrayLiteral("DESC=Release 7 ") + QString::fromUtf8("ÄÖÜ").toUtf8() +
                              "\nFPGA=300\nUNK=5\nDSP=20\nLCD=8\n";
    EXPECT_EQ(qFromBigEndian<quint32>(package.constData()), quint32(content.size()));
    EXPECT_EQ(qFromLittleEndian<qint32>(content.constData()), header.size());
    EXPECT_EQ(content.mid(4, header.size()), header);

    // Starting from a non-empty string shows that a successful read clears the error.
    QString error = QStringLiteral("stale");
    const QVector<FirmwareImage> read = readFirmwarePackage(package, &error);
    EXPECT_TRUE(error.isEmpty());
    // The UNK image is left out, so three of the four images come back.
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].kind, FirmwareImageFpga);
    EXPECT_EQ(read[0].data, fpga);
    EXPECT_EQ(read[1].kind, FirmwareImageDsp);
    EXPECT_EQ(read[1].data, dsp);
    EXPECT_EQ(read[2].kind, FirmwareImageLcd);
    EXPECT_EQ(read[2].data, lcd);
}

TEST(FirmwarePackage, HandBuiltPackageIsReadByItsHeaderLines)
{
    // Unknown names (any case) are stepped over; DESC lines of any suffix are
    // skipped; a NUL ends the header text; CRLF line ends are accepted.
    static const char text[] = "DESC=x\nDESCRIPTION=y\nFPGA=10\nfpga=3\r\n\nDSP=4\nLCD=2\0FPGA=99\n";
    // The explicit length keeps the embedded NUL and drops only the final terminator.
    const QByteArray header(text, sizeof(text) - 1);
    // FPGA=10 takes "0123456789"; the line fpga=3 has an unknown name, so "abc" is stepped over;
    // DSP=4 takes "WXYZ" and LCD=2 takes "lc"; FPGA=99 comes after the NUL and is never read.
    const QByteArray images = "0123456789" "abc" "WXYZ" "lc";
    const QVector<FirmwareImage> read = readFirmwarePackage(handPackage(header, images));
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].kind, FirmwareImageFpga);
    EXPECT_EQ(read[0].data, QByteArray("0123456789"));
    EXPECT_EQ(read[1].kind, FirmwareImageDsp);
    EXPECT_EQ(read[1].data, QByteArray("WXYZ"));
    EXPECT_EQ(read[2].kind, FirmwareImageLcd);
    EXPECT_EQ(read[2].data, QByteArray("lc"));
}

TEST(FirmwarePackage, DescriptionCannotAddHeaderLines)
{
    const QByteArray package =
        writeFirmwarePackage(QStringLiteral("a\nFPGA=3"), {{FirmwareImageDsp, QByteArray("dsp")}});
    const QVector<FirmwareImage> read = readFirmwarePackage(package);
    // Only the DSP image comes back, so the description did not add an image line to the header.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].kind, FirmwareImageDsp);
    EXPECT_EQ(read[0].data, QByteArray("dsp"));
}

TEST(FirmwarePackage, DamagedPackagesAreRefusedWithTheirReason)
{
    QByteArray oversized(4, '\0');
    // The declared size is one past firmwarePackageMaxSize; mid(4) drops qCompress's own size word
    // and keeps a valid stream after it.
    qToBigEndian<quint32>(firmwarePackageMaxSize + 1u, oversized.data());
    oversized += qCompress(QByteArray(16, 'z')).mid(4);

    // A small declared size in front of a large stream (a zip bomb).
    QByteArray bomb = qCompress(QByteArray(firmwarePackageMaxSize + 4096, '\0'));
    qToBigEndian<quint32>(64, bomb.data());

    QByteArray negativeLength(4, '\0');
    qToLittleEndian<qint32>(-4, negativeLength.data());

    QByteArray longLength(4, '\0');
    // The length word claims 100 header bytes, but only 7 follow it.
    qToLittleEndian<qint32>(100, longLength.data());
    longLength += "FPGA=1\n";

    // Keeps the 4-byte size word and only 8 bytes of the stream.
    const QByteArray truncatedStream = handPackage("FPGA=4\n", "abcd").left(12);

    struct Case
    {
        const char* what;
        QByteArray package;
        const char* reason;
    };
    // Each reason is matched as a substring of the error, so it only has to name the fault.
    const Case cases[] = {
        {"empty file", QByteArray(), "too short"},
        {"not compressed", QByteArray("\0\0\0\x10 not a zlib stream", 22), "not a valid compressed"},
        {"foreign file", QByteArray("PK\x03\x04 a zip archive"), "declares"},
        {"stream cut short", truncatedStream, "not a valid compressed"},
        {"declared size past the bound", oversized, "declares"},
        {"inflates past the bound", bomb, "inflates to more than"},
        {"content shorter than the length word", qCompress(QByteArray("ab")), "holds no header"},
        {"negative header length", qCompress(negativeLength + "FPGA=1\nx"), "header length -4"},
        {"header length past the end", qCompress(longLength), "header length 100"},
        {"line without a name", handPackage("=4\n", "abcd"), "names no image"},
        {"line without a sign", handPackage("FPGA\n", "abcd"), "not of the form"},
        {"size missing", handPackage("FPGA=\n", "abcd"), "no valid size"},
        {"two signs", handPackage("FPGA=12=3\n", QByteArray(12, 'a')), "no valid size"},
        {"negative size", handPackage("FPGA=4\nDSP=-4\n", "abcd"), "no valid size"},
        {"size not decimal", handPackage("FPGA=0x4\n", "abcd"), "no valid size"},
        {"size past the data", handPackage("FPGA=4\nDSP=20\n", "abcd0123"), "goes past the end"},
        {"unknown image past the data", handPackage("UNK=9\nFPGA=1\n", "abcd"), "goes past the end"},
        {"no image lines", handPackage("DESC=only\n", ""), "holds no FPGA, DSP or LCD image"},
        {"only unknown images", handPackage("UNK=2\n", "ab"), "holds no FPGA, DSP or LCD image"},
    };
    for (const Case& c : cases) {
        QString error;
        // Every damaged package yields no images at all, not a partial list.
        EXPECT_TRUE(readFirmwarePackage(c.package, &error).isEmpty()) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
    }
}
