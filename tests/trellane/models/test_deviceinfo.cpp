/*
 * Tests the device-info payload: its MIME format name, the exact bytes encodeDeviceInfo writes, a
 * round trip through decodeDeviceInfo for unusual names, the decoder's refusal of truncated,
 * padded, oversized or wrongly addressed payloads, and the names given to device type codes.
 */
#include "tests/support/testprinters.h"
#include "trellane/models/deviceinfo.h"
#include "trellane/models/devicetypes.h"

#include <gtest/gtest.h>

TEST(DeviceInfo, PayloadIsTwoDataStreamStrings)
{
    EXPECT_EQ(DeviceInfoMimeFormat, QStringLiteral("apptrln/device-info"));
    // The expected hex fixes the whole layout, so any change in how the two strings are written
    // fails here first.
    const QByteArray payload = encodeDeviceInfo({QStringLiteral("X1"), QStringLiteral("10.0.0.2")});
    EXPECT_EQ(payload.toHex(), QByteArray("00000004"
                                          "00580031"
                                          "00000010"
                                          "00310030002e0030002e0030002e0032"));

    const DeviceInfo cases[] = {
        {QStringLiteral("M31T: Bühne links \U0001F50A"), QStringLiteral("192.168.1.20")},
        {QString(""), QStringLiteral("10.0.0.2")},
        {QString(), QStringLiteral("10.255.255.254")},
    };
    for (const DeviceInfo& info : cases) {
        const auto decoded = decodeDeviceInfo(encodeDeviceInfo(info));
        ASSERT_TRUE(decoded) << info.name.toStdString();
        EXPECT_EQ(decoded->name, info.name);
        EXPECT_EQ(decoded->address, info.address);
    }
}

TEST(DeviceInfo, DamagedOrForeignPayloadsAreRefused)
{
    const QByteArray good = encodeDeviceInfo({QStringLiteral("Amp"), QStringLiteral("10.0.0.7")});
    // Every proper prefix, from empty to one byte short, must be refused.
    for (int size = 0; size < good.size(); ++size)
        EXPECT_FALSE(decodeDeviceInfo(good.left(size))) << "cut to " << size << " bytes";

    const auto string = [](const QString& text) {
        QByteArray bytes = encodeDeviceInfo({text, QString()});
        // A null address is written as a four-byte length with no characters, so dropping the last
        // four bytes leaves only the text's own encoding, ready to be joined with other pieces
        // into a payload.
        bytes.chop(4);
        return bytes;
    };
    const QByteArray address = string(QStringLiteral("10.0.0.7"));
    const struct
    {
        const char* what;
        QByteArray payload;
    } refused[] = {
        {"trailing byte", good + '\0'},
        {"name count beyond the bytes", QByteArray::fromHex("7fffffff0041") + address},
        {"odd name count", QByteArray::fromHex("00000003004100") + address},
        {"address count beyond the bytes", string("Amp") + QByteArray::fromHex("fffffffe0031")},
        {"oversized", string(QString(deviceInfoMaxPayload / 2, QLatin1Char('n'))) + address},
        {"null address", string("Amp") + QByteArray::fromHex("ffffffff")},
        {"empty address", string("Amp") + string("")},
        {"not dotted", string("Amp") + string("amp.example")},
        {"leading zero", string("Amp") + string("10.0.0.07")},
        {"out of range", string("Amp") + string("10.0.0.256")},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(decodeDeviceInfo(c.payload)) << c.what;
    // The same pieces, unchanged, do decode, so each refusal above comes from its one alteration.
    EXPECT_TRUE(decodeDeviceInfo(string("Amp") + address));
}

TEST(DeviceInfo, DeviceModelNames)
{
    const struct
    {
        int type;
        const char* name;
    } cases[] = {{0, "M31T"}, {1, "M33P"}, {2, "M33V"}, {3, "Unknown"}, {-1, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(deviceTypeName(c.type), QString::fromLatin1(c.name)) << c.type;
    ASSERT_EQ(DeviceModelTable.size(), 3);
    EXPECT_EQ(DeviceModelTable[1].code, static_cast<int>(tl::DeviceTypes::M33P));
}
