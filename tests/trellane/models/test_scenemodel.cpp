/*
 * Checks the scene model's objects built in code, with no file involved. The tests cover the ids
 * and defaults a new rack, device, group and scene start with, and the ten default bands of each
 * channel of a new group. They also cover how groups, racks and scenes add, order, find and remove
 * their members, and which texts count as a dotted IPv4 address. Removal and lookup go by the very
 * object held or the exact id: an equal-looking copy or a differently cased id matches nothing.
 */
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "trellane/models/dottedipv4.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tl;

TEST(SceneModel, NewObjectsHaveBracedUuidsAndTheirDefaults)
{
    // A lowercase UUID in braces: 36 characters plus two braces gives the 38 checked below.
    const QRegularExpression braced(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    ModelRack rack(QStringLiteral("Rack 1"), 4);
    ModelRack other(QStringLiteral("Rack 1"), 4);
    ModelDevice device(QStringLiteral("Amp"), 2);
    ModelGroup group(3, QStringLiteral("Group 1"));
    EXPECT_TRUE(braced.match(rack.id()).hasMatch()) << rack.id().toStdString();
    EXPECT_EQ(rack.id().size(), 38);
    // Two racks made with the same name and units count still get different ids, so the id does
    // not come from them.
    EXPECT_NE(rack.id(), other.id());
    EXPECT_TRUE(rack.tag().isEmpty());

    // A new rack starts muted; a new group, below, does not.
    EXPECT_TRUE(rack.isMuted());
    EXPECT_TRUE(rack.rect().isNull());
    EXPECT_EQ(rack.unitsCount(), 4);
    EXPECT_TRUE(rack.devices().empty());

    EXPECT_EQ(device.type(), 0);
    EXPECT_TRUE(device.ipAddr().isEmpty());
    EXPECT_EQ(device.indexInRack(), 2);
    EXPECT_EQ(device.presetIndex(), -1);

    EXPECT_FALSE(group.isMuted());
    EXPECT_EQ(group.number(), 3);
    // A device the group does not hold gives -1.
    EXPECT_EQ(group.presetIndexOf(device.id()), -1);

    ModelScene scene;
    // The scene defaults; a file that gives only part of scene_rect keeps this width and height.
    EXPECT_EQ(scene.sceneRect(), QRectF(0, 0, 2000, 1000));
    EXPECT_EQ(scene.scrollPos(), QPoint(0, 0));
    EXPECT_EQ(scene.programMode(), ProgramMode::Setup);
    EXPECT_EQ(scene.viewMode(), SetupViewModes::Preset);
    EXPECT_EQ(scene.sysViewMode(), SysViewModes::Preset);
    EXPECT_TRUE(scene.geometry().isEmpty());
}

TEST(SceneModel, NewGroupHasTwoChannelsOfTenDefaultBands)
{
    // Centre frequencies start at 225 and rise by 1775 per band: 225 + 9 × 1775 = 16200 for the
    // tenth.
    const float expected[] = {225, 2000, 3775, 5550, 7325, 9100, 10875, 12650, 14425, 16200};
    ModelGroup group(1, QStringLiteral("Group 1"));
    ASSERT_EQ(group.channelsCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const ChannelPEQ* channel = group.channel(c);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->channelId, c);
        EXPECT_EQ(channel->gain, 0.0f);
        EXPECT_EQ(channel->delay, 0.0f);
        ASSERT_EQ(channel->bands.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            const BandPEQ& band = channel->bands[size_t(i)];
            // Exact float comparison holds because each expected value is a whole number a float
            // holds exactly.
            EXPECT_EQ(band.fc, expected[i]);
            EXPECT_EQ(band.filter, 1);
            EXPECT_EQ(band.q, 1.0f);
            EXPECT_EQ(band.boost, 0.0f);
            EXPECT_EQ(band.gain, 0.0f);
            EXPECT_EQ(band.mask, 0u);
            EXPECT_EQ(band.flags, 1);
            EXPECT_EQ(band.index, i);
        }
    }
    // A second argument of 0 or below yields an empty band list rather than a failure.
    EXPECT_TRUE(makeChannelPEQ(0, 0).bands.empty());
    EXPECT_TRUE(makeChannelPEQ(0, -3).bands.empty());
}

TEST(SceneModel, MissingGroupChannelIsRefusedAndLogged)
{
    LogCapture log;
    ModelGroup group(1, QStringLiteral("G"));
    // One channel of three bands. Out-of-range indexes, including -1, give null, and the missing
    // channel 1 is logged.
    group.resetChannels(1, 3);
    EXPECT_EQ(group.channelsCount(), 1);
    EXPECT_EQ(group.channel(0)->bands.size(), 3u);
    EXPECT_EQ(group.channel(1), nullptr);
    EXPECT_EQ(group.channel(-1), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("has no channel 1")));
}

TEST(SceneModel, GroupMembersStayDistinct)
{
    // Members keep first-insertion order. A repeated id is not added again.
    ModelGroup group(1, QStringLiteral("G"));
    group.addDevice(QStringLiteral("{a}"));
    group.addDevice(QStringLiteral("{b}"));
    group.addDevice(QStringLiteral("{a}"));
    EXPECT_EQ(group.deviceIds(), QStringList({QStringLiteral("{a}"), QStringLiteral("{b}")}));
    // Ids compare case-sensitively.
    EXPECT_FALSE(group.hasDevice(QStringLiteral("{A}")));
    // Removing an id the group does not hold changes nothing.
    group.removeDevice(QStringLiteral("{absent}"));
    EXPECT_EQ(group.deviceIds().size(), 2);
    group.removeDevice(QStringLiteral("{a}"));
    EXPECT_EQ(group.deviceIds(), QStringList({QStringLiteral("{b}")}));
}

TEST(SceneModel, RackAndSceneRemoveOnlyWhatTheyHold)
{
    auto rack = std::make_shared<ModelRack>(QStringLiteral("R"), 4);
    auto first = std::make_shared<ModelDevice>(QStringLiteral("A"), 0);
    auto second = std::make_shared<ModelDevice>(QStringLiteral("B"), 1);
    rack->addDevice(first);
    rack->addDevice(second);
    // Removal matches the held pointer. A fresh device with the same name and row is another
    // object, so both devices stay.
    rack->removeDevice(std::make_shared<ModelDevice>(QStringLiteral("A"), 0));
    EXPECT_EQ(rack->devices().size(), 2u);
    rack->removeDevice(first);
    EXPECT_EQ(rack->devices(), std::vector<std::shared_ptr<ModelDevice>>{second});

    ModelScene scene;
    auto group = std::make_shared<ModelGroup>(1, QStringLiteral("G"));
    scene.addRack(rack);
    scene.addGroup(group);
    // The same holds for a scene: copies alike in name and count remove nothing.
    scene.removeRack(std::make_shared<ModelRack>(QStringLiteral("R"), 4));
    scene.removeGroup(std::make_shared<ModelGroup>(1, QStringLiteral("G")));
    EXPECT_EQ(scene.racks().size(), 1u);
    EXPECT_EQ(scene.groups().size(), 1u);
    scene.removeRack(rack);
    scene.removeGroup(group);
    EXPECT_TRUE(scene.racks().empty());
    EXPECT_TRUE(scene.groups().empty());
}

TEST(SceneModel, ADevicePlacedInARowGoesAheadOfThoseAFileKeptThere)
{
    // A rack shows the first device of each row: the one placed last in a
    // row is the one shown after saving and opening again.
    ModelRack rack(QStringLiteral("R"), 4);
    auto hidden = std::make_shared<ModelDevice>(QStringLiteral("Hidden"), 1);
    auto other = std::make_shared<ModelDevice>(QStringLiteral("Other"), 2);
    auto placed = std::make_shared<ModelDevice>(QStringLiteral("Placed"), 1);
    auto last = std::make_shared<ModelDevice>(QStringLiteral("Last"), 3);
    // Rows here: other 2, hidden 1, placed 1, last 3. Placed joins row 1 ahead of hidden, which
    // was there first, while devices in other rows keep insertion order.
    rack.addDevice(other);
    rack.addDevice(hidden);
    rack.addDevice(placed);
    rack.addDevice(last);
    EXPECT_EQ(rack.devices(), (std::vector<std::shared_ptr<ModelDevice>>{other, placed, hidden, last}));
}

TEST(SceneModel, FindDeviceSearchesRacksInOrderButNotGroupMembers)
{
    ModelScene scene;
    auto empty = std::make_shared<ModelRack>(QStringLiteral("R1"), 4);
    auto rack = std::make_shared<ModelRack>(QStringLiteral("R2"), 4);
    auto device = std::make_shared<ModelDevice>(QStringLiteral("A"), 0);
    rack->addDevice(device);
    scene.addRack(empty);
    scene.addRack(rack);
    auto group = std::make_shared<ModelGroup>(1, QStringLiteral("G"));
    group->addDevice(QStringLiteral("{only-in-group}"));
    scene.addGroup(group);
    // The empty first rack is passed over and the device is found in the second.
    EXPECT_EQ(scene.findDevice(device->id()), device);
    // An id held only as a group member is not found, because groups hold ids, not devices.
    EXPECT_EQ(scene.findDevice(QStringLiteral("{only-in-group}")), nullptr);
    // The lookup is case-sensitive.
    EXPECT_EQ(scene.findDevice(device->id().toUpper()), nullptr);
}

TEST(SceneModel, OnlyCanonicalDottedIPv4IsAnAddress)
{
    // Leading zeros, a sign, surrounding text or spaces, a missing or extra part, a value above
    // 255 and a full-width digit are each refused.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {{"10.0.0.2", true},     {"0.0.0.0", true},     {"255.255.255.255", true},
                 {"", false},            {"10.0.0", false},     {"10.0.0.2.5", false},
                 {"10.0.0.256", false},  {"010.0.0.2", false},  {"10.0.0.+2", false},
                 {" 10.0.0.2", false},   {"10..0.2", false},    {"host.example", false},
                 {"1.2.3.4; x", false},  {"１.2.3.4", false}};
    // The text is read as UTF-8 because one case holds a non-ASCII digit.
    for (const auto& c : cases)
        EXPECT_EQ(isDottedIPv4(QString::fromUtf8(c.text)), c.valid) << c.text;
}
