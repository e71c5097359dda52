/*
 * GUI tests of the main window through WindowFixture. They cover which actions, the dock and the
 * editor buttons are enabled for each mix of connection and open preset, and the state label,
 * power icon and overload marker for each device-state mask. They also cover name editing, the
 * preset list's context menu, file open and save round trips, warnings for unreadable or
 * incompatible files, the download time-out, rendered appearance through snapshots, keyboard
 * shortcuts, window sizing with many strips, and the merging of repeated power-state warnings.
 * File dialogs, questions and dialog runs are replaced by callbacks, so no test waits on a user.
 * connectNowhere gives the connected state with no real device.
 */
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/framelimiterext.h"
#include "common/forms/levelindicator.h"
#include "common/forms/valueinput.h"
#include "common/models/appsettings.h"
#include "common/models/presetcrypto.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/parts/udpdevicecomm.h"
#include "tests/common/models/presetstream.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using kl::Kernel;

namespace {
// Registers the environment with gtest during static initialisation, before any test runs; the
// pointer is kept only so that the call is made.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

class MainWindowTest : public WindowFixture
{
protected:
    // A communicator to a port on this host where nothing listens.
    static void connectNowhere(int type = DeviceM3xV)
    {
        // Port 9 has no listener, so nothing ever answers. The window still counts an installed
        // communicator as connected, and the type sets the device name shown in the dock title.
        Kernel::setDeviceComm(kl::parts::UdpDeviceComm::create("127.0.0.1", 9, 0, std::chrono::milliseconds(60000)),
                              type);
    }
};

// One combination of connection, open preset and routing. routing only makes a difference when
// open is true.
struct EnabledRow
{
    bool connected;
    bool open;
    bool routing;  // the open preset has a routing node shown
};
}  // namespace

TEST_F(MainWindowTest, EnabledStatesFollowConnectionAndOpenPreset)
{
    const EnabledRow rows[] = {
        {false, false, false}, {false, true, true}, {false, true, false},
        {true, false, false},  {true, true, true},  {true, true, false},
    };
    for (const EnabledRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "connected " << row.connected << " open " << row.open << " routing "
                                        << row.routing);
        // Each row starts from a released kernel with a new device state, so no row inherits a
        // communicator or preset from the one before.
        Kernel::release();
        Kernel::createDeviceState();
        if (row.connected)
            connectNowhere();
        if (row.open) {
            ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage(row.routing)));
        }
        window->updateState();
        EXPECT_EQ(action("actionSavePreset")->isEnabled(), row.open);
        EXPECT_EQ(action("actionUploadPreset")->isEnabled(), row.connected);
        EXPECT_EQ(action("actionDownloadPreset")->isEnabled(), row.connected && row.open);
        EXPECT_EQ(child<QDockWidget>("dockPresetManager")->isEnabled(), row.connected);
        EXPECT_EQ(child<QPushButton>("buttonPEQ")->isEnabled(), row.open);
        EXPECT_EQ(child<QPushButton>("buttonRouting")->isEnabled(), row.open && row.routing);
        EXPECT_TRUE(action("actionScanDevices")->isEnabled());
        EXPECT_TRUE(action("actionOpenPreset")->isEnabled());
        // Without a preset the title is bare. With one, it names the connected device type, or
        // says "Unknown" when offline.
        const QString title = !row.open        ? QStringLiteral("Device manager")
                              : row.connected ? QStringLiteral("Device manager : M3xV")
                                              : QStringLiteral("Device manager : Unknown");
        EXPECT_EQ(child<QDockWidget>("dockPresetManager")->windowTitle(), title);
    }
}

TEST_F(MainWindowTest, StateLabelTable)
{
    EXPECT_EQ(child<QLabel>("labelState")->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(child<QLabel>("labelOverload")->isHidden());
    EXPECT_FALSE(child<QDockWidget>("dockPresetManager")->isEnabled());

    // No transport: the label says so, icon and overload stay.
    window->onDeviceStateChanged(int(0x40000002));
    EXPECT_EQ(child<QLabel>("labelState")->text(), QStringLiteral("Not connected"));
    EXPECT_TRUE(child<QLabel>("labelOverload")->isHidden());

    connectNowhere();
    const QIcon green(QStringLiteral(":/power-green.png"));
    struct Row
    {
        int mask;
        const char* text;
        bool greenIcon;
        bool overload;
    };
    // The table starts and ends with 0, checking that the label goes back to "Unpowered" after the
    // other states. The error row keeps the green icon, and only the last row shows the overload
    // marker.
    const Row rows[] = {
        {0, "Unpowered", false, false}, {15, "Ready", true, false},  {14, "Ready", true, false},
        {9, "Started", true, false},    {5, "Loaded", true, false},  {3, "Powered", true, false},
        {1, "Powered", true, false},    {0, "Unpowered", false, false},
        {int(0x8000000F), "ERROR", true, false}, {int(0x40000002), "Powered", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mask);
        window->onDeviceStateChanged(row.mask);
        EXPECT_EQ(child<QLabel>("labelState")->text(), QString::fromLatin1(row.text));
        // Icons are compared through their rendered 16-pixel images.
        EXPECT_EQ(child<QPushButton>("buttonPower")->icon().pixmap(16).toImage() == green.pixmap(16).toImage(), row.greenIcon);
        EXPECT_EQ(!child<QLabel>("labelOverload")->isHidden(), row.overload);
    }
}

TEST_F(MainWindowTest, PresetNameEditRenamesTheOpenPresetOnly)
{
    connectNowhere();  // the edit is in the dock, enabled while connected
    window->updateState();
    // Typed text with no preset open renames nothing, and refreshPresetName then leaves the edit
    // empty.
    QTest::keyClicks(child<QLineEdit>("editPresetName"), QStringLiteral("x"));  // no preset: nothing to rename
    window->refreshPresetName();
    EXPECT_TRUE(child<QLineEdit>("editPresetName")->text().isEmpty());

    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    window->refreshPresetName();
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Stage"));
    child<QLineEdit>("editPresetName")->clear();
    QTest::keyClicks(child<QLineEdit>("editPresetName"), QString(64, QLatin1Char('n')));
    // The edit takes at most 63 characters, and each accepted key is copied into the open preset's
    // name.
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text().size(), 63);  // the 64th is refused
    EXPECT_EQ(Kernel::currentPreset()->presetName(), QString(63, QLatin1Char('n')));
}

TEST_F(MainWindowTest, ContextMenuOnlyOverAnItem)
{
    connectNowhere();
    window->updateState();
    window->show();
    child<QListWidget>("listPresets")->addItem(QStringLiteral("1. Hall"));
    int menus = 0;
    // A menu that opens is closed again from the event loop it runs.
    QTimer closer;
    // Runs every 10 ms from the event loop that the blocking menu starts. It counts a menu that
    // has opened, checks it, and closes it so that the call returns.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            // Checked without returning early: the menu must close.
            EXPECT_FALSE(menu->actions().isEmpty());
            if (!menu->actions().isEmpty()) {
                EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Lock preset"));
            }
            menu->close();
        }
    });
    closer.start(10);
    // A point near the bottom of the list, below its only item: no menu may open.
    window->onPresetsListContextMenu(QPoint(5, child<QListWidget>("listPresets")->height() - 5));
    EXPECT_EQ(menus, 0);
    // The centre of the item does open one menu.
    window->onPresetsListContextMenu(child<QListWidget>("listPresets")->visualItemRect(child<QListWidget>("listPresets")->item(0)).center());
    EXPECT_EQ(menus, 1);
}

TEST_F(MainWindowTest, OfflineOpenEditSaveReopen)
{
    const QString original = filePath(QStringLiteral("show.vxpr"));
    ASSERT_TRUE(presetfixture::writePresetFile(original, presetfixture::stage()));
    QStringList asked;
    window->setOpenFileAsker([&](QWidget*, const QString& title, const QString&, const QString& filter) {
        asked << title << filter;
        return original;
    });
    // The asker returns the fixture file, so no dialog is shown. Its title and filter are recorded
    // for the check below.
    action("actionOpenPreset")->trigger();
    ASSERT_TRUE(Kernel::currentPreset());
    EXPECT_EQ(asked, QStringList({QStringLiteral("Select preset file to open"),
                                  QStringLiteral("Preset files (*.vxpr *.klp)")}));
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Stage"));
    EXPECT_TRUE(action("actionSavePreset")->isEnabled());
    // Offline, only saving is possible; upload, download and the dock need a device.
    EXPECT_FALSE(action("actionUploadPreset")->isEnabled());
    EXPECT_FALSE(action("actionDownloadPreset")->isEnabled());
    EXPECT_FALSE(child<QDockWidget>("dockPresetManager")->isEnabled());
    EXPECT_EQ(child<QDockWidget>("dockPresetManager")->windowTitle(), QStringLiteral("Device manager : Unknown"));

    // Edit every simple node kind on the strips, and the name.
    auto* out = strips(window->outputGroupBox())[0];
    // Items 1 to 5 of the first output strip are gain, delay, limiter, mute and polarity,
    // according to the values read back after reopening.
    qobject_cast<ValueInput*>(out->itemAt(1)->widget())->spinBox()->setValue(-4.5);
    qobject_cast<ValueInput*>(out->itemAt(2)->widget())->spinBox()->setValue(7.5);
    qobject_cast<ValueInput*>(out->itemAt(3)->widget())->spinBox()->setValue(-12);
    QTest::mouseClick(out->itemAt(4)->widget(), Qt::LeftButton);
    QTest::mouseClick(out->itemAt(5)->widget(), Qt::LeftButton);
    child<QLineEdit>("editPresetName")->setText(QStringLiteral("Show / late"));

    QString proposed;
    const QString saved = filePath(QStringLiteral("late.vxpr"));
    window->setSaveFileAsker([&](QWidget*, const QString&, const QString& path, const QString&) {
        proposed = path;
        return saved;
    });
    action("actionSavePreset")->trigger();
    // The name proposed to the dialog replaces '/' with '_', so "Show / late" becomes "Show _
    // late".
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Show _ late"));
    // Saving moves the working folder to the folder of the saved file.
    EXPECT_EQ(AppSettings::instance().workingFolder(), QFileInfo(saved).absolutePath());
    EXPECT_TRUE(warnings.isEmpty());

    window->setOpenFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return saved; });
    action("actionOpenPreset")->trigger();
    // Channel index 2 is the strip edited above.
    const auto reopened = Kernel::currentPreset()->channels()[2];
    EXPECT_FLOAT_EQ(reopened->gain(), -4.5f);
    EXPECT_FLOAT_EQ(reopened->delay(), 7.5f);
    EXPECT_FLOAT_EQ(reopened->nodeValue(NodeLimiter), -12.0f);
    // After the clicks, mute reads 1 and polarity reads 0.
    EXPECT_FLOAT_EQ(reopened->mute(), 1.0f);
    EXPECT_FLOAT_EQ(reopened->polarity(), 0.0f);
    EXPECT_EQ(child<QLineEdit>("editPresetName")->text(), QStringLiteral("Show / late"));
}

TEST_F(MainWindowTest, ANameTypedWithoutThePresetExtensionIsSavedWithIt)
{
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    QString answer;
    window->setSaveFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return answer; });
    QStringList questions;
    int reply = QMessageBox::No;
    UserPrompts::setAsker([&](QWidget*, const QString& text) {
        questions << text;
        return reply;
    });
    // Each case pairs the name returned from the dialog with the file that must appear on disk.
    // "show" gains .vxpr, and "Live v1.2" also gains it, so its dot is not taken as an extension.
    // "old.KLP" is kept, so an upper-case .klp counts as an extension, and "kept.vxpr" is kept as
    // typed.
    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {
        {"show", "show.vxpr"},
        {"Live v1.2", "Live v1.2.vxpr"},
        {"old.KLP", "old.KLP"},
        {"kept.vxpr", "kept.vxpr"},
    };
    for (const auto& c : cases) {
        answer = filePath(QString::fromUtf8(c.typed));
        action("actionSavePreset")->trigger();
        EXPECT_TRUE(QFileInfo::exists(filePath(QString::fromUtf8(c.written)))) << c.typed;
    }
    // Four distinct files, so no case overwrote another.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 4);
    EXPECT_TRUE(questions.isEmpty()) << "the dialog asked about every name as typed";

    // The dialog never saw the completed name: replacing it is asked here.
    answer = filePath(QStringLiteral("show"));
    // Emptying the file makes it visible below whether a save replaced it.
    QFile::resize(filePath(QStringLiteral("show.vxpr")), 0);
    action("actionSavePreset")->trigger();
    // The dialog only saw "show", so the window itself asks before replacing show.vxpr.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("show.vxpr already exists")));
    EXPECT_EQ(QFileInfo(filePath(QStringLiteral("show.vxpr"))).size(), 0) << "kept on No";
    reply = QMessageBox::Yes;
    action("actionSavePreset")->trigger();
    EXPECT_GT(QFileInfo(filePath(QStringLiteral("show.vxpr"))).size(), 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(MainWindowTest, AnUnreadableFileGivesTheSameWarningConnectedOrNotAndKeepsThePreset)
{
    const QByteArray stage = presetfixture::stage();
    const QByteArray sealed = encryptData(stage);
    struct Unreadable
    {
        const char* name;
        QByteArray bytes;
    };
    // Five kinds of unreadable file: plain bytes, a cut sealed envelope, a sealed half preset,
    // sealed text that is not a preset, and a preset sealed with another pass phrase.
    const Unreadable files[] = {
        {"damaged.vxpr", QByteArray("not sealed")},
        {"cut-envelope.vxpr", sealed.left(sealed.size() / 2)},
        {"cut-preset.vxpr", encryptData(stage.left(stage.size() / 2))},
        {"not-a-preset.vxpr", encryptData(QByteArray("a sealed text, not a preset"))},
        {"other-phrase.vxpr", encryptData(stage, QStringLiteral("another pass phrase"))},
    };
    ASSERT_TRUE(Kernel::loadPresetFromMemory(stage));
    // The pointer is kept so that each failed open can be shown to leave the same preset object in
    // place.
    const auto open = Kernel::currentPreset();
    for (const Unreadable& unreadable : files) {
        SCOPED_TRACE(unreadable.name);
        const QString path = filePath(QString::fromLatin1(unreadable.name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(unreadable.bytes);
        }
        window->setOpenFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
        const QString expected = QStringLiteral("Failed to open the preset file %1.\nIt is damaged, of another kind "
                                                "or sealed with another pass phrase; the open preset is kept.")
                                     .arg(QDir::toNativeSeparators(path));
        for (const bool connected : {false, true}) {
            SCOPED_TRACE(connected ? "connected" : "not connected");
            if (connected)
                connectNowhere();
            else
                Kernel::setDeviceComm(nullptr, -1);
            window->updateState();
            warnings.clear();
            action("actionOpenPreset")->trigger();
            // The warning text is the same, connected or not, and it shows the path with the
            // platform's separators.
            EXPECT_EQ(warnings, QStringList({expected}));
            EXPECT_EQ(Kernel::currentPreset(), open);
            EXPECT_TRUE(action("actionSavePreset")->isEnabled());
        }
    }
}

TEST_F(MainWindowTest, OpeningAnotherDeviceTypesPresetWhileConnectedIsRefused)
{
    const QString path = filePath(QStringLiteral("m3.vxpr"));
    ASSERT_TRUE(presetfixture::writePresetFile(path, presetfixture::stage()));
    // The preset file is for M3xV while a K72V is connected.
    connectNowhere(DeviceK72V);
    window->setOpenFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    action("actionOpenPreset")->trigger();
    // No preset was open before, and the refused one is not loaded.
    EXPECT_FALSE(Kernel::currentPreset());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("You are trying to load incompatible preset type!\n\nDevice connected is: "
                                          "K72V\nDevice of preset is: M3xV"));
}

TEST_F(MainWindowTest, ADownloadTheDeviceNeverPullsEndsWithAWarning)
{
    connectNowhere();
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    window->updateState();
    // A short timer lets the download give up quickly. The communicator goes nowhere, so the
    // device never pulls.
    child<QTimer>("downloadTimeout")->setInterval(50);
    action("actionDownloadPreset")->trigger();
    // The busy overlay covers the window while it waits for the device.
    EXPECT_TRUE(window->busyOverlay()->isVisibleTo(window.get()));
    ASSERT_TRUE(waitUntil([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings, QStringList({QStringLiteral("Failed to download preset to the device")}));
    // The time-out hides the overlay again once the warning is shown.
    EXPECT_FALSE(window->busyOverlay()->isVisibleTo(window.get()));
}

TEST_F(MainWindowTest, BeforeConnectingTheDockAndEditorButtonsAreDrawnDimmerYetReadable)
{
    const ProgramLook look;
    window->updateState();
    window->resize(1185, 602);
    window->show();
    QApplication::processEvents();
    const QWidget* dimmed[] = {child<QLabel>("label"), child<QWidget>("buttonLoad"), child<QWidget>("buttonPEQ")};
    const QImage before = saveSnapshot(window.get(), QStringLiteral("voxtrel"), QStringLiteral("mainwindow-not-connected"));
    for (const QWidget* widget : dimmed) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_FALSE(widget->isEnabled());
        // The brightest pixel of a disabled widget must lie between 140 and 200: readable, but
        // dimmer than the enabled widgets, which must exceed 240.
        const int text = brightestValue(before, areaOf(window.get(), widget));
        EXPECT_GT(text, 140) << "readable";
        EXPECT_LT(text, 200) << "dimmer than white";
    }

    connectNowhere();
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    window->updateState();
    // A chosen row in the list together with an open preset and a connection enables all three
    // widgets.
    child<QListWidget>("listPresets")->addItem(QStringLiteral("1. Hall"));
    child<QListWidget>("listPresets")->setCurrentRow(0);
    QApplication::processEvents();
    const QImage after = window->grab().toImage();
    for (const QWidget* widget : dimmed) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(widget->isEnabled());
        EXPECT_GT(brightestValue(after, areaOf(window.get(), widget)), 240);
    }
}

TEST_F(MainWindowTest, RenderWithAPresetOpen)
{
    const ProgramLook look;
    window->setWindowTitle(window->windowTitle() + QStringLiteral(" 2019.12.3.45"));
    connectNowhere();
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    window->updateState();
    window->refreshPresetName();
    window->onDeviceStateChanged(15);
    child<QLineEdit>("lineEditIPAddr")->setText(QStringLiteral("10.0.0.2"));
    child<QListWidget>("listPresets")->addItems({QStringLiteral("1. Hall"), QStringLiteral("2. Stage"), QStringLiteral("3. Bar")});
    child<QListWidget>("listPresets")->setCurrentRow(1);
    window->resize(1185, 602);
    window->show();
    QApplication::processEvents();
    const QImage image = saveSnapshot(window.get(), QStringLiteral("voxtrel"), QStringLiteral("mainwindow"));
    EXPECT_EQ(image.size(), window->size());
    // The chosen preset's row is highlighted, the others are not.
    auto* presets = child<QListWidget>("listPresets");
    // Maps a list row to its centre in viewport coordinates, for sampling the snapshot.
    const auto rowCentre = [&](int row) { return presets->visualItemRect(presets->item(row)).center(); };
    // Only the current row is drawn in a vivid colour.
    EXPECT_TRUE(isVivid(colorAt(image, window.get(), presets->viewport(), rowCentre(1))));
    EXPECT_FALSE(isVivid(colorAt(image, window.get(), presets->viewport(), rowCentre(0))));
}

// With a preset opened and no device, no meter shows a level: nothing
// lit in the strips' meters and limiter tiles as the window draws them.
TEST_F(MainWindowTest, APresetOpenedWithoutADeviceLightsNoMeter)
{
    const ProgramLook look;
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::show()));
    window->updateState();
    window->refreshPresetName();
    window->resize(1185, 602);
    window->show();
    QApplication::processEvents();
    const QImage image =
        saveSnapshot(window.get(), QStringLiteral("voxtrel"), QStringLiteral("mainwindow-preset-no-device"));
    QList<QWidget*> meters;
    // Each channel header's level indicator and each limiter tile are the meters checked.
    for (ChannelInfo* header : window->findChildren<ChannelInfo*>())
        meters.append(header->findChild<LevelIndicator*>(QStringLiteral("levelIndicator")));
    for (FrameLimiterExt* tile : window->findChildren<FrameLimiterExt*>())
        meters.append(tile);
    ASSERT_GE(meters.size(), 6);
    int seen = 0;
    for (QWidget* meter : meters) {
        // The part the strips' scroll area shows.
        const QRect shown = meter->visibleRegion().boundingRect();
        // Meters scrolled out of the strips' area have an empty visible region and are skipped; at
        // least six must be visible.
        if (shown.isEmpty())
            continue;
        ++seen;
        // The visible part is mapped into window coordinates, and no pixel there may be vivid.
        EXPECT_EQ(vividPixels(image, shown.translated(meter->mapTo(window.get(), QPoint()))), 0)
            << meter->metaObject()->className();
    }
    EXPECT_GE(seen, 6);
}

TEST_F(MainWindowTest, LogAndConfigurationKeysWorkWithTheFocusAnywhere)
{
    connectNowhere();  // the dock's widgets take the focus while connected
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    window->updateState();
    QStringList opened;
    // The runner records the dialog's class and rejects it at once, so no dialog blocks the test.
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        opened << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* dialog;
    } presses[] = {
        // X desktops switch consoles on Ctrl+Alt+Fn: the Ctrl+Shift keys
        // are the ones that reach the program there.
        {Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier, "FormViewLog"},
        {Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier, "FormViewLog"},
        {Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, "FormConfig"},
        {Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, "FormConfig"},
    };
    // Every shortcut must work from three focus widgets: a line edit, the list and a button.
    for (const char* focus : {"editPresetName", "listPresets", "buttonPEQ"}) {
        child(focus)->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), child(focus));
        for (const auto& press : presses) {
            SCOPED_TRACE(testing::Message() << focus << " " << QKeySequence(press.key | press.modifiers).toString().toStdString());
            opened.clear();
            QTest::keyClick(child(focus), press.key, press.modifiers);
            EXPECT_EQ(opened, QStringList({QString::fromLatin1(press.dialog)}));
        }
    }
}

TEST_F(MainWindowTest, OpeningAPresetWithManyChannelsKeepsTheWindowOnTheScreen)
{
    // Two inputs and six outputs, each strip with a gain: more strips than
    // the window has room for.
    PresetStream stream;
    stream.add(createPresetHeader("Big", DeviceM3xV, 2, 6, 0, 0, 0));
    // Each of the eight channel records has a gain node, so all eight strips are built.
    for (int32_t id : {0, 1, 32, 33, 34, 35, 36, 37})
        stream.add(createChannelRecord("Ch", id)).add(createNodeRecord("Gain", NodeGain, 0.0f));
    const QString path = filePath(QStringLiteral("big.vxpr"));
    ASSERT_TRUE(presetfixture::writePresetFile(path, stream.bytes()));
    window->setOpenFileAsker([&](QWidget*, const QString&, const QString&, const QString&) { return path; });

    const ProgramLook look;
    const QRect screen = window->screen()->availableGeometry();
    // The window is never taller than the screen's available area.
    window->resize(1185, std::min(560, screen.height()));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const int before = window->height();
    action("actionOpenPreset")->trigger();
    ASSERT_EQ(strips(window->outputGroupBox()).size(), 6);
    // Let every layout request run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    // Opening the big preset must not make the window grow.
    EXPECT_EQ(window->height(), before);
    EXPECT_LE(window->height(), screen.height());
    // The dock's last button is still inside the window...
    auto* makeLib = child("buttonMakeLib");
    EXPECT_TRUE(window->rect().contains(QRect(makeLib->mapTo(window.get(), QPoint()), makeLib->size())));
    // ...and the strips scroll up and down, at their full width.
    auto* area = child<QScrollArea>("scrollAreaStrips");
    // The extra strips scroll vertically instead of stretching the window.
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // The viewport is at least as wide as the strips need, so no strip is squeezed.
    EXPECT_GE(area->viewport()->width(), area->widget()->minimumSizeHint().width());
    saveSnapshot(window.get(), QStringLiteral("voxtrel"), QStringLiteral("mainwindow_many_channels"));
}

TEST_F(MainWindowTest, ResetStatusChangesShareOneOpenWarningShowingTheLatest)
{
    QList<QPointer<QMessageBox>> opened;
    // Opens a non-modal box that deletes itself when closed. The QPointer in opened becomes null
    // once its box is deleted.
    UserPrompts::setWarningOpener([&](QWidget* parent, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();  // not modal: nothing waits on it
        opened.append(box);
        return box;
    });
    const auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    // Ten changes in a row must reuse one open box.
    for (uint i = 0; i < 10; ++i)
        emit poller->debugPowerChanged(i, i + 1);
    ASSERT_EQ(opened.size(), 1);
    // The box shows only the latest change, 9 to 10.
    EXPECT_EQ(opened[0]->text(), QStringLiteral("Power state changed: was 9 now 10"));
    // These warnings use the opener, not the fixture's warnings list.
    EXPECT_TRUE(warnings.isEmpty());

    // Once the user closed it, the next change opens a box again.
    opened[0]->close();
    // With the first box closed, the next change opens a new box.
    emit poller->debugPowerChanged(10, 11);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1]->text(), QStringLiteral("Power state changed: was 10 now 11"));
    opened[1]->close();
}
