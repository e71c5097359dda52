// A scene file opened and saved at once through the program's own open and
// save (the application context, the scene controller and the scene file
// as the main window uses them) gives the same scene: the reader keeps
// what a file holds, and only the views limit what they show. In a private
// network namespace: the scene binds port 13105.
#include "common/forms/userprompts.h"
#include "tests/common/forms/namedchild.h"
#include "tests/support/devicetestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/models/xmlcompare.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/rackdeviceitem.h"
#include "trellane/widgets/rackdeviceslist.h"
#include "trellane/widgets/scenewidget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>

using tl::CtrScene;

namespace {

// Scene files as the program writes them, every attribute present.
QByteArray sceneFile(const QString& body,
                     const QString& attributes = QStringLiteral(
                         R"(program_mode="0" view_mode="0" sys_view_mode="0" scene_rect="0;0;2000;1000")"))
{
    // Puts the attributes in %1 and the body in %2; the root always ends with scroll_pos="1;1" and
    // an empty geometry element, view state that the comparisons made after loading set aside.
    return QStringLiteral("<scene %1 scroll_pos=\"1;1\">\n <geometry></geometry>\n%2</scene>\n")
        .arg(attributes, body)
        .toUtf8();
}

QString rack(const QString& id, const QString& unitsCount, const QString& devices,
             const QString& more = QStringLiteral(R"(name="Rack" tag="" rect="10;40;250;426")"))
{
    // Each rack is written with muted="1", a leading space and a trailing newline, so racks joined
    // in one body each take their own line at the first level of indentation.
    return QStringLiteral(R"( <rack id="%1" %2 muted="1" units_count="%3">%4</rack>)")
               .arg(id, more, unitsCount, devices) +
           '\n';
}

QString device(const QString& id, int row, const QString& address, const QString& name = QStringLiteral("Amp"))
{
    return QStringLiteral(R"(<device id="%1" name="%2" tag="" type="0" ipaddr="%3" index="%4"/>)")
        .arg(id, name, address)
        .arg(row);
}

QString group(const QString& id, const QString& members, const QString& more = QStringLiteral(
                                                             R"(name="Group" tag="" rect="300;40;200;120")"))
{
    // Every group ends with an empty peq element after its members, so a group with no channels is
    // still written with its channel section.
    return QStringLiteral(R"( <group id="%1" %2 muted="0">%3<peq/></group>)").arg(id, more, members) + '\n';
}

// A member whose device is in a rack carries its preset index; one in no
// rack carries none.
QString member(const QString& id, const QString& presetIndex = QString())
{
    // isNull, not isEmpty, picks the form: the default argument writes no attribute, while an
    // explicit empty string would write preset_index="".
    if (presetIndex.isNull())
        return QStringLiteral(R"(<device id="%1"/>)").arg(id);
    return QStringLiteral(R"(<device id="%1" preset_index="%2"/>)").arg(id, presetIndex);
}

// The view state a saved scene takes from the views and frames, not from
// the file: the setup view's geometry and scroll position, and the frame
// rectangles the racks and groups report once they are laid out.
void setViewStateAside(xmlcompare::Element& element)
{
    // Passed to xmlcompare::difference as the element filter for the comparisons made through the
    // views; all else, ids, names, devices and members included, must still match the source file.
    if (element.name == QLatin1String("scene"))
        element.attributes.remove(QStringLiteral("scroll_pos"));
    else if (element.name == QLatin1String("geometry"))
        element.text.clear();
    else if (element.name == QLatin1String("rack") || element.name == QLatin1String("group"))
        element.attributes.remove(QStringLiteral("rect"));
}

// Also the page: a second after opening, the scene shows the Setup page,
// which becomes the scene's mode.
void setViewStateAndPageAside(xmlcompare::Element& element)
{
    // Runs the view-state filter first, so this one sets aside everything that one does, and
    // program_mode as well.
    setViewStateAside(element);
    if (element.name == QLatin1String("scene"))
        element.attributes.remove(QStringLiteral("program_mode"));
}

// One scene file holding an unusual value, named for SCOPED_TRACE, with checks that run on the
// open scene.
struct KeptCase
{
    const char* name;
    QByteArray xml;
    // What the open scene shows of it, once its devices are placed.
    std::function<void(const CtrScene&)> check;
};

// Dereferences the scene controller's i-th rack; each check uses it only with indexes its file is
// written to hold.
const tl::CtrRack& rackAt(const CtrScene& scene, size_t i)
{
    return *scene.racks().at(i);
}

// Ids of the rack's device controllers, in the order the rack holds them; in these cases a device
// appears here only when its row is shown, which the last case relies on.
QStringList shownDeviceIds(const tl::CtrRack& rack)
{
    QStringList ids;
    for (const auto& device : rack.devices())
        ids << device->model()->id();
    return ids;
}

std::vector<KeptCase> keptCases()
{
    // Each case writes one file with values at or beyond the edges of what the program shows; its
    // check says what the views make of them, while the loop below confirms that the saved scene
    // still holds them as written.
    return {
        {"identifiers, empty and repeated ones too",
         sceneFile(rack("{x}", "4",
                        device("{x}", 0, "10.0.0.2") + device("", 1, "10.0.0.3") + device("{d}", 2, "10.0.0.4") +
                            device("{d}", 3, "10.0.0.5")) +
                   rack("", "4", "") +
                   group("{x}", member("{d}", "-1") + member("{d}", "-1") + member("", "-1") + member("{x}", "-1")) +
                   group("", "")),
         [](const CtrScene& scene) {
             // The rack controller and the model both keep devices and members in file order,
             // empty and repeated ids included, so the group reads back {d}, {d}, "" and {x}
             // exactly.
             EXPECT_EQ(shownDeviceIds(rackAt(scene, 0)), (QStringList{"{x}", "", "{d}", "{d}"}));
             EXPECT_EQ(scene.groups().size(), 2u);
             const tl::ModelScene& model = *scene.sceneModel();
             ASSERT_EQ(model.groups().size(), 2u);
             ASSERT_EQ(model.racks().size(), 2u);
             ASSERT_GE(model.racks()[0]->devices().size(), 3u);
             EXPECT_EQ(model.groups()[0]->deviceIds(), (QStringList{"{d}", "{d}", "", "{x}"}));
             // Lookups take the first match.
             EXPECT_EQ(model.findDevice("{d}"), model.racks()[0]->devices()[2]);
         }},
        {"preset indexes as written, an absent one read as 0",
         sceneFile(rack("{r}", "4", device("{a}", 0, "10.0.0.2") + device("{b}", 1, "10.0.0.3")) +
                   group("{g}", member("{a}", "-5") + member("{b}", "3") + member("{c}"))),
         [](const CtrScene& scene) {
             // Rack devices take their preset from the group record that names them: {a} gets -5
             // and {b} gets 3, while {c}, in no rack and written without preset_index, reads as 0.
             ASSERT_EQ(scene.sceneModel()->racks().size(), 1u);
             ASSERT_EQ(scene.sceneModel()->groups().size(), 1u);
             const auto devices = scene.sceneModel()->racks()[0]->devices();
             ASSERT_EQ(devices.size(), 2u);
             EXPECT_EQ(devices[0]->presetIndex(), -5);
             EXPECT_EQ(devices[1]->presetIndex(), 3);
             EXPECT_EQ(scene.sceneModel()->groups()[0]->presetIndexOf("{c}"), 0);
         }},
        {"units counts, of which a rack shows 1 to 99",
         sceneFile(rack("{a}", "0", "") + rack("{b}", "-3", "") + rack("{c}", "100", device("{d}", 99, "10.0.0.2")) +
                   rack("{e}", "2000000000", "") + rack("{f}", "7", "")),
         [](const CtrScene& scene) {
             // Units counts 0 and -3 show one row, 100 and 2000000000 show 99, and 7 shows 7; rack
             // {c}'s device sits at row 99, past the last shown index of 98, so it gets no row.
             const int shown[] = {1, 1, 99, 99, 7};
             for (size_t i = 0; i < std::size(shown); ++i)
                 EXPECT_EQ(rackAt(scene, i).view()->devicesList()->count(), shown[i]) << i;
             EXPECT_TRUE(rackAt(scene, 2).devices().empty()) << "row 99 is not shown";
         }},
        {"coordinates, of which the views take at most a million",
         sceneFile(rack("{r}", "4", "", R"(name="Rack" tag="" rect="2147483647;-2147483648;2147483647;9")") +
                       group("{g}", "", R"(name="Group" tag="" rect="-2147483648;5;-1;2147483647")"),
                   R"(program_mode="0" view_mode="0" sys_view_mode="0" scene_rect="-5;7;2147483647;-3")"),
         [](const CtrScene& scene) {
             // The views clamp each coordinate to plus or minus viewLimit: the scene rect keeps
             // -5, 7 and its height of -3, but its width of 2147483647 becomes the limit, and the
             // rack's x of 2147483647 and y of -2147483648 place it at (limit, -limit).
             const int limit = tl::StoredRect::viewLimit;
             EXPECT_EQ(scene.graphicsScene()->sceneRect(), QRectF(-5, 7, limit, -3));
             EXPECT_EQ(rackAt(scene, 0).view()->graphicsProxyWidget()->pos(), QPointF(limit, -limit));
         }},
        {"view modes, shown as the default where there is no button",
         sceneFile(rack("{r}", "2", device("{a}", 0, "10.0.0.2")),
                   R"(program_mode="7" view_mode="-1" sys_view_mode="1" scene_rect="0;0;2000;1000")"),
         [](const CtrScene& scene) {
             // program_mode 7 and view_mode -1 leave the first page and the action carrying 0
             // current; sys_view_mode 1 likewise leaves the action carrying 0 checked, and the row
             // shows the preset combo box and hides the system mute panel.
             EXPECT_EQ(scene.sceneWidget()->currentIndex(), 0);
             EXPECT_EQ(scene.sceneWidget()->viewModeGroup()->checkedAction()->data().toInt(), 0);
             EXPECT_EQ(scene.sceneWidget()->sysViewModeGroup()->checkedAction()->data().toInt(), 0);
             const RackDeviceItem* row = rackAt(scene, 0).devices().at(0)->view();
             ASSERT_TRUE(row);
             EXPECT_FALSE(namedChild<QComboBox>(row, "comboPreset")->isHidden());
             EXPECT_TRUE(namedChild<QWidget>(row, "panelSysMute")->isHidden());
         }},
        {"addresses that are not dotted IPv4, which get no communicator",
         sceneFile(rack("{r}", "8",
                        device("{a}", 0, "amp.example") + device("{b}", 1, "10.0.0.256") + device("{c}", 2, "") +
                            device("{d}", 3, " 10.0.0.3") + device("{e}", 4, "10.0.0.2"))),
         [](const CtrScene& scene) {
             const auto devices = rackAt(scene, 0).devices();
             ASSERT_EQ(devices.size(), 5u);
             for (size_t i = 0; i < 4; ++i)
                 EXPECT_FALSE(devices[i]->communicator()) << i;
             EXPECT_TRUE(devices[4]->communicator());
         }},
        {"character references above U+FFFF",
         sceneFile(rack("{r}", "2", device("{a}", 0, "10.0.0.2", "Amp &#128266;"),
                        R"(name="Stage &#x1F600;" tag="&#x1F3B8;" rect="10;40;250;426")") +
                   group("{g}", member("{a}", "-1"), R"(name="&#x1F3B5; Mains" tag="" rect="300;40;200;120")")),
         [](const CtrScene& scene) {
             // The expected texts are built from the UTF-8 bytes of the characters the file writes
             // as references; the rack's name label and the row's type label must show the whole
             // model text, surrogate pairs included.
             const tl::ModelRack& model = *rackAt(scene, 0).model();
             EXPECT_EQ(model.name(), QString::fromUtf8("Stage \xF0\x9F\x98\x80"));
             EXPECT_EQ(model.tag(), QString::fromUtf8("\xF0\x9F\x8E\xB8"));
             EXPECT_EQ(scene.sceneModel()->groups()[0]->name(), QString::fromUtf8("\xF0\x9F\x8E\xB5 Mains"));
             EXPECT_EQ(namedChild<QLabel>(rackAt(scene, 0).view(), "labelRackName")->text(), model.name());
             const RackDeviceItem* row = rackAt(scene, 0).devices().at(0)->view();
             ASSERT_TRUE(row);
             EXPECT_EQ(namedChild<QLabel>(row, "lblDevType")->text(), QString::fromUtf8("Amp \xF0\x9F\x94\x8A"));
         }},
        {"a second device on one unit, kept and not shown",
         sceneFile(rack("{r}", "2", device("{a}", 1, "10.0.0.2") + device("{b}", 1, "10.0.0.3")) +
                   group("{g}", member("{b}", "-1"))),
         [](const CtrScene& scene) { EXPECT_EQ(shownDeviceIds(rackAt(scene, 0)), QStringList{"{a}"}); }},
    };
}

class SceneOpenSaveTest : public ::testing::Test
{
protected:
    // Every prompt answers No, so a question raised while devices are placed never waits for a
    // user.
    void SetUp() override
    {
        // The question after opening, should a row take longer than its
        // second.
        UserPrompts::setAsker([](QWidget*, const QString&) { return int(QMessageBox::No); });
    }

    void TearDown() override
    {
        // The application context is shut down while the test asker is still set, and only then is
        // the asker cleared.
        AppContext::shutdown();
        UserPrompts::setAsker(nullptr);
    }
};

}  // namespace

TEST_F(SceneOpenSaveTest, OpeningAndSavingAtOnceGivesTheSameScene)
{
    // All cases run in one test, each loading its scene into the shared application context in
    // turn.
    for (const KeptCase& c : keptCases()) {
        SCOPED_TRACE(c.name);
        // The file layer alone keeps everything, the frames' rectangles too.
        const auto model = tl::SceneFile::fromXml(c.xml);
        ASSERT_TRUE(model);
        // No filter here: with no views, nothing has been laid out, so even the rectangles, scroll
        // position and geometry must come back as written.
        EXPECT_EQ(xmlcompare::difference(c.xml, tl::SceneFile::toXml(*model)), QString());

        // A new capture for each case, so the check at the end concerns this case's load.
        LogCapture log;
        ASSERT_TRUE(AppContext::loadScene(c.xml));
        // Taken straight after loading, before the devices are placed; only view state is set
        // aside, so the page must still match.
        EXPECT_EQ(xmlcompare::difference(c.xml, AppContext::sceneXml(), setViewStateAside), QString());
        const auto scene = AppContext::scene();
        // Devices are placed after loading, not during it; the checks need every row, so the test
        // waits, and the case fails if placement never ends.
        ASSERT_TRUE(waitUntil([&] { return !scene->placingDevices(); }));
        c.check(*scene);
        // Showing it changed nothing either.
        EXPECT_EQ(xmlcompare::difference(c.xml, AppContext::sceneXml(), setViewStateAndPageAside), QString());
        // No case may be refused by the scene reader, odd values and all.
        EXPECT_FALSE(log.contains(QStringLiteral("Scene file refused")));
    }
}
