/*
 * Tests SceneFile, the reader and writer between ModelScene and XML. A scene using every field is
 * written to a temporary file, read back and compared field by field, and its XML must stay the
 * same over further round trips. Other tests pin down the layout and number formats, the empty
 * scene, the escaping of names, group numbering, the skipping of unknown elements, which group
 * record sets a device's preset, and a failed save that leaves the old file. The last test marks
 * the split between userContent, which follows the user's edits, and toXml, which also carries
 * view state.
 */
#include "tests/support/filesizelimit.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/models/xmlcompare.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace tl;

namespace
{
QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file yields a marker instead of empty bytes, so a vanished file never compares
    // equal to one that was empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QDomElement rootOf(const QByteArray& xml)
{
    QDomDocument document;
    // EXPECT rather than ASSERT, since the helper returns a value; a parse failure marks the test,
    // and the null root then fails the checks that follow.
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

// A scene using every field: two racks in two workspaces, devices with and
// without a reported preset, groups whose members are in racks or nowhere,
// edited channels (a mask above the signed range, values in exponent form).
std::shared_ptr<ModelScene> makeFullScene()
{
    auto scene = std::make_shared<ModelScene>();
    scene->setScrollPos(QPoint(15, 240));
    scene->setProgramMode(ProgramMode::System);
    scene->setViewMode(SetupViewModes::Routing);
    scene->setSysViewMode(SysViewModes::Polarity);
    // The explicit length of 14 keeps the bytes after the embedded NUL, which the char-pointer
    // constructor alone would cut off.
    scene->setGeometry(QByteArray("\x01\xd9\xd0\xcb\x00\x03geometry", 14));

    // Quotes, angle brackets, an ampersand and, further down, a newline check that names survive
    // escaping; stage is set unmuted because a new rack starts muted, as the layout test's "1" for
    // the second rack shows.
    auto stage = std::make_shared<ModelRack>(QStringLiteral("Stage <left> & \"main\""), 6);
    stage->setTag(QStringLiteral("FOH"));
    stage->setRect(QRect(10, 40, 250, 426));
    stage->setMuted(false);
    auto amp1 = std::make_shared<ModelDevice>(QStringLiteral("M31T: Amp 1"), 0);
    amp1->setIpAddr(QStringLiteral("10.0.0.2"));
    amp1->setPresetIndex(3);
    // amp2 sits at index 5, the last of six units, and never gets a preset, which the group writes
    // as -1.
    auto amp2 = std::make_shared<ModelDevice>(QStringLiteral("M33P"), 5);
    amp2->setIpAddr(QStringLiteral("10.0.0.3"));
    amp2->setType(1);
    stage->addDevice(amp1);
    stage->addDevice(amp2);
    // monitors keeps its default rectangle, which is written as 0;0;0;0.
    auto monitors = std::make_shared<ModelRack>(QStringLiteral("Monitors\nline two"), 2);
    auto amp3 = std::make_shared<ModelDevice>(QStringLiteral("M33V"), 1);
    amp3->setIpAddr(QStringLiteral("10.0.0.4"));
    amp3->setPresetIndex(0);
    monitors->addDevice(amp3);
    scene->addRack(stage);
    scene->addRack(monitors);

    // The groups are numbered 1 and 2 as they are added, which matches the numbers a read assigns
    // in file order.
    auto mains = std::make_shared<ModelGroup>(1, QStringLiteral("Mains"));
    mains->setTag(QStringLiteral("FOH"));
    mains->setRect(QRect(300, 40, 200, 120));
    mains->setMuted(true);
    mains->addDevice(amp1->id());
    mains->addDevice(amp2->id());
    // An id that no device carries, so this member is in no rack and is written without
    // preset_index.
    mains->addDevice(QStringLiteral("{00000000-0000-0000-0000-00000000dead}"));
    ChannelPEQ* left = mains->channel(0);
    left->gain = -3.5f;
    left->delay = 12.25f;
    // The mask 0x80000001 lies above the signed 32-bit range and must be written as the unsigned
    // 2147483649; band 9's 1250000 comes out in exponent form, and channel 1 is cut to four bands
    // to vary the band count.
    left->bands[0] = {3, 80.5f, 0.707f, -6.0f, 1.5f, 0x80000001u, 0, 2};
    left->bands[9].fc = 1250000.0f;
    mains->channel(1)->bands.resize(4);
    auto fills = std::make_shared<ModelGroup>(2, QString());
    // fills gets three channels, the count the layout test finds in its peq element.
    fills->resetChannels(3, 0);
    fills->addDevice(amp3->id());
    scene->addGroup(mains);
    scene->addGroup(fills);
    return scene;
}

void expectSameBands(const ChannelPEQ& a, const ChannelPEQ& b)
{
    // Floats compare exactly: the written text must read back to the same value, not to a near
    // one.
    EXPECT_EQ(a.channelId, b.channelId);
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.delay, b.delay);
    ASSERT_EQ(a.bands.size(), b.bands.size());
    for (size_t i = 0; i < a.bands.size(); ++i) {
        const BandPEQ& x = a.bands[i];
        const BandPEQ& y = b.bands[i];
        EXPECT_EQ(x.filter, y.filter);
        EXPECT_EQ(x.fc, y.fc);
        EXPECT_EQ(x.q, y.q);
        EXPECT_EQ(x.boost, y.boost);
        EXPECT_EQ(x.gain, y.gain);
        EXPECT_EQ(x.mask, y.mask);
        EXPECT_EQ(x.index, y.index);
        EXPECT_EQ(x.flags, y.flags);
    }
}
} // namespace

TEST(SceneFile, SavedSceneReopensWithEveryIdAndValueAndSavesBackTheSame)
{
    LogCapture log;
    auto scene = makeFullScene();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.tlsc"));
    ASSERT_TRUE(SceneFile::write(*scene, path));
    auto reopened = SceneFile::read(path);
    ASSERT_TRUE(reopened);
    // No message containing "Scene file" may appear, whether a refusal or a failure to open or
    // write.
    EXPECT_FALSE(log.contains(QStringLiteral("Scene file"))) << log.messages().join('\n').toStdString();

    EXPECT_EQ(reopened->scrollPos(), QPoint(15, 240));
    EXPECT_EQ(reopened->programMode(), ProgramMode::System);
    EXPECT_EQ(reopened->viewMode(), SetupViewModes::Routing);
    EXPECT_EQ(reopened->sysViewMode(), SysViewModes::Polarity);
    EXPECT_EQ(reopened->geometry(), scene->geometry());
    EXPECT_EQ(reopened->sceneRect(), scene->sceneRect());

    const auto racks = scene->racks();
    const auto racksBack = reopened->racks();
    ASSERT_EQ(racksBack.size(), racks.size());
    for (size_t r = 0; r < racks.size(); ++r) {
        EXPECT_EQ(racksBack[r]->id(), racks[r]->id());
        EXPECT_EQ(racksBack[r]->name(), racks[r]->name());
        EXPECT_EQ(racksBack[r]->tag(), racks[r]->tag());
        EXPECT_EQ(racksBack[r]->rect(), racks[r]->rect());
        EXPECT_EQ(racksBack[r]->isMuted(), racks[r]->isMuted());
        EXPECT_EQ(racksBack[r]->unitsCount(), racks[r]->unitsCount());
        const auto devices = racks[r]->devices();
        const auto devicesBack = racksBack[r]->devices();
        ASSERT_EQ(devicesBack.size(), devices.size());
        for (size_t d = 0; d < devices.size(); ++d) {
            EXPECT_EQ(devicesBack[d]->id(), devices[d]->id());
            EXPECT_EQ(devicesBack[d]->name(), devices[d]->name());
            EXPECT_EQ(devicesBack[d]->type(), devices[d]->type());
            EXPECT_EQ(devicesBack[d]->ipAddr(), devices[d]->ipAddr());
            EXPECT_EQ(devicesBack[d]->indexInRack(), devices[d]->indexInRack());
            // Member devices start from their group's record, so an offline
            // scene keeps its stored preset indexes.
            EXPECT_EQ(devicesBack[d]->presetIndex(), devices[d]->presetIndex());
        }
    }

    const auto groups = scene->groups();
    const auto groupsBack = reopened->groups();
    ASSERT_EQ(groupsBack.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groupsBack[g]->id(), groups[g]->id());
        EXPECT_EQ(groupsBack[g]->name(), groups[g]->name());
        EXPECT_EQ(groupsBack[g]->tag(), groups[g]->tag());
        EXPECT_EQ(groupsBack[g]->rect(), groups[g]->rect());
        EXPECT_EQ(groupsBack[g]->isMuted(), groups[g]->isMuted());
        // Numbers are assigned again on read from each group's position, 1 and 2 here, the same
        // ones makeFullScene used.
        EXPECT_EQ(groupsBack[g]->number(), int(g) + 1);
        EXPECT_EQ(groupsBack[g]->deviceIds(), groups[g]->deviceIds());
        ASSERT_EQ(groupsBack[g]->channelsCount(), groups[g]->channelsCount());
        for (int c = 0; c < groups[g]->channelsCount(); ++c)
            expectSameBands(*groupsBack[g]->channel(c), *groups[g]->channel(c));
    }
    const auto& mains = *groupsBack[0];
    // amp1's reported 3 is stored in its member record; amp2, in a rack but never reported, reads
    // -1.
    EXPECT_EQ(mains.presetIndexOf(racks[0]->devices()[0]->id()), 3);
    EXPECT_EQ(mains.presetIndexOf(racks[0]->devices()[1]->id()), -1);
    // In no rack: written without "preset_index", which reads as 0.
    EXPECT_EQ(mains.presetIndexOf(QStringLiteral("{00000000-0000-0000-0000-00000000dead}")), 0);
    // amp3 was given preset 0, which its record in fills keeps.
    EXPECT_EQ(groupsBack[1]->presetIndexOf(racks[1]->devices()[0]->id()), 0);

    const QByteArray first = contents(path);
    const QByteArray second = SceneFile::toXml(*reopened);
    // The file on disk and a new write of what was read agree, and one more read and write changes
    // nothing.
    EXPECT_EQ(xmlcompare::difference(first, second), QString());
    EXPECT_EQ(xmlcompare::difference(second, SceneFile::toXml(*SceneFile::fromXml(second))), QString());
}

TEST(SceneFile, WritesTheDocumentLayoutAndNumberFormats)
{
    auto scene = makeFullScene();
    const QByteArray xml = SceneFile::toXml(*scene);
    // The root element opens the file directly, and each level of nesting adds one space, so rack
    // devices sit at two.
    EXPECT_TRUE(xml.startsWith("<scene ")) << "no declaration";
    EXPECT_TRUE(xml.contains("\n <geometry>")) << "one space per level";
    EXPECT_TRUE(xml.contains("\n  <device ")) << "one space per level";

    const QDomElement root = rootOf(xml);
    // The modes are written as numbers: System as 1, Routing as 4 and Polarity as 6; the scene
    // rect was never set and shows its default of 0;0;2000;1000, and the geometry is written as
    // base64 text.
    EXPECT_EQ(root.attribute("program_mode"), "1");
    EXPECT_EQ(root.attribute("view_mode"), "4");
    EXPECT_EQ(root.attribute("sys_view_mode"), "6");
    EXPECT_EQ(root.attribute("scene_rect"), "0;0;2000;1000");
    EXPECT_EQ(root.attribute("scroll_pos"), "15;240");
    EXPECT_EQ(root.firstChildElement("geometry").text(), QString::fromLatin1(scene->geometry().toBase64()));

    const QDomElement rack = root.firstChildElement("rack");
    EXPECT_EQ(rack.attribute("rect"), "10;40;250;426");
    EXPECT_EQ(rack.attribute("muted"), "0");
    EXPECT_EQ(rack.attribute("units_count"), "6");
    EXPECT_EQ(rack.firstChildElement("device").attribute("ipaddr"), "10.0.0.2");
    EXPECT_TRUE(rack.nextSiblingElement("rack").hasAttribute("tag")) << "tag written when empty";
    EXPECT_EQ(rack.nextSiblingElement("rack").attribute("rect"), "0;0;0;0");
    EXPECT_EQ(rack.nextSiblingElement("rack").attribute("muted"), "1");

    const QDomElement group = root.firstChildElement("group");
    QDomElement member = group.firstChildElement("device");
    // The three members of mains, in order: amp1 with its reported 3, amp2 with -1, and the
    // unknown id with no attribute.
    EXPECT_EQ(member.attribute("preset_index"), "3");
    member = member.nextSiblingElement("device");
    EXPECT_EQ(member.attribute("preset_index"), "-1") << "in a rack, never reported";
    member = member.nextSiblingElement("device");
    EXPECT_FALSE(member.hasAttribute("preset_index")) << "in no rack";

    const QDomElement channel = group.firstChildElement("peq").firstChildElement("channel");
    EXPECT_EQ(channel.attribute("gain"), "-3.5");
    EXPECT_EQ(channel.attribute("delay"), "12.25");
    const QDomElement band = channel.firstChildElement("band");
    EXPECT_EQ(band.attribute("filter"), "3");
    EXPECT_EQ(band.attribute("fc"), "80.5");
    EXPECT_EQ(band.attribute("q"), "0.707");
    // Unsigned as written, not the -2147483647 that a signed reading of the same bits would give.
    EXPECT_EQ(band.attribute("mask"), "2147483649");
    EXPECT_EQ(band.attribute("flags"), "2");
    const QDomElement second = band.nextSiblingElement("band");
    // Band 1 was never edited, so it shows the values a band starts with: fc 2000, q 1, boost 0,
    // flags 1 and mask 0.
    EXPECT_EQ(second.attribute("fc"), "2000");
    EXPECT_EQ(second.attribute("q"), "1");
    EXPECT_EQ(second.attribute("boost"), "0");
    EXPECT_EQ(second.attribute("flags"), "1");
    EXPECT_EQ(second.attribute("mask"), "0");
    // The last band is band 9, set to 1250000 and written in exponent form as 1.25e+06.
    EXPECT_EQ(channel.lastChildElement("band").attribute("fc"), "1.25e+06");

    const QDomElement fills = group.nextSiblingElement("group");
    EXPECT_EQ(fills.attribute("rect"), "0;0;0;0");
    EXPECT_EQ(fills.attribute("muted"), "0");
    EXPECT_EQ(fills.firstChildElement("peq").elementsByTagName("channel").size(), 3);
}

TEST(SceneFile, EmptySceneIsItsAttributesAndGeometryOnly)
{
    ModelScene scene;
    const QDomElement root = rootOf(SceneFile::toXml(scene));
    EXPECT_EQ(root.tagName(), "scene");
    EXPECT_EQ(root.attribute("program_mode"), "0");
    EXPECT_EQ(root.attribute("view_mode"), "0");
    EXPECT_EQ(root.attribute("sys_view_mode"), "0");
    EXPECT_EQ(root.attribute("scene_rect"), "0;0;2000;1000");
    EXPECT_EQ(root.attribute("scroll_pos"), "1;1");
    // Five attributes and the geometry element only: no rack or group elements, not even empty
    // containers.
    EXPECT_EQ(root.attributes().count(), 5);
    EXPECT_EQ(root.childNodes().count(), 1);
    EXPECT_EQ(root.firstChildElement().tagName(), "geometry");
}

TEST(SceneFile, NamesAreTextWhateverTheyHold)
{
    // Markup, entities, both kinds of quote, tab, CR and LF, an accented letter and a character
    // above U+FFFF; XML folds a tab, CR or LF in an attribute into a space unless it is written as
    // a reference, so their return shows that the writer escapes them.
    const QString markup = QStringLiteral("<b>Amp</b> &amp; \"x\"\t'y'\r\nz \u00e9\U0001F50A");
    ModelScene scene;
    auto rack = std::make_shared<ModelRack>(markup, 4);
    rack->setTag(markup);
    // A control character or a lone surrogate cannot stand in XML; it is
    // written as U+FFFD so that the file still opens.
    auto device = std::make_shared<ModelDevice>(QStringLiteral("a") + QChar(1) + QChar(0xD800) + QChar(0) + "b", 0);
    rack->addDevice(device);
    scene.addRack(rack);
    auto back = SceneFile::fromXml(SceneFile::toXml(scene));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->racks()[0]->name(), markup);
    EXPECT_EQ(back->racks()[0]->tag(), markup);
    // One U+FFFD for each of QChar(1), the lone 0xD800 and QChar(0), three in all between a and b.
    EXPECT_EQ(back->racks()[0]->devices()[0]->name(), QStringLiteral("a\uFFFD\uFFFD\uFFFDb"));
}

TEST(SceneFile, GroupsReadFromAFileAreNumberedFromOneInFileOrder)
{
    auto scene = SceneFile::fromXml(
        "<scene><group id=\"7\"/><group/><group id=\"{c}\"/><group id=\"1\"/></scene>");
    ASSERT_TRUE(scene);
    std::vector<int> numbers;
    for (const auto& group : scene->groups())
        numbers.push_back(group->number());
    // Numbers follow element order alone, whatever the ids say: "7", none, "{c}" and "1" become 1
    // to 4.
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SceneFile, OtherElementsAreSkippedAndLaterOnesStillRead)
{
    auto scene = SceneFile::fromXml(R"(<scene>
  <!-- a comment --><note/>
  <rack id="{r}" units_count="2"><extra/><device id="{d}" index="1" ipaddr="10.0.0.9"/></rack>
  <group id="{g}"><extra/><device id="{d}" preset_index="5"/>
    <peq><extra/><channel channel_id="0"><extra/><band index="0" fc="100"/></channel></peq>
    <peq><channel channel_id="1"/></peq>
  </group>
</scene>)");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->racks().size(), 1u);
    EXPECT_EQ(scene->racks()[0]->tag(), QString()) << "no tag: workspace Default";
    ASSERT_EQ(scene->racks()[0]->devices().size(), 1u);
    EXPECT_EQ(scene->findDevice("{d}")->presetIndex(), 5);
    ASSERT_EQ(scene->groups().size(), 1u);
    const auto& group = *scene->groups()[0];
    EXPECT_EQ(group.deviceIds(), QStringList{"{d}"});
    // Two peq elements with one channel each give two channels, and the extra elements at every
    // level are skipped without stopping the reader.
    ASSERT_EQ(group.channelsCount(), 2) << "every peq element adds its channels";
    ASSERT_EQ(group.channel(0)->bands.size(), 1u);
    EXPECT_EQ(group.channel(0)->bands[0].fc, 100.0f);
    EXPECT_TRUE(group.channel(1)->bands.empty());
    EXPECT_EQ(scene->racks()[0]->rect(), QRect()) << "absent rect reads as null";
}

TEST(SceneFile, ARackDeviceStartsFromTheFirstGroupRecordNamingIt)
{
    // Records that disagree, as an edited file may hold them: in file
    // order {d} is named with 5, 6 and 7, {e} with 2 and 3.
    auto scene = SceneFile::fromXml(R"(<scene>
  <rack id="{r}" units_count="2"><device id="{d}" index="0" ipaddr="10.0.0.9"/><device id="{e}" index="1" ipaddr="10.0.0.8"/></rack>
  <group id="{g}"><device id="{e}" preset_index="2"/><device id="{d}" preset_index="5"/><device id="{d}" preset_index="6"/></group>
  <group id="{h}"><device id="{d}" preset_index="7"/><device id="{e}" preset_index="3"/></group>
</scene>)");
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->findDevice("{d}") && scene->findDevice("{e}"));
    // {d} takes 5, its first record, found in group {g}, over the repeated 6 and {h}'s 7; {e}
    // takes 2 from {g} over the 3 in {h}.
    EXPECT_EQ(scene->findDevice("{d}")->presetIndex(), 5);
    EXPECT_EQ(scene->findDevice("{e}")->presetIndex(), 2);
}

TEST(SceneFile, FailedSaveReportsFailureAndKeepsTheOldFile)
{
    LogCapture log;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.tlsc"));
    // An empty scene is saved first, so there is an old file whose bytes the failed save must
    // leave alone.
    ASSERT_TRUE(SceneFile::write(ModelScene(), path));
    const QByteArray before = contents(path);

    // The disk fills up mid-write (a file size limit stands in for it).
    bool written = true;
    {
        // The limit lives only in this block, so reading the file back afterwards is not limited;
        // 1024 bytes is less than the full scene needs.
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        written = SceneFile::write(*makeFullScene(), path);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to write scene file")));
    // The old bytes survive intact and the directory holds only the original file, so a failed
    // write leaves neither a partial scene nor a stray file.
    EXPECT_EQ(contents(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.tlsc"}) << "no temporary left";

    // Reading a missing file gives no scene and logs the failure to open it.
    EXPECT_FALSE(SceneFile::read(dir.filePath(QStringLiteral("missing.tlsc"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to open scene file")));
}

// What the user made of a scene shows in its content; how the scene is
// shown, the frames' sizes that follow their rows and the preset indexes
// the devices report do not.
TEST(SceneFile, ContentFollowsTheUsersWorkAndNotHowTheSceneIsShown)
{
    const auto rack = [](ModelScene& s, size_t i) { return s.racks().at(i); };
    const auto group = [](ModelScene& s, size_t i) { return s.groups().at(i); };
    // counts says whether userContent must change. Moving a frame counts, x from 10 to 11 for the
    // stage rack or y from 40 to 41 for mains, while changing only the rack's height, from 426 to
    // 300, or the size of mains, from 200x120 to 260x150, does not.
    const struct
    {
        const char* edit;
        bool counts;
        std::function<void(ModelScene&)> apply;
    } cases[] = {
        {"a rack added", true,
         [](ModelScene& s) { s.addRack(std::make_shared<ModelRack>(QStringLiteral("Rack 3"), 4)); }},
        {"a rack removed", true, [&](ModelScene& s) { s.removeRack(rack(s, 1)); }},
        {"a rack renamed", true, [&](ModelScene& s) { rack(s, 0)->setName(QStringLiteral("Stage")); }},
        {"a rack moved", true, [&](ModelScene& s) { rack(s, 0)->setRect(QRect(11, 40, 250, 426)); }},
        {"a rack muted", true, [&](ModelScene& s) { rack(s, 0)->setMuted(true); }},
        {"a rack in another workspace", true, [&](ModelScene& s) { rack(s, 0)->setTag(QStringLiteral("Stage")); }},
        {"a device taken out", true, [&](ModelScene& s) { rack(s, 0)->removeDevice(rack(s, 0)->devices().at(0)); }},
        {"a device given another address", true,
         [&](ModelScene& s) { rack(s, 0)->devices().at(1)->setIpAddr(QStringLiteral("10.0.0.9")); }},
        {"a group moved", true, [&](ModelScene& s) { group(s, 0)->setRect(QRect(300, 41, 200, 120)); }},
        {"a group member added", true,
         [&](ModelScene& s) { group(s, 1)->addDevice(rack(s, 0)->devices().at(0)->id()); }},
        {"a group's gain", true, [&](ModelScene& s) { group(s, 0)->channel(1)->gain = 1.0f; }},
        {"a group's band", true, [&](ModelScene& s) { group(s, 0)->channel(0)->bands[3].fc = 440.0f; }},

        {"the page shown", false, [](ModelScene& s) { s.setProgramMode(ProgramMode::Setup); }},
        {"the row columns shown", false,
         [](ModelScene& s) {
             // Both row-column modes change together, and neither counts as the user's content.
             s.setViewMode(SetupViewModes::IpAddr);
             s.setSysViewMode(SysViewModes::Gain);
         }},
        {"the view scrolled", false, [](ModelScene& s) { s.setScrollPos(QPoint(0, 0)); }},
        {"the view laid out anew", false, [](ModelScene& s) { s.setGeometry(QByteArray("other geometry")); }},
        {"a rack's height following its rows", false,
         [&](ModelScene& s) { rack(s, 0)->setRect(QRect(10, 40, 250, 300)); }},
        {"a group's size following its frame", false,
         [&](ModelScene& s) { group(s, 0)->setRect(QRect(300, 40, 260, 150)); }},
        {"a member reporting another preset", false,
         [&](ModelScene& s) {
             // amp1's 3 becomes 7 and amp3's 0 becomes -1; toXml shows this through the member
             // records, but userContent ignores reported presets.
             rack(s, 0)->devices().at(0)->setPresetIndex(7);
             rack(s, 1)->devices().at(0)->setPresetIndex(-1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // A new full scene for each case keeps edits from piling up, and both forms are taken
        // before the edit.
        const auto scene = makeFullScene();
        const QByteArray before = SceneFile::userContent(*scene);
        const QByteArray savedBefore = SceneFile::toXml(*scene);
        c.apply(*scene);
        // Every edit here is one the saved file shows.
        EXPECT_NE(SceneFile::toXml(*scene), savedBefore);
        // The content stays equal exactly when the edit does not count: view state and reported
        // presets leave userContent as it was.
        EXPECT_EQ(SceneFile::userContent(*scene) != before, c.counts);
    }
}
