// The main window with the application context and its scenes, in a
// private network namespace: a scene binds port 13105, the scanner
// broadcasts, and simulated devices answer at 10.0.0.x.

#include "common/forms/userprompts.h"
#include "common/models/appsettings.h"
#include "tests/support/testprinters.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/ctrdevice.h"
#include "trellane/controllers/ctrrack.h"
#include "trellane/controllers/ctrscene.h"
#include "trellane/mainwindow.h"
#include "trellane/widgets/formlongoperation.h"
#include "trellane/models/channelpeq.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"
#include "trellane/trellane.h"
#include "trellane/widgets/deviceslist.h"
#include "trellane/widgets/framerack.h"
#include "trellane/widgets/scenecontrolwidget.h"
#include "trellane/widgets/scenewidget.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logcapture.h"
#include "tests/support/programlook.h"
#include "tests/support/snapshot.h"
#include "tests/support/tempsettings.h"
#include "tests/trellane/controllers/devicepresets.h"
#include "tests/trellane/models/xmlcompare.h"
#include "tests/trellane/parts/tlnettestsupport.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDomDocument>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The window stores its geometry and working folder: in a folder of this
// binary's own, so no run starts from another's.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A scene with every kind of object: racks in three workspaces with
// devices, groups with members, channel records and preset indexes.
QByteArray richScene(tl::ProgramMode mode = tl::ProgramMode::Setup, bool groupsWithMembers = true)
{
    tl::ModelScene scene;
    scene.setProgramMode(mode);
    scene.setSysViewMode(tl::SysViewModes::Gain);
    scene.setViewMode(tl::SetupViewModes::IpAddr);
    QStringList ids;
    const QStringList tags = {QStringLiteral("A"), QString(), QStringLiteral("A")};
    for (int r = 0; r < 3; ++r) {
        auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack %1").arg(r + 1), 4 + r);
        rack->setTag(tags[r]);
        for (int d = 0; d < 2; ++d) {
            auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("M33P: Amp <%1>").arg(r * 2 + d), d + 1);
            device->setIpAddr(QStringLiteral("10.0.0.%1").arg(2 + r * 2 + d));
            device->setType(1);
            device->setPresetIndex(d);
            ids << device->id();
            rack->addDevice(device);
        }
        scene.addRack(rack);
    }
    for (int g = 0; g < 2; ++g) {
        auto group = std::make_shared<tl::ModelGroup>(g + 1, QStringLiteral("Group %1").arg(g + 1));
        group->setTag(QStringLiteral("B"));
        // Placed: a group without a place gets one when its frame is built.
        group->setRect(QRect(600 + g * 200, 40, 160, 70));
        group->resetChannels(2, 10);
        group->channel(0)->gain = -3.5f + g;
        group->channel(1)->delay = 1.25f;
        if (groupsWithMembers) {
            group->addDevice(ids[g]);
            group->addDevice(ids[g + 2]);
        }
        scene.addGroup(group);
    }
    return tl::SceneFile::toXml(scene);
}

// The document without its "geometry" element (the setup view's geometry
// as the window laid it out when the scene was saved) and without the
// racks' rectangles (a rack without one is placed, and every rack's height
// follows its rows).
QByteArray withoutGeometry(const QByteArray& xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    QDomElement root = document.documentElement();
    root.removeChild(root.firstChildElement(QStringLiteral("geometry")));
    for (QDomElement rack = root.firstChildElement(QStringLiteral("rack")); !rack.isNull();
         rack = rack.nextSiblingElement(QStringLiteral("rack")))
        rack.removeAttribute(QStringLiteral("rect"));
    return document.toByteArray(1);
}

// The attribute's values on every element of that name, in document order.
QStringList attributeValues(const QByteArray& xml, const char* element, const char* attribute)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    QStringList values;
    const QDomNodeList elements = document.elementsByTagName(QString::fromLatin1(element));
    for (int i = 0; i < elements.size(); ++i)
        values << elements.at(i).toElement().attribute(QString::fromLatin1(attribute));
    return values;
}

// A scene of one rack holding Amp 1 (10.0.0.2), the one member of group
// "Stage".
QByteArray oneMemberScene()
{
    tl::ModelScene scene;
    auto rack = std::make_shared<tl::ModelRack>(QStringLiteral("Rack 1"), 4);
    auto device = std::make_shared<tl::ModelDevice>(QStringLiteral("Amp 1"), 0);
    device->setIpAddr(QStringLiteral("10.0.0.2"));
    device->setType(1);
    rack->addDevice(device);
    auto group = std::make_shared<tl::ModelGroup>(1, QStringLiteral("Stage"));
    group->addDevice(device->id());
    scene.addRack(rack);
    scene.addGroup(group);
    return tl::SceneFile::toXml(scene);
}

// Every message box shown while it lives, as it was when it showed.
class ShownBoxes : public QObject
{
public:
    struct Shown
    {
        QPointer<QMessageBox> box;
        QString text;
        Qt::WindowModality modality;
    };

    ShownBoxes() { QApplication::instance()->installEventFilter(this); }
    ~ShownBoxes() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                shown.push_back({box, box->text(), box->windowModality()});
        return false;
    }
    bool anyVisible() const
    {
        return std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return s.box && s.box->isVisible(); });
    }

    std::vector<Shown> shown;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>();
        window->setOpenFileAsker([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
            captions << caption + QLatin1Char('|') + filter;
            return nextFile;
        });
        window->setSaveFileAsker([this](QWidget*, const QString& caption, const QString&, const QString& filter) {
            captions << caption + QLatin1Char('|') + filter;
            return nextFile;
        });
        AppContext::setMainWindow(window.get());
        // An opened scene asks whether to apply its settings: No, which
        // loads the members' stored presets.
        UserPrompts::setAsker([this](QWidget*, const QString& text) {
            questions << text;
            return int(QMessageBox::No);
        });
        UserPrompts::setWarner([this](QWidget* parent, const QString& text) {
            EXPECT_EQ(parent, window.get());
            warnings << text;
        });
        UserPrompts::setModelessWarningOpener([this](QWidget* parent, const QString& text) {
            EXPECT_EQ(parent, window.get());
            warnings << text;
            return nullptr;
        });
        // The window opens its first scene 500 ms after the loop starts;
        // tests begin after that, so it replaces none of theirs.
        ASSERT_TRUE(waitUntil([] { return AppContext::scene() != nullptr; }));
    }
    void TearDown() override
    {
        AppContext::shutdown();
        UserPrompts::setAsker(nullptr);
        UserPrompts::setWarner(nullptr);
        UserPrompts::setModelessWarningOpener(nullptr);
        UserPrompts::setChangesAsker(nullptr);
        UserPrompts::setDialogRunner(nullptr);
        window.reset();
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    void open(const QString& file)
    {
        nextFile = file;
        window->onOpenSystem();
    }
    QByteArray save(const QString& file)
    {
        nextFile = file;
        window->onSaveSystem();
        return readFile(file);
    }
    std::shared_ptr<tl::CtrScene> scene() const { return AppContext::scene(); }
    // A rack added as the user adds one.
    void addRack()
    {
        UserPrompts::setDialogRunner([](QDialog&) { return int(QDialog::Accepted); });
        scene()->onAddRack();
        UserPrompts::setDialogRunner(nullptr);
    }
    // The close event the window system sends; true when the window closes.
    bool closeWindow()
    {
        QCloseEvent event;
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }

    QTemporaryDir folder;
    std::unique_ptr<MainWindow> window;
    QString nextFile;
    QStringList captions;
    QStringList questions;
    QStringList warnings;
};

}  // namespace

TEST_F(MainWindowTest, ANewSceneStartsOnSetupWithItsWidgetsInTheWindow)
{
    EXPECT_EQ(window->size(), QSize(1189, 663));
    AppContext::newScene();
    auto current = scene();
    ASSERT_TRUE(current);
    SceneWidget* widget = current->sceneWidget();
    EXPECT_EQ(widget->currentIndex(), 0);
    ASSERT_TRUE(widget->viewModeGroup()->checkedAction());
    EXPECT_EQ(widget->viewModeGroup()->checkedAction()->text(), QStringLiteral("Preset"));
    EXPECT_EQ(current->sceneModel()->sceneRect(), QRectF(0, 0, 2000, 1000));
    EXPECT_EQ(widget->setupView()->scene(), widget->systemView()->scene());
    EXPECT_EQ(widget->parentWidget(), window->centralWidget());

    // File actions, the separator, the control bar, the spacer, the logo.
    const QList<QAction*> actions = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"))->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("New system"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Save system"));
    EXPECT_TRUE(actions[3]->isSeparator());
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("mainToolBar"));
    EXPECT_EQ(bar->widgetForAction(actions[4]), current->controlBar());
    EXPECT_EQ(bar->widgetForAction(actions[6]), window->findChild<QLabel*>(QStringLiteral("labelLogo")));

    current.reset();
    window->onCloseSystem();
    EXPECT_FALSE(scene());
    EXPECT_TRUE(window->findChildren<SceneWidget*>().isEmpty());
    EXPECT_TRUE(window->findChildren<SceneControlWidget*>().isEmpty());
    EXPECT_EQ(bar->actions().size(), 6);
}

TEST_F(MainWindowTest, SavingAsksOnlyWithASceneAndMovesTheWorkingFolder)
{
    AppContext::settings().setWorkingFolder(QStringLiteral("/start"));
    AppContext::closeScene();
    nextFile = path(QStringLiteral("none.tlsc"));
    window->onSaveSystem();
    EXPECT_TRUE(captions.isEmpty());

    AppContext::newScene();
    nextFile.clear();
    window->onSaveSystem();
    EXPECT_EQ(captions, QStringList{QStringLiteral("Select file to save scene|Scene files (*.tlsc)")});
    EXPECT_EQ(AppContext::settings().workingFolder(), QStringLiteral("/start"));

    // A folder that does not exist: nothing is written, yet the folder is
    // the working folder from now on.
    LogCapture log;
    const QString missing = path(QStringLiteral("missing/scene.tlsc"));
    EXPECT_TRUE(save(missing).isEmpty());
    EXPECT_EQ(AppContext::settings().workingFolder(), path(QStringLiteral("missing")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to save scene file")));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Failed to save the scene to %1:\nNo such file or directory\n"
                                          "The previous file is unchanged.").arg(missing));

    const QByteArray xml = save(path(QStringLiteral("new.tlsc")));
    EXPECT_FALSE(xml.isEmpty());
    EXPECT_FALSE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.startsWith("<scene"));
}

TEST_F(MainWindowTest, AFullSceneSavedReopenedAndSavedAgainKeepsEveryIdAndValue)
{
    const QByteArray original = richScene();
    writeFile(path(QStringLiteral("rich.tlsc")), original);
    open(path(QStringLiteral("rich.tlsc")));
    ASSERT_TRUE(scene());
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), QStringLiteral("Select scene file to open|Scene files (*.tlsc)"));
    EXPECT_EQ(scene()->racks().size(), 3u);
    EXPECT_EQ(scene()->groups().size(), 2u);

    const QByteArray first = save(path(QStringLiteral("first.tlsc")));
    EXPECT_EQ(xmlcompare::difference(withoutGeometry(original), withoutGeometry(first)), QString());
    open(path(QStringLiteral("first.tlsc")));
    const QByteArray second = save(path(QStringLiteral("second.tlsc")));
    EXPECT_EQ(xmlcompare::difference(withoutGeometry(first), withoutGeometry(second)), QString());
}

TEST_F(MainWindowTest, OnlyAGoodSceneFileReplacesTheOpenScene)
{
    writeFile(path(QStringLiteral("rich.tlsc")), richScene());
    open(path(QStringLiteral("rich.tlsc")));
    const auto open = scene();
    ASSERT_TRUE(open);

    writeFile(path(QStringLiteral("empty.tlsc")), QByteArray());
    writeFile(path(QStringLiteral("other.tlsc")), "<preset/>");
    writeFile(path(QStringLiteral("cut.tlsc")), richScene().left(500));
    // Whole and a scene in every other way, but not XML: no name holds "{".
    QByteArray badName = richScene();
    badName.replace("<rack ", "<rack mas{=\"1\" ");
    writeFile(path(QStringLiteral("badname.tlsc")), badName);
    // A good scene padded past the reader's size limit: refused unread.
    writeFile(path(QStringLiteral("huge.tlsc")),
              richScene() + QByteArray(tl::SceneFile::maxFileSize, ' '));
    LogCapture log;
    // Each is refused with a warning that names the file and the reason.
    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {
        {"missing.tlsc", "No such file or directory"},
        {"empty.tlsc", "The file is empty."},
        {"other.tlsc", "It is not a scene file, or it is damaged."},
        {"cut.tlsc", "It is not a scene file, or it is damaged."},
        {"badname.tlsc", "It is not a scene file, or it is damaged."},
        {"huge.tlsc", "The file is larger than 8 MiB, more than any scene."},
    };
    for (const auto& r : refused) {
        warnings.clear();
        const QString file = path(QString::fromLatin1(r.name));
        MainWindowTest::open(file);
        EXPECT_EQ(scene(), open) << r.name;
        EXPECT_EQ(warnings, QStringList{QStringLiteral("Failed to open the scene file %1:\n%2\nThe open scene is kept.")
                                            .arg(file, QString::fromLatin1(r.reason))});
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to open scene file")));
    EXPECT_TRUE(log.contains(QStringLiteral("Scene file is empty")));
    EXPECT_TRUE(log.contains(QStringLiteral("Not a scene file:")));
    warnings.clear();
    nextFile.clear();
    window->onOpenSystem();
    EXPECT_EQ(scene(), open);
    EXPECT_TRUE(warnings.isEmpty()) << "a cancelled dialog";
}

TEST_F(MainWindowTest, AFailedSaveKeepsThePreviousFile)
{
    ASSERT_TRUE(AppContext::loadScene(richScene()));
    const QString target = path(QStringLiteral("kept.tlsc"));
    writeFile(target, "previous");
    {
        // As a full disk would: the write stops half-way.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        LogCapture log;
        nextFile = target;
        window->onSaveSystem();
        EXPECT_TRUE(log.contains(QStringLiteral("Failed to save scene file")));
    }
    EXPECT_EQ(readFile(target), QByteArray("previous"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.tlsc")});
    // A failed save does not pass for a good one.
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Failed to save the scene to %1:\nFile too large\n"
                                                   "The previous file is unchanged.").arg(target)});
}

TEST_F(MainWindowTest, ANameTypedWithoutTheSceneExtensionIsSavedWithIt)
{
    ASSERT_TRUE(AppContext::loadScene(richScene()));
    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {{"show", "show.tlsc"}, {"Hall v1.2", "Hall v1.2.tlsc"}, {"old.TLSC", "old.TLSC"}};
    for (const auto& c : cases) {
        save(path(QString::fromUtf8(c.typed)));
        EXPECT_TRUE(readFile(path(QString::fromUtf8(c.written))).startsWith("<scene")) << c.typed;
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(questions.isEmpty());

    // The completed name was not the dialog's to ask about: asked here, and
    // No keeps the file.
    writeFile(path(QStringLiteral("show.tlsc")), "previous");
    save(path(QStringLiteral("show")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(path(QStringLiteral("show.tlsc")) + QStringLiteral(" already exists.")));
    EXPECT_EQ(readFile(path(QStringLiteral("show.tlsc"))), QByteArray("previous"));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(MainWindowTest, AnOpenedSceneShowsItsPageAndModesThenTheSetupPage)
{
    ASSERT_TRUE(AppContext::loadScene(richScene(tl::ProgramMode::System)));
    SceneWidget* widget = scene()->sceneWidget();
    auto* pageTabs = scene()->controlBar()->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    EXPECT_EQ(widget->currentIndex(), 1);
    EXPECT_EQ(pageTabs->currentIndex(), 1);
    EXPECT_EQ(widget->viewModeGroup()->checkedAction()->text(), QStringLiteral("IP Addr"));
    EXPECT_EQ(widget->sysViewModeGroup()->checkedAction()->text(), QStringLiteral("Gain"));
    EXPECT_EQ(scene()->sceneModel()->programMode(), tl::ProgramMode::System);
    ASSERT_TRUE(waitUntil([&] { return widget->currentIndex() == 0; }));
    EXPECT_EQ(scene()->sceneModel()->programMode(), tl::ProgramMode::Setup);
    EXPECT_EQ(pageTabs->currentIndex(), 0);
    EXPECT_EQ(widget->setupView()->horizontalScrollBar()->value(), 0);
}

TEST_F(MainWindowTest, WorkspacesOfAnOpenedSceneShowAndCloseTheirRacksAndGroups)
{
    ASSERT_TRUE(AppContext::loadScene(richScene()));
    SceneControlWidget* bar = scene()->controlBar();
    auto* tabs = bar->findChild<QTabWidget*>(QStringLiteral("tabWorkspaces"));
    QStringList names;
    for (int i = 1; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    EXPECT_EQ(names, (QStringList{"A", "Default", "B"}));
    EXPECT_EQ(bar->currentWorkspace(), QStringLiteral("A"));
    const auto visible = [this] {
        QList<bool> shown;
        for (const auto& rack : scene()->racks())
            shown << rack->view()->graphicsProxyWidget()->isVisible();
        return shown;
    };
    EXPECT_EQ(visible(), (QList<bool>{true, false, true}));
    tabs->setCurrentIndex(2);
    EXPECT_EQ(visible(), (QList<bool>{false, true, false}));

    UserPrompts::setAsker([](QWidget*, const QString&) { return int(QMessageBox::Yes); });
    emit tabs->tabCloseRequested(3);  // B: both groups
    emit tabs->tabCloseRequested(1);  // A: the first and third racks
    UserPrompts::setAsker(nullptr);
    EXPECT_TRUE(scene()->groups().empty());
    ASSERT_EQ(scene()->racks().size(), 1u);
    EXPECT_EQ(scene()->racks()[0]->model()->name(), QStringLiteral("Rack 2"));
    const auto saved = tl::SceneFile::fromXml(AppContext::sceneXml());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->racks().size(), 1u);
    EXPECT_TRUE(saved->groups().empty());
}

TEST_F(MainWindowTest, DiscoveredDevicesFillTheListAndIdentifyReachesTheDevice)
{
    devsim::DeviceRunner runner;
    auto listener = std::make_unique<devsim::BroadcastListener>(runner.io());
    devsim::SimulatedDevice& device = runner.addDevice(deviceConfig("10.0.0.2", 1));
    listener->addDevice(device);
    listener->addDevice(runner.addDevice(deviceConfig("10.0.0.3", 2)));
    runner.start();

    // As at start-up: the scanner holds the discovery port before any
    // scene's drain of it exists.
    AppContext::closeScene();
    AppContext::setNetworkInterface(testInterface());
    AppContext::init(window.get());
    AppContext::newScene();
    DevicesList* list = scene()->sceneWidget()->devicesList();
    ASSERT_TRUE(waitUntil([&] { return list->count() == 2; }));

    for (int row = 0; row < list->count(); ++row) {
        QWidget* view = list->itemWidget(list->item(row));
        if (view->findChild<QLabel*>(QStringLiteral("labelIp"))->text() == QStringLiteral("10.0.0.2"))
            view->findChild<QToolButton*>(QStringLiteral("buttonIdentify"))->click();
    }
    EXPECT_TRUE(waitUntil([&] { return device.stats().systemCommands[devsim::CodeIdentify] == 1; }));

    // A new scene's list is filled from the event loop with what discovery
    // knows.
    AppContext::newScene();
    list = scene()->sceneWidget()->devicesList();
    EXPECT_TRUE(waitUntil([&] { return list->count() == 2; }));
    AppContext::shutdown();
    runner.stop();
}

TEST_F(MainWindowTest, PicturesOfTheSetupAndSystemPagesWithASceneOpen)
{
    const ProgramLook look;
    tl::applyApplicationPalette();
    // Groups without members: the run the opened scene asks for ends at
    // once and leaves the pages as they are.
    ASSERT_TRUE(AppContext::loadScene(richScene(tl::ProgramMode::Setup, false)));
    // A second after the open the program shows each page once, then the
    // Setup page, and asks about the scene's settings: the pictures come
    // after that, or the program would turn the System page back to Setup
    // under the test's hands on a slow machine.
    QSignalSpy pages(scene()->sceneWidget(), &QStackedWidget::currentChanged);
    ASSERT_TRUE(waitUntil([&] {
        return questions.size() == 1 && pages.size() >= 2 && pages.last().at(0).toInt() == 0 &&
               scene()->controlBar()->isEnabled();
    }));
    DevicesList* list = scene()->sceneWidget()->devicesList();
    list->addDevice(QStringLiteral("M33P: Stage left"), QStringLiteral("10.0.0.2"));
    list->addDevice(QStringLiteral("M31T"), QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(waitUntil([&] { return list->count() == 2; }));
    scene()->controlBar()->findChild<QTabWidget*>(QStringLiteral("tabWorkspaces"))->setCurrentIndex(2);
    window->show();
    QApplication::processEvents();
    const QImage setup = saveSnapshot(window.get(), QStringLiteral("trellane"), QStringLiteral("mainwindow-setup"));
    EXPECT_EQ(setup.size(), window->size());
    // The Setup page lists the devices at its left, the System page does not.
    const QRect firstRow(list->viewport()->mapTo(window.get(), list->visualItemRect(list->item(0)).topLeft()),
                         list->visualItemRect(list->item(0)).size());
    EXPECT_GT(lightPixels(setup, firstRow), 20);
    scene()->sceneWidget()->setPage(1);
    QApplication::processEvents();
    const QImage system = saveSnapshot(window.get(), QStringLiteral("trellane"), QStringLiteral("mainwindow-system"));
    EXPECT_EQ(system.size(), window->size());
    EXPECT_EQ(lightPixels(system, firstRow), 0);
    // The view mode shown ("Gain") is the one checked button, framed in the
    // highlight colour.
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    QStringList framed;
    for (const QToolButton* button : scene()->sceneWidget()->findChildren<QToolButton*>())
        if (button->isVisible() && pixelsLike(system.copy(areaOf(window.get(), button)), highlight) > 20)
            framed << button->text();
    EXPECT_EQ(framed, QStringList{QStringLiteral("Gain")});
    QApplication::setPalette(QPalette());
    qApp->setStyleSheet(QString());
}

namespace {
const QString unsavedQuestion =
    QStringLiteral("The scene has changes that are not saved.\nDo you want to save them before it is closed?");
}

// New, Open, Close and closing the window on a scene with unsaved work ask
// first; Cancel, a cancelled or failed save keep the scene as it is,
// Discard and a save that went through let it go.
TEST_F(MainWindowTest, AChangedSceneIsNotDroppedWithoutAsking)
{
    const QString other = path(QStringLiteral("other.tlsc"));
    writeFile(other, richScene());
    QString saveTo;
    window->setSaveFileAsker([&](QWidget*, const QString& caption, const QString&, const QString&) {
        captions << caption;
        return saveTo;
    });
    window->setOpenFileAsker([&](QWidget*, const QString& caption, const QString&, const QString&) {
        captions << caption;
        return other;
    });
    QStringList asked;
    int answer = QMessageBox::Cancel;
    UserPrompts::setChangesAsker([&](QWidget* parent, const QString& text) {
        EXPECT_EQ(parent, window.get());
        asked << text;
        return answer;
    });

    bool windowClosed = false;
    const struct
    {
        const char* action;
        std::function<void()> run;
        // What the action leaves once the scene may go.
        std::function<void(const std::weak_ptr<tl::CtrScene>& before)> done;
    } actions[] = {
        {"New system", [&] { window->onNewSystem(); },
         [&](const auto& before) {
             ASSERT_TRUE(scene());
             EXPECT_TRUE(before.expired());
             EXPECT_TRUE(scene()->racks().empty());
         }},
        {"Open system", [&] { window->onOpenSystem(); },
         [&](const auto& before) {
             ASSERT_TRUE(scene());
             EXPECT_TRUE(before.expired());
             EXPECT_EQ(scene()->racks().size(), 3u);
             EXPECT_TRUE(captions.contains(QStringLiteral("Select scene file to open")));
         }},
        {"Close system", [&] { window->onCloseSystem(); },
         [&](const auto& before) {
             EXPECT_FALSE(scene());
             EXPECT_TRUE(before.expired());
         }},
        {"closing the window", [&] { windowClosed = closeWindow(); }, [&](const auto&) { EXPECT_TRUE(windowClosed); }},
    };
    const QString saved = path(QStringLiteral("saved.tlsc"));
    const struct
    {
        const char* answer;
        int button;
        QString file;  // the save dialog's answer
        bool goes;
    } answers[] = {
        {"Cancel", QMessageBox::Cancel, {}, false},
        {"Save, the dialog cancelled", QMessageBox::Save, {}, false},
        {"Save into a folder that does not exist", QMessageBox::Save, path(QStringLiteral("missing/x.tlsc")), false},
        {"Discard", QMessageBox::Discard, {}, true},
        {"Save", QMessageBox::Save, saved, true},
    };
    for (const auto& action : actions) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(action.action) + ", " + a.answer);
            AppContext::newScene();
            addRack();
            ASSERT_TRUE(AppContext::sceneChanged());
            // Not held here: a scene that goes is destroyed at once.
            const std::weak_ptr<tl::CtrScene> before = scene();
            QFile::remove(saved);
            asked.clear();
            captions.clear();
            warnings.clear();
            windowClosed = false;
            answer = a.button;
            saveTo = a.file;

            action.run();
            EXPECT_EQ(asked, QStringList{unsavedQuestion});
            // Save runs the normal save, with its dialog and its warning.
            EXPECT_EQ(captions.contains(QStringLiteral("Select file to save scene")), a.button == QMessageBox::Save);
            EXPECT_EQ(warnings.size(), a.file.contains(QStringLiteral("missing")) ? 1 : 0);
            if (a.goes) {
                action.done(before);
            } else {
                EXPECT_EQ(scene(), before.lock());
                EXPECT_TRUE(AppContext::sceneChanged());
                EXPECT_FALSE(windowClosed);
                EXPECT_FALSE(captions.contains(QStringLiteral("Select scene file to open")));
            }
            if (a.file == saved) {
                const auto file = tl::SceneFile::fromXml(readFile(saved));
                ASSERT_TRUE(file);
                ASSERT_EQ(file->racks().size(), 1u);
                EXPECT_EQ(file->racks()[0]->name(), QStringLiteral("Rack 1"));
            }
        }
    }
}

// A scene nobody changed goes without a question: new, just opened (and
// shown, laid out, scrolled, its page flipped back by the program, its rows
// placed, a device reporting another preset: all of which the saved bytes
// show) and just saved.
TEST_F(MainWindowTest, AnUnchangedSceneGoesWithoutAsking)
{
    QStringList asked;
    UserPrompts::setChangesAsker([&](QWidget*, const QString& text) {
        asked << text;
        return int(QMessageBox::Cancel);
    });
    // The opened scene's apply run goes on without its modal busy dialog.
    UserPrompts::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });

    const std::weak_ptr<tl::CtrScene> fresh = scene();
    window->onNewSystem();
    EXPECT_TRUE(fresh.expired());
    EXPECT_TRUE(closeWindow());

    writeFile(path(QStringLiteral("rich.tlsc")), richScene(tl::ProgramMode::System));
    open(path(QStringLiteral("rich.tlsc")));
    ASSERT_EQ(scene()->racks().size(), 3u);
    const QByteArray opened = AppContext::sceneXml();
    window->show();
    window->resize(900, 560);
    QApplication::processEvents();
    SceneWidget* widget = scene()->sceneWidget();
    ASSERT_TRUE(waitUntil([&] { return widget->currentIndex() == 0 && !scene()->placingDevices(); }));
    widget->setupView()->horizontalScrollBar()->setValue(150);
    widget->setupView()->verticalScrollBar()->setValue(40);
    scene()->racks()[0]->devices()[0]->onPresetsList({"A", "B", "C", "D"}, 3);
    // Every workspace looked at, the first one last.
    auto* workspaces = scene()->controlBar()->findChild<QTabWidget*>(QStringLiteral("tabWorkspaces"));
    for (int tab = workspaces->count() - 1; tab >= 1; --tab) {
        workspaces->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    const QByteArray shown = AppContext::sceneXml();
    for (const auto& [element, attribute] : {std::pair{"scene", "program_mode"}, std::pair{"scene", "scroll_pos"},
                                             std::pair{"rack", "rect"}, std::pair{"device", "preset_index"}})
        EXPECT_NE(attributeValues(opened, element, attribute), attributeValues(shown, element, attribute))
            << element << " " << attribute;
    EXPECT_FALSE(AppContext::sceneChanged());
    EXPECT_TRUE(closeWindow());

    // Moving a rack is the user's work, on a shown scene as on any.
    QWidget* frame = scene()->racks()[0]->view();
    frame->move(frame->pos() + QPoint(30, 10));
    EXPECT_TRUE(AppContext::sceneChanged());
    const std::weak_ptr<tl::CtrScene> moved = scene();
    window->onCloseSystem();
    EXPECT_EQ(asked, QStringList{unsavedQuestion});
    EXPECT_EQ(scene(), moved.lock());

    nextFile = path(QStringLiteral("moved.tlsc"));
    window->onSaveSystem();
    window->onCloseSystem();
    EXPECT_FALSE(scene());
    EXPECT_EQ(asked.size(), 1) << "just saved";
}

TEST_F(MainWindowTest, TheWindowSystemsCloseReachesTheWindowWhileARunShowsItsBusyDialog)
{
    window->show();
    // The members never come online here (no discovery): the run waits for
    // them behind its busy dialog.
    ASSERT_TRUE(AppContext::loadScene(richScene()));
    const auto busyShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<FormLongOperation*>(widget) && widget->isVisible())
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(busyShown));
    // As the window frame's close button does: a modal dialog would swallow
    // it.
    EXPECT_TRUE(window->windowHandle()->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(busyShown()) << "it goes with the window";
    // The program then closes the scene, which cuts the run short.
    AppContext::closeScene();
    EXPECT_FALSE(busyShown());
}

// The user closes the window as an apply run ends, in either order of the
// two: the run's end handled first and the window system's close right
// behind it (the run's warning is showing when the close comes), or the
// close first with the run's end already queued. Either way the close ends
// the program's event loop, as the last window's close does, and no warning
// is left: one showing goes with the window, none shows after it. Run in
// the event loop with the program's own warning box, whose modality is what
// decides: Qt drops the window system's close of a window that a modal box
// blocks.
TEST_F(MainWindowTest, ACloseAsTheRunEndsClosesTheProgram)
{
    devsim::DeviceRunner runner;
    auto listener = std::make_unique<devsim::BroadcastListener>(runner.io());
    devsim::SimulatedDevice& device = runner.addDevice(deviceConfig("10.0.0.2"));
    const QByteArray preset = devicepresets::mainHall();
    device.setCurrentPreset(std::vector<uint8_t>(preset.begin(), preset.end()));
    // Its channel PEQ blocks are never acknowledged: the run ends with its
    // warning.
    devsim::Fault lost;
    lost.kind = devsim::Fault::Kind::Drop;
    lost.code = SYS_COMMAND_SET_CHANNEL_PEQ;
    lost.count = -1;
    device.addFault(lost);
    listener->addDevice(device);
    runner.start();
    AppContext::closeScene();
    AppContext::setNetworkInterface(testInterface());
    AppContext::init(window.get());
    UserPrompts::setAsker([](QWidget*, const QString&) { return int(QMessageBox::Yes); });
    UserPrompts::setChangesAsker([](QWidget*, const QString&) { return int(QMessageBox::Discard); });
    // The program's own boxes.
    UserPrompts::setWarner(nullptr);
    UserPrompts::setModelessWarningOpener(nullptr);

    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "the close first" : "the run's end first");
        window->show();
        ASSERT_TRUE(AppContext::loadScene(oneMemberScene()));
        ShownBoxes boxes;
        bool boxAtClose = true;
        const auto close = [&] {
            window->windowHandle()->close();
            boxAtClose = boxes.anyVisible();
        };
        const QObject context;
        // Made after the scene's own connection: its queued handling of the
        // end is posted when this runs.
        QObject::connect(
            scene().get(), &tl::CtrScene::longOperationFinished, &context,
            [&](bool) {
                if (closeFirst)
                    close();
                else
                    QTimer::singleShot(0, &context, close);
            },
            Qt::DirectConnection);
        // Only a program that does not close gets here.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(3 * EXPECTED_WITHIN_MS);
        const int exitCode = QApplication::exec();
        guard.stop();

        EXPECT_EQ(exitCode, 0) << "the window's close ended the event loop";
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(boxAtClose) << "a warning left beside the closed window";
        EXPECT_FALSE(boxes.anyVisible());
        if (closeFirst) {
            EXPECT_TRUE(boxes.shown.empty()) << "a warning after the close";
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].text,
                      QStringLiteral("There are some errors while initializing scene.\nPlease, try again\n\n"
                                     "Not reached:\nAmp 1 (10.0.0.2): channel PEQ not acknowledged"));
            EXPECT_EQ(boxes.shown[0].modality, Qt::NonModal) << "the window stays closable behind it";
        }
        AppContext::closeScene();
    }
    AppContext::shutdown();
    runner.stop();
}
