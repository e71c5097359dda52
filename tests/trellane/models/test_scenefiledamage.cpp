// Scene files are outside input: each damaged or hostile file below is
// either refused as a whole (the caller keeps its open scene) or read, with
// what cannot be used as written logged, and the scene read saves and
// reopens to the same file. That a good file keeps every value it holds
// (identifiers, counts, rows, modes, rectangles, addresses, preset
// indexes) is shown through the program's own open and save, in
// tests/trellane/controllers/test_sceneopensave.cpp.
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/models/xmlcompare.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/models/scenereadlog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace tl;

namespace
{
// One input with what its reading must show. An empty check means the file must be refused. A null
// logged means no particular message is required.
struct DamageCase
{
    const char* name;
    QByteArray xml;
    const char* logged;                            // a text the log must hold
    std::function<void(const ModelScene&)> check;  // empty: the file is refused
};

// Builds depth nested x elements inside one scene. For example, depth 2 gives
// "<scene><x><x></x></x></scene>". The deep-nesting case passes 200000 so that the reader's
// nesting refusal is reached.
QByteArray deeplyNested(int depth)
{
    return "<scene>" + QByteArray("<x>").repeated(depth) + QByteArray("</x>").repeated(depth) + "</scene>";
}

// Builds one rack holding count devices with distinct ids ({d0}, {d1}, and so on), each with the
// unusable address "x". Each device adds one logged problem, yet the file is still read.
QByteArray manyBadAddresses(int count)
{
    QByteArray xml = "<scene><rack id=\"{r}\" units_count=\"99\">";
    for (int i = 0; i < count; ++i)
        xml += "<device id=\"{d" + QByteArray::number(i) + "}\" ipaddr=\"x\" index=\"0\"/>";
    return xml + "</rack></scene>";
}

// The i-th rack of scene, for checks on files known to hold that many racks.
const ModelRack& rack(const ModelScene& scene, size_t i)
{
    return *scene.racks().at(i);
}

// The i-th group of scene, for checks on files known to hold that many groups.
const ModelGroup& group(const ModelScene& scene, size_t i)
{
    return *scene.groups().at(i);
}

// The cases in the order they run. Refused files come first, then files that are read with their
// unusable parts logged.
std::vector<DamageCase> damageCases()
{
    return {
        {"empty bytes", "", "not well-formed", {}},
        {"not XML", "PK\x03\x04 zip bytes", "not well-formed", {}},
        {"truncated", "<scene program_mode=\"1\"><rack id=\"{r}\"", "not well-formed", {}},
        {"two roots", "<scene/><scene/>", "not well-formed", {}},
        {"other root", "<preset><rack/></preset>", "root element", {}},
        {"entity expansion",
         "<!DOCTYPE scene [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<scene><rack name=\"&b;\"/></scene>",
         "document type declaration", {}},
        {"deep nesting", deeplyNested(200000), "nested deeper", {}},
        {"too many elements", "<scene>" + QByteArray("<a/>").repeated(SceneFile::maxNodes) + "</scene>",
         "more than 400000 elements and attributes", {}},
        {"too many attributes", "<scene><rack id=\"{r}\"/>" + QByteArray("<a b=\"\"/>").repeated(SceneFile::maxNodes / 2) + "</scene>",
         "more than 400000 elements and attributes", {}},
        {"oversized", "<scene>" + QByteArray(SceneFile::maxFileSize, ' ') + "</scene>", "more than", {}},
        {"raw control character", "<scene><rack name=\"a\x01\"/></scene>", "not well-formed", {}},
        {"control character by reference", "<scene><rack name=\"a&#1;\"/></scene>", "not well-formed", {}},
        {"undeclared entity", "<scene><rack name=\"&amp;&x;\"/></scene>", "not well-formed", {}},
        // Not XML, though the stream reader lets each through: names with
        // characters no name may hold, in any place a name stands.
        {"attribute name with a brace", "<scene><rack id=\"{r}\" mas{=\"1\"/></scene>", "\"mas{\" is not a name", {}},
        {"attribute name of the root with a dollar", "<scene program_mode=\"0\" m$s=\"1\"/>", "not well-formed", {}},
        {"attribute name starting with a middle dot", "<scene><rack \xC2\xB7id=\"{r}\"/></scene>", "not well-formed",
         {}},
        {"attribute name with a non-character",
         "<scene><group id=\"{g}\"><peq><channel gain\xEF\xBF\xBE=\"1\"/></peq></group></scene>",
         "not well-formed", {}},
        {"prefixed attribute name with a brace",
         "<scene xmlns:p=\"urn:p\"><rack p:id{=\"{r}\"/></scene>", "not well-formed", {}},
        {"namespace prefix with a brace", "<scene xmlns:p{=\"urn:p\"/>", "not well-formed", {}},
        {"namespace declared twice", "<scene xmlns:p=\"urn:p\" xmlns:p=\"urn:q\"/>", "given twice", {}},
        {"processing instruction target with a dollar", "<?p$i?><scene/>", "not well-formed", {}},

        {"names of every kind XML allows",
         "<?pi data?><scene xmlns:p=\"urn:p\" xml:lang=\"en\">"
         "<rack id=\"{r}\" p:note=\"1\" _x=\"\" \xC3\xA9-x.1\xC2\xB7\xCC\x80=\"\" \xF0\x90\x80\x80=\"\""
         " a:b=\"\" xmlns:a=\"urn:a\"/>"
         "<?target-2 x?></scene>",
         nullptr,
         [](const ModelScene& s) {
             // An ASSERT inside the check returns from the lambda only. A failure here ends this
             // case's checks and the loop goes on.
             ASSERT_EQ(s.racks().size(), 1u);
             // The rack is read and keeps its id among the unusual but valid attribute names.
             EXPECT_EQ(rack(s, 0).id(), "{r}");
         }},
        {"group with too few channels",
         "<scene><group id=\"{g}\"><peq><channel channel_id=\"0\"/></peq></group>"
         "<group id=\"{h}\"/></scene>",
         "has no channel 1",
         [](const ModelScene& s) {
             // {g} lists only channel 0, so it keeps one channel, not the two a new group gets,
             // and asking for channel 1 gives null.
             EXPECT_EQ(group(s, 0).channelsCount(), 1);
             EXPECT_EQ(group(s, 0).channel(1), nullptr);
             // {h} has no peq at all and is read with no channels.
             EXPECT_EQ(group(s, 1).channelsCount(), 0);
             EXPECT_EQ(group(s, 1).channel(0), nullptr);
         }},
        {"reals that are not finite or not normal",
         "<scene><group id=\"{g}\"><peq><channel gain=\"nan\" delay=\"inf\">"
         "<band fc=\"-inf\" q=\"1e-40\" boost=\"1e39\" gain=\"-12.5\"/></channel></peq></group></scene>",
         "not a usable number",
         [](const ModelScene& s) {
             // Each value that cannot be used reads as 0: nan, inf, -inf, 1e-40 (below float's
             // normal range) and 1e39 (beyond float's maximum of about 3.4e38).
             const ChannelPEQ* channel = group(s, 0).channel(0);
             // Stops the lambda before the dereference below when the channel is missing.
             ASSERT_NE(channel, nullptr);
             EXPECT_EQ(channel->gain, 0.0f);
             EXPECT_EQ(channel->delay, 0.0f);
             EXPECT_EQ(channel->bands[0].fc, 0.0f);
             EXPECT_EQ(channel->bands[0].q, 0.0f);
             EXPECT_EQ(channel->bands[0].boost, 0.0f);
             // A finite, normal value beside the bad ones is kept as written.
             EXPECT_EQ(channel->bands[0].gain, -12.5f);
         }},
        {"band mask above the signed range",
         "<scene><group id=\"{g}\"><peq><channel><band mask=\"4294967295\"/><band mask=\"2147483648\"/>"
         "<band mask=\"-1\"/><band mask=\"4294967296\"/></channel></peq></group></scene>",
         nullptr,
         [](const ModelScene& s) {
             // The mask is read as unsigned 32 bits. 4294967295 and 2147483648, both above the int
             // maximum, are kept. -1 and 4294967296 (2 to the 32nd) fall outside that range and
             // read as 0.
             const auto& bands = group(s, 0).channel(0)->bands;
             EXPECT_EQ(bands[0].mask, 0xFFFFFFFFu);
             EXPECT_EQ(bands[1].mask, 0x80000000u);
             EXPECT_EQ(bands[2].mask, 0u);
             EXPECT_EQ(bands[3].mask, 0u);
         }},
        {"rectangles and points with parts missing or extra",
         "<scene scene_rect=\"5;6\" scroll_pos=\"7\"><rack rect=\"1;2;3;4;5\"/><group rect=\"\"/></scene>",
         "has 2 parts instead of 4",
         [](const ModelScene& s) {
             EXPECT_EQ(s.sceneRect(), QRectF(5, 6, 2000, 1000)) << "missing parts keep the default's";
             // "7" supplies only x, so y stays 0.
             EXPECT_EQ(s.scrollPos(), QPoint(7, 0));
             // Of the five parts, the first four are taken.
             EXPECT_EQ(rack(s, 0).rect(), QRect(1, 2, 3, 4));
             // An empty rect attribute leaves the group's rect null.
             EXPECT_TRUE(group(s, 0).rect().isNull());
         }},
        {"names with markup are plain text",
         "<scene><rack id=\"{r}\" name=\"&lt;img src=x onerror=alert(1)&gt;\" tag=\"&lt;b&gt;\"/></scene>",
         nullptr,
         [](const ModelScene& s) {
             // Entity references are decoded once and the result is stored as text, never read
             // again as markup.
             EXPECT_EQ(rack(s, 0).name(), "<img src=x onerror=alert(1)>");
             EXPECT_EQ(rack(s, 0).tag(), "<b>");
         }},
        {"a flood of problems is logged in brief", manyBadAddresses(5000), "further problems not listed",
         [](const ModelScene& s) { EXPECT_EQ(rack(s, 0).devices().size(), 5000u); }},
    };
}
} // namespace

// Every case is read from memory. A refused case must return nothing and log the refusal. A read
// case must pass its check and then survive a save and reopen.
TEST(SceneFileDamage, EachFileIsRefusedOrReadAndLogged)
{
    for (const DamageCase& c : damageCases()) {
        // All cases share one test, so the trace names the case behind any failure.
        SCOPED_TRACE(c.name);
        LogCapture log;
        const auto scene = SceneFile::fromXml(c.xml);
        if (c.check) {
            // Unlike in a check lambda, an ASSERT here ends the whole test, and the remaining
            // cases do not run.
            ASSERT_TRUE(scene);
            c.check(*scene);
        } else {
            EXPECT_FALSE(scene);
            EXPECT_TRUE(log.contains(QStringLiteral("Scene file refused")));
        }
        if (c.logged) {
            // On failure, the captured messages are printed to show what was logged instead.
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.messages().join('\n').toStdString();
        }
        // A refused file leaves nothing to save.
        if (!scene)
            continue;
        // The scene read is a fixed point: saved and reopened, it saves to
        // the same document.
        const QByteArray saved = SceneFile::toXml(*scene);
        // The saved bytes must themselves be a readable scene.
        const auto again = SceneFile::fromXml(saved);
        ASSERT_TRUE(again);
        // The comparison is against the first save, not the damaged input, which is not expected
        // to survive as written. It is made on parsed trees, so attribute order and formatting do
        // not count.
        EXPECT_EQ(xmlcompare::difference(saved, SceneFile::toXml(*again)), QString());
    }
}

// 500 devices give 500 problems. The two checks together hold only when listedProblems is 20: 20
// problems listed plus 480 not listed. The extra message counted also carries the prefix.
TEST(SceneFileDamage, FloodedLogListsOnlyTheFirstProblems)
{
    LogCapture log;
    ASSERT_TRUE(SceneFile::fromXml(manyBadAddresses(500)));
    // One problem for each device's address.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Scene file:")).size(), SceneReadLog::listedProblems + 1);
    EXPECT_TRUE(log.contains(QStringLiteral("480 further problems not listed")));
}

TEST(SceneFileDamage, AFileThatIsNotASceneOpensNothing)
{
    // The directory and the file written into it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.tlsc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A truncated scene written to disk, so the refusal passes through reading from a path.
    file.write("<scene><rack");
    file.close();
    LogCapture log;
    EXPECT_FALSE(SceneFile::read(path));
    EXPECT_TRUE(log.contains(QStringLiteral("Scene file not opened:")));
}
