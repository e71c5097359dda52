// The node editors as a user meets them: what filling them sends (nothing),
// the mixer's own level requests, entries a node does not hold, the routing
// matrix, the parametric EQ window, the limiter tile, a preset loaded while
// an editor is open, and the pictures of the editors.
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/formeditorxover.h"
#include "common/forms/formglobalpeq.h"
#include "common/forms/forminputmixer.h"
#include "common/forms/formlimiterparams.h"
#include "common/forms/formrouting.h"
#include "common/forms/framelimiterext.h"
#include "common/forms/levelindicator.h"
#include "common/forms/peqbandsclipboard.h"
#include "common/forms/userprompts.h"
#include "common/forms/volindicatorwidget.h"
#include "common/forms/volwidget.h"
#include "common/parts/packetheader.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllernodemixer.h"
#include "kelvane/controllers/controllernodepeq.h"
#include "kelvane/controllers/controllernodexover.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/kelvane/controllers/nodefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QSet>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <chrono>

using kl::Kernel;
using kl::controllers::ControllerNodeMixer;
using kl::controllers::ControllerNodeXOver;
using namespace nodefixture;

namespace {
// Registered through this static initialiser before any test runs; the pointer itself is not used.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// Adds load, which replaces the current preset and rebuilds the main window's strips from it.
class NodeEditorTest : public NodeControllerTest
{
protected:
    void load(const QByteArray& preset)
    {
        ASSERT_TRUE(Kernel::loadPresetFromMemory(preset));
        // updateState rebuilds the strips so that stripWidget afterwards finds the new preset's
        // layout.
        window->updateState();
    }
};

// The dialog opens and closes without an edit.
template <typename Form>
void justClose()
{
    // Registers a handler that does nothing, so the next dialog of type Form opens and goes away
    // untouched; the caller opens it afterwards.
    whenOpened<Form>([](Form&) {});
}

void openPeqWindow()
{
    click(Kernel::mainWindow()->peqButton());
}

void openRouting()
{
    click(Kernel::mainWindow()->routingButton());
}

VolWidget* fader(FormInputMixer& form, int index)
{
    // Fader objects are named from gain1 upward, so index 0 gives "gain1".
    return named<VolWidget>(form, QStringLiteral("gain%1").arg(index + 1).toLatin1().constData());
}

float meter(VolWidget* fader)
{
    // The level currently shown by the fader's meter, which is its child named "frame".
    return named<VolIndicatorWidget>(*fader, "frame")->value();
}

int levelRequests(const devsim::SimulatedDevice& device)
{
    const auto stats = device.stats();
    // The device counts system commands by code; a code it never received has no entry, which
    // gives 0.
    const auto found = stats.systemCommands.find(SYS_COMMAND_HW_RTA);
    return found == stats.systemCommands.end() ? 0 : found->second;
}

int linesContaining(const LogCapture& log, const QString& text)
{
    int count = 0;
    // Counts matching lines rather than matches: a line holding the text twice still adds 1, since
    // the bool converts to 0 or 1.
    for (const QString& line : log.messages())
        count += line.contains(text);
    return count;
}

// A level reply: the kind word, the command code, the count and the pairs.
std::vector<unsigned char> levelReply(uint32_t kindWord, uint32_t code, int32_t count,
                                      const std::vector<std::pair<uint32_t, float>>& pairs)
{
    // A 26-byte head plus 8 bytes per pair, all zero until written, so two pairs give 42 bytes.
    // The count is written separately from the pairs, so a reply can claim more pairs than it
    // carries.
    std::vector<unsigned char> bytes(26 + 8 * pairs.size(), 0);
    auto put = [&](size_t offset, uint32_t value) {
        // Writes the word low byte first.
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[1] = 0x5A;
    put(6, kindWord);
    put(18, code);
    put(22, uint32_t(count));
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Each pair is the input index at 26 + 8i followed by its level as float bits at 30 + 8i,
        // so the second pair starts at byte 34.
        put(26 + 8 * i, pairs[i].first);
        put(30 + 8 * i, floatBits(pairs[i].second));
    }
    return bytes;
}

// Shows the dialog as the user would see it, saves its picture among the
// program's, hides it again and returns the picture.
QImage snapshot(QWidget& dialog, const char* name)
{
    const QImage image = saveFormSnapshot(&dialog, QString::fromLatin1(name), QStringLiteral("voxtrel"));
    // The saved picture must cover exactly the dialog's area.
    EXPECT_EQ(image.size(), dialog.size()) << name;
    dialog.hide();
    return image;
}

// True when the fader's meter is drawn lit at its foot.
bool meterLitAtFoot(const QImage& image, QWidget& root, VolWidget* fader)
{
    // Counts as not lit when there is no fader, or when the fader has no meter.
    const auto* meter = fader ? fader->findChild<VolIndicatorWidget*>() : nullptr;
    // Samples one pixel at the meter's mid-width, 4 pixels above its bottom edge, mapped into
    // root's picture.
    return meter && isVivid(colorAt(image, &root, meter, QPoint(meter->width() / 2, meter->height() - 4)));
}
}  // namespace

TEST_F(NodeEditorTest, OpeningAnEditorAgainAndAgainSendsAndStoresNothing)
{
    connectDevice();
    QByteArray before;
    // The preset bytes taken before any opening are the reference the end of the test compares
    // with.
    ASSERT_TRUE(Kernel::savePreset(before));
    const struct
    {
        const char* name;
        std::function<void()> open;
    } editors[] = {
        {"crossover", [] { justClose<FormEditorXOver>(), open(stripWidget(true, 0, 6)); }},
        {"mixer", [] { justClose<FormInputMixer>(), open(stripWidget(false, 0, 4)); }},
        {"limiter", [] { justClose<FormLimiterParams>(), open(stripWidget(true, 0, 7)); }},
        {"parametric EQ window", [] { justClose<FormGlobalPEQ>(), openPeqWindow(); }},
        {"routing", [] { justClose<FormRouting>(), openRouting(); }},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.name);
        // Each editor is opened twice, so a refill of the same dialog is checked as well as its
        // first fill.
        editor.open();
        editor.open();
        EXPECT_TRUE(capture.take(0).isEmpty());
    }
    QByteArray after;
    ASSERT_TRUE(Kernel::savePreset(after));
    EXPECT_EQ(after.toHex(), before.toHex());
    // The fader shows -3.4 dB; the model keeps what it had.
    EXPECT_FLOAT_EQ(storedValue(0, NodeMixer, 1, 0), -3.45f);

    // The model changed between two openings: the refill moves the faders
    // and boxes, and that is not an edit either.
    const auto mixer = nodeController<ControllerNodeMixer>(0, NodeMixer);
    const auto xover = nodeController<ControllerNodeXOver>(2, NodeXOver);
    // These controller calls change the model directly, and each sends one packet. Taking both
    // packets now keeps them apart from anything the openings below might send.
    mixer->onGainValueChanged(1, -20.0f);
    xover->onBandValueChanged(0, 3, 300.0f);
    EXPECT_EQ(capture.take(2).size(), 2);
    // editors[0] is the crossover and editors[1] the mixer, the two whose values were just
    // changed.
    editors[0].open();
    editors[1].open();
    EXPECT_TRUE(capture.take(0).isEmpty());
}

TEST_F(NodeEditorTest, CrossoverShowsItsLastEditsAndSendsEachEditOnceAtEveryOpening)
{
    connectDevice();
    // Two openings of the crossover: the second first checks that the box shows the 2000 the first
    // opening stored, then sets 2500.
    for (const float fc : {2000.0f, 2500.0f}) {
        whenOpened<FormEditorXOver>([fc](FormEditorXOver& form) {
            auto* box = named<DoubleSpinEx>(form, "spinFcMidRight");
            if (fc == 2500.0f) {
                EXPECT_DOUBLE_EQ(box->value(), 2000.0);  // as the first run left it
            }
            box->setValue(fc);
        });
        open(stripWidget(true, 0, 6));
        const QList<QByteArray> packets = capture.take(1);
        ASSERT_EQ(packets.size(), 1);
        // Each opening sends only its own edit, once, to band 1 parameter 3 of channel 32, and
        // does not resend the earlier edit.
        EXPECT_EQ(packets[0], setParameterBytes(32, NodeXOver, 1, 3, fc));
        EXPECT_FLOAT_EQ(storedValue(32, NodeXOver, 1, 3), fc);
    }
}

TEST_F(NodeEditorTest, MixerAsksForLevelsOnlyWhileItsDialogIsOpen)
{
    const ProgramLook look;
    devsim::DeviceConfig config;
    // The simulated device reports levels for inputs 0 to 3, and those levels change between
    // replies.
    config.levelChannels = {0, 1, 2, 3};
    config.movingLevels = true;
    devsim::SimulatedDevice& device = connectSimulatedDevice(config);

    whenOpened<FormInputMixer>([&](FormInputMixer& form) {
        using namespace std::chrono;
        const auto start = steady_clock::now();
        QSet<float> shown;
        // At least a second, ten requests and three different levels on the
        // first fader: the levels move while the dialog is open.
        EXPECT_TRUE(waitUntil([&] {
            shown.insert(meter(fader(form, 0)));
            return steady_clock::now() - start >= seconds(1) && levelRequests(device) >= 10 && shown.size() >= 4;
        }, 10000));
        const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
        // Allows at most one request per 100 ms, plus one; after 1050 ms that is 1050 / 100 + 1 =
        // 11 requests.
        EXPECT_LE(levelRequests(device), elapsed / 100 + 1) << "one request per 100 ms at most";
        for (int i = 0; i < FormInputMixer::faderCount; ++i)
            EXPECT_GT(meter(fader(form, i)), 0.0f) << i;
        // The picture is taken while the dialog is still open, so it shows the meters as they are
        // being driven.
        const QImage image = snapshot(form, "mixer_levels");
        for (int i = 0; i < FormInputMixer::faderCount; ++i)
            EXPECT_TRUE(meterLitAtFoot(image, form, fader(form, i))) << i;
    });
    open(stripWidget(false, 0, 4));

    // The level thread is joined when the dialog closes: a strip edit made
    // afterwards reaches the device after every request sent before it, and
    // nothing follows.
    auto editAndCount = [&](size_t parameters) {
        click(stripWidget(false, 0, 3));
        EXPECT_TRUE(waitUntil([&] { return device.stats().parameters.size() >= parameters; }));
        return levelRequests(device);
    };
    // Requests sent before an edit reach the device ahead of it, so this count includes every
    // request sent before the close.
    const int atClose = editAndCount(1);
    // A level thread left running would send again within its 100 ms
    // period. The window's state poller runs on turns of that length and
    // asks for the status every second turn or less often: its next three
    // status polls come four turns later at the least, on a busy machine
    // too. The second edit, not this wait, marks what reached the device.
    const auto closed = std::chrono::steady_clock::now();
    // Waits for three status polls stamped after the close, which is long enough for a
    // still-running level thread to send again.
    EXPECT_TRUE(waitUntil([&] {
        const auto polls = device.receivedSystemCommands(SYS_COMMAND_STATUS);
        return std::count_if(polls.begin(), polls.end(), [&](const auto& p) { return p.time >= closed; }) >= 3;
    }));
    // An unchanged count after a second edit shows that no level request was sent after the close.
    EXPECT_EQ(editAndCount(2), atClose);

    // Opening it again starts them again.
    whenOpened<FormInputMixer>([&](FormInputMixer&) {
        // Two more requests than at the close show that the reopened dialog asks for levels again.
        EXPECT_TRUE(waitUntil([&] { return levelRequests(device) >= atClose + 2; }));
    });
    open(stripWidget(false, 0, 4));
}

TEST_F(NodeEditorTest, MixerLevelRepliesMoveTheFadersTheyName)
{
    justClose<FormInputMixer>();
    // The handler closes the dialog at once, and findChild must still find it as a child of the
    // window.
    open(stripWidget(false, 0, 4));  // the dialog now exists, closed
    FormInputMixer* form = window->findChild<FormInputMixer*>();
    ASSERT_TRUE(form);
    const auto mixer = nodeController<ControllerNodeMixer>(0, NodeMixer);
    auto meters = [&] {
        return std::vector<float>{meter(fader(*form, 0)), meter(fader(*form, 1)), meter(fader(*form, 2)),
                                  meter(fader(*form, 3))};
    };
    // Sets all four meters to zero so the cases below start from a known display.
    mixer->onRTAResponse(levelReply(5, 15, 4, {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}));
    ASSERT_EQ(meters(), std::vector<float>(4, 0.0f));
    // Meters keep their last value, so each row's expected values build on the rows before it. A
    // rejected reply must leave the meters unchanged and log the invalid response; an accepted
    // reply must not log. A count of 4 with one pair carried moves only fader 1, to 0.25. Input 7
    // has no fader, so it changes nothing, yet it is not logged. Code 16, a kind word with extra
    // high bits, and a 20-byte reply shorter than the 26-byte head are each rejected.
    const struct
    {
        const char* name;
        std::vector<unsigned char> reply;
        std::vector<float> shown;
        bool invalid;
    } cases[] = {
        {"two pairs", levelReply(5, 15, 2, {{0, 0.5f}, {3, 0.1f}}), {0.5f, 0.0f, 0.0f, 0.1f}, false},
        {"count beyond the datagram", levelReply(5, 15, 4, {{1, 0.25f}}), {0.5f, 0.25f, 0.0f, 0.1f}, false},
        {"an input past the faders", levelReply(5, 15, 1, {{7, 0.9f}}), {0.5f, 0.25f, 0.0f, 0.1f}, false},
        {"channel level code", levelReply(5, 16, 1, {{2, 0.7f}}), {0.5f, 0.25f, 0.0f, 0.1f}, true},
        {"status in the kind word", levelReply(0x00130005, 15, 1, {{2, 0.7f}}), {0.5f, 0.25f, 0.0f, 0.1f}, true},
        {"cut short", std::vector<unsigned char>(20, 0), {0.5f, 0.25f, 0.0f, 0.1f}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        mixer->onRTAResponse(c.reply);
        EXPECT_EQ(meters(), c.shown);
        EXPECT_EQ(log.contains(QStringLiteral("Invalid response on SYS_COMMAND_HW_RTA")), c.invalid);
    }
}

TEST_F(NodeEditorTest, ALevelReplyThatOutlivesItsMixerReachesNothing)
{
    devsim::DeviceConfig config;
    config.levelChannels = {0};
    devsim::SimulatedDevice& device = connectSimulatedDevice(config);
    devsim::Fault late;
    // Level replies arrive 300 ms late, so requests are still pending when the dialog closes.
    late.kind = devsim::Fault::Kind::Delay;
    late.code = SYS_COMMAND_HW_RTA;
    late.count = -1;
    late.delayMs = 300;
    device.addFault(late);

    whenOpened<FormInputMixer>([&](FormInputMixer&) {
        EXPECT_TRUE(waitUntil([&] { return levelRequests(device) >= 1; }));
    });
    open(stripWidget(false, 0, 4));
    // At least one request must still be waiting when the preset is replaced.
    ASSERT_GE(comm->pendingRequestCount(), 1u);
    // A weak pointer, so the test itself does not keep the mixer alive.
    std::weak_ptr<ControllerNodeMixer> mixer = nodeController<ControllerNodeMixer>(0, NodeMixer);
    load(presetfixture::stage());  // the mixer goes with its preset
    // Loading the preset must destroy the old preset's mixer controller.
    EXPECT_TRUE(mixer.expired());
    // The late replies arrive and find their handlers with no one behind them.
    EXPECT_TRUE(waitUntil([&] { return comm->pendingRequestCount() == 0; }));
}

TEST_F(NodeEditorTest, EditsOfEntriesTheNodeDoesNotHoldAreIgnoredAndLoggedOnce)
{
    // In the partial preset the crossover holds only Low and Mid, and the mixer holds two inputs.
    // Here input strip 0's widget 2 opens the crossover and its widget 1 opens the mixer.
    load(presetfixture::partial());
    connectDevice();
    QByteArray before;
    ASSERT_TRUE(Kernel::savePreset(before));
    LogCapture log;
    // The editor shows High, the node holds Low and Mid only.
    whenOpened<FormEditorXOver>([](FormEditorXOver& form) {
        // Three edits of the absent High band, for which one log line is expected in total.
        named<DoubleSpinEx>(form, "spinFcHighLeft")->setValue(2000);
        auto* filter = named<QComboBox>(form, "cbFilterHighRight");
        filter->setCurrentIndex(filter->findData(0x12));
        click(named<QToolButton>(form, "btnHighLeft"));
    });
    open(stripWidget(false, 0, 2));
    // The dialog has four faders, the node two inputs.
    whenOpened<FormInputMixer>([](FormInputMixer& form) {
        named<QSlider>(*fader(form, 3), "verticalSlider")->setValue(-100);
        click(named<QPushButton>(*fader(form, 2), "pushButtonMute"));
    });
    open(stripWidget(false, 0, 1));

    // Nothing was sent and the preset bytes are unchanged: the ignored edits left no trace but the
    // log.
    EXPECT_TRUE(capture.take(0).isEmpty());
    QByteArray after;
    ASSERT_TRUE(Kernel::savePreset(after));
    EXPECT_EQ(after.toHex(), before.toHex());
    // One line per kind, although the crossover received three edits and the mixer two.
    EXPECT_EQ(linesContaining(log, QStringLiteral("holds no crossover band")), 1);
    EXPECT_EQ(linesContaining(log, QStringLiteral("holds no mixer input")), 1);
}

TEST_F(NodeEditorTest, RoutingMatrixOfTwoInputsAndAHiddenOutput)
{
    whenOpened<FormRouting>([](FormRouting& form) {
        QGridLayout* grid = named<QGridLayout>(form, "gridLayout");
        // Four rows per input: the input itself, then its XOVER low, mid and high rows.
        const QStringList labels = {"INPUT 1", "XOVER1 LOW", "XOVER1 MID", "XOVER1 HI",
                                    "INPUT 2", "XOVER2 LOW", "XOVER2 MID", "XOVER2 HI"};
        for (int row = 0; row < labels.size(); ++row) {
            auto* label = qobject_cast<QLabel*>(gridCell(grid, row, 0));
            ASSERT_TRUE(label) << row;
            EXPECT_EQ(label->text(), labels[row]);
            auto* button = qobject_cast<QToolButton*>(gridCell(grid, row, 1));
            ASSERT_TRUE(button) << row;
            EXPECT_EQ(button->text(), QStringLiteral("1"));
            EXPECT_FALSE(button->isChecked());
            // Column 2 belongs to the second output, whose routing node is hidden, so that column
            // has no cells.
            EXPECT_EQ(gridCell(grid, row, 2), nullptr) << "the second output's routing node is hidden";
        }
        // Two inputs fill rows 0 to 7, and nothing lies below them.
        EXPECT_EQ(gridCell(grid, 8, 0), nullptr);
    });
    openRouting();
}

TEST_F(NodeEditorTest, RoutingGivesAnOutputOneSourceOrNone)
{
    connectDevice();
    whenOpened<FormRouting>([](FormRouting& form) {
        QGridLayout* grid = named<QGridLayout>(form, "gridLayout");
        // Lists the rows whose Out 1 button is checked.
        auto checkedRows = [grid] {
            QList<int> rows;
            for (int row = 0; row < 8; ++row)
                if (qobject_cast<QToolButton*>(gridCell(grid, row, 1))->isChecked())
                    rows << row;
            return rows;
        };
        // Checking row 5 and then row 1 leaves only the last one checked; clicking the checked row
        // again clears it.
        click(gridCell(grid, 5, 1));
        EXPECT_EQ(checkedRows(), QList<int>{5});
        click(gridCell(grid, 1, 1));
        EXPECT_EQ(checkedRows(), QList<int>{1});
        click(gridCell(grid, 1, 1));
        EXPECT_EQ(checkedRows(), QList<int>{});
    });
    openRouting();
    const QList<QByteArray> packets = capture.take(3);
    ASSERT_EQ(packets.size(), 3);
    // The masks are 1 << 5 = 32, then 1 << 1 = 2, then 0, one bit per checked row.
    EXPECT_EQ(packets[0], setParameterBytes(32, NodeRouting, 0, 0, uint32_t(32)));
    EXPECT_EQ(packets[1], setParameterBytes(32, NodeRouting, 0, 0, uint32_t(2)));
    EXPECT_EQ(packets[2], setParameterBytes(32, NodeRouting, 0, 0, uint32_t(0)));
    // The model ends with no source for Out 1.
    EXPECT_FLOAT_EQ(storedValue(32, NodeRouting, 0, 0), 0.0f);
}

TEST_F(NodeEditorTest, RoutingShowsTheRowsAMaskCanCarryAndNoButtonsForAWrongCount)
{
    LogCapture log;
    // At four rows per input, the mask's rows 0 to 31 end at XOVER8 HI. Anything past that gets no
    // row, and the load logs this once.
    load(presetfixture::routing(9, 1, 1));
    EXPECT_EQ(linesContaining(log, QStringLiteral("a routing mask holds")), 1);
    whenOpened<FormRouting>([](FormRouting& form) {
        QGridLayout* grid = named<QGridLayout>(form, "gridLayout");
        EXPECT_EQ(qobject_cast<QLabel*>(gridCell(grid, 31, 0))->text(), QStringLiteral("XOVER8 HI"));
        EXPECT_TRUE(qobject_cast<QToolButton*>(gridCell(grid, 31, 1)));
        EXPECT_EQ(gridCell(grid, 32, 0), nullptr);
        EXPECT_EQ(gridCell(grid, 32, 1), nullptr);
    });
    openRouting();
    // Every button the grid shows sits at a valid position.
    EXPECT_FALSE(log.contains(QStringLiteral("Invalid routing button position")));

    // A count of routing nodes that the controller does not accept is logged, and the dialog then
    // shows no buttons at all.
    load(presetfixture::routing(2, 6, 4));
    EXPECT_TRUE(log.contains(QStringLiteral("ControllerRouting invalid count of route nodes!")));
    whenOpened<FormRouting>([](FormRouting& form) { EXPECT_TRUE(form.findChildren<QToolButton*>().isEmpty()); });
    openRouting();
}

TEST_F(NodeEditorTest, ParametricEqWindowHasATabPerPeqAndAGridColumnPerChannel)
{
    whenOpened<FormGlobalPEQ>([](FormGlobalPEQ& window) {
        auto* tabs = named<QTabWidget>(window, "tabWidget");
        // The stage preset has one PEQ, so there is a single tab, In A's.
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("In A"));
        EXPECT_EQ(named<QPushButton>(*peqTab(window, 0), "pushButton"), nullptr) << "a tab has no Close button";

        QGridLayout* grid = window.controlsLayout();
        auto toggle = [grid](int row, int col) { return qobject_cast<QToolButton*>(gridCell(grid, row, col)); };
        ASSERT_TRUE(toggle(0, 1));
        // Toggles in row 0 carry the channel name, and toggles in row 2 carry the text Inv.
        EXPECT_EQ(toggle(0, 1)->text(), QStringLiteral("In A"));
        EXPECT_TRUE(toggle(0, 1)->isChecked());
        // In A's gain cell shows -3.5, and row 2 has no cell for it.
        EXPECT_DOUBLE_EQ(qobject_cast<DoubleSpinEx*>(gridCell(grid, 1, 1))->value(), -3.5);
        EXPECT_EQ(gridCell(grid, 2, 1), nullptr);
        // In B: only its polarity (0.5 is not on); its gain node is hidden.
        EXPECT_EQ(gridCell(grid, 0, 2), nullptr);
        EXPECT_EQ(gridCell(grid, 1, 2), nullptr);
        ASSERT_TRUE(toggle(2, 2));
        EXPECT_EQ(toggle(2, 2)->text(), QStringLiteral("Inv"));
        EXPECT_FALSE(toggle(2, 2)->isChecked());
        // Out 1 has all three, Out 2 none but keeps its column.
        EXPECT_TRUE(toggle(0, 3) && gridCell(grid, 1, 3) && toggle(2, 3));
        EXPECT_TRUE(toggle(2, 3)->isChecked());
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(gridCell(grid, row, 4), nullptr) << row;
        QLayoutItem* spacer = grid->itemAtPosition(0, 5);
        EXPECT_TRUE(spacer && spacer->spacerItem());
    });
    openPeqWindow();
}

TEST_F(NodeEditorTest, ParametricEqWindowReleasesItsEditorsAndFollowsTheChannelLevel)
{
    const auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    // Two openings, so the second shows that a fresh window behaves the same after the first was
    // released.
    for (int opening = 0; opening < 2; ++opening) {
        whenOpened<FormGlobalPEQ>([&](FormGlobalPEQ& window) {
            VolWidget* fader = named<VolWidget>(*peqTab(window, 0), "gainControl");
            // Only channel 0's level reaches the fader on In A's tab; channel 1's level must not
            // move it.
            emit poller->channelLevelChanged(0, 0.4f);
            emit poller->channelLevelChanged(1, 0.9f);  // another channel's
            EXPECT_FLOAT_EQ(meter(fader), 0.4f);
        });
        openPeqWindow();
        // The tab editors went with their controllers, then the window.
        EXPECT_TRUE(window->findChildren<FormEditorPEQ*>().isEmpty());
        EXPECT_TRUE(window->findChildren<FormGlobalPEQ*>().isEmpty());
    }
}

TEST_F(NodeEditorTest, PastedBandsSendWhatChanged)
{
    connectDevice();
    // Band 0 gets another Fc and gain; band 1 comes back as it is.
    const QVector<PeqBandValues> bands = {{0, FilterPeaking, 500.0f, 1.0f, 0.0f, 2.5f, true},
                                          {1, FilterPeaking, 9100.0f, 1.0f, 0.0f, 0.0f, true}};
    auto* mime = new QMimeData;
    mime->setData(PeqBandsClipboard::mimeType, PeqBandsClipboard::encode(bands));
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);

    whenOpened<FormGlobalPEQ>([](FormGlobalPEQ& window) {
        FormEditorPEQ* editor = peqTab(window, 0);
        ASSERT_EQ(editor->actions().size(), 2);
        // The editor has exactly two actions, and action 1 is Paste.
        editor->actions().at(1)->trigger();  // Paste
    });
    openPeqWindow();
    const QList<QByteArray> packets = capture.take(2);
    ASSERT_EQ(packets.size(), 2);
    // Only the two changed values go out: Fc as parameter 1, then gain as parameter 4.
    EXPECT_EQ(packets[0], setParameterBytes(0, NodePEQ, 0, 1, 500.0f));
    EXPECT_EQ(packets[1], setParameterBytes(0, NodePEQ, 0, 4, 2.5f));
    EXPECT_FLOAT_EQ(storedValue(0, NodePEQ, 0, 1), 500.0f);
    EXPECT_FLOAT_EQ(storedValue(0, NodePEQ, 0, 4), 2.5f);
}

TEST_F(NodeEditorTest, TheFaderOfATabWhoseChannelHasNoGainSendsNothing)
{
    load(presetfixture::show());
    connectDevice();
    whenOpened<FormGlobalPEQ>([](FormGlobalPEQ& window) {
        // The show preset has six PEQ tabs. Tab 5 belongs to Top R, whose grid column 6 has no
        // gain cell.
        ASSERT_EQ(named<QTabWidget>(window, "tabWidget")->count(), 6);
        EXPECT_EQ(gridCell(window.controlsLayout(), 1, 6), nullptr);  // Top R has no gain edit
        // Moving that tab's fader must send nothing, since its channel has no gain node to set.
        named<QSlider>(*peqTab(window, 5), "verticalSlider")->setValue(-60);
    });
    openPeqWindow();
    EXPECT_TRUE(capture.take(0).isEmpty());
}

TEST_F(NodeEditorTest, LimiterTileShowsItsChannelsReductionAndTheDialogTheStoredValues)
{
    const auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    auto* tile = qobject_cast<FrameLimiterExt*>(stripWidget(true, 0, 7));
    ASSERT_TRUE(tile);
    emit poller->limiterLevelChanged(32, 0.25f);
    // The tile shows one minus the reported value, so 0.25 gives 0.75 and 1.0 gives 0.
    EXPECT_FLOAT_EQ(tile->level(), 0.75f);
    // A level for channel 33 leaves channel 32's tile as it was.
    emit poller->limiterLevelChanged(33, 0.0f);  // another channel's
    EXPECT_FLOAT_EQ(tile->level(), 0.75f);
    emit poller->limiterLevelChanged(32, 1.0f);
    EXPECT_FLOAT_EQ(tile->level(), 0.0f);

    whenOpened<FormLimiterParams>([](FormLimiterParams& form) {
        EXPECT_DOUBLE_EQ(named<DoubleSpinEx>(form, "spinPeakThreshold")->value(), -3.0);
        EXPECT_DOUBLE_EQ(named<DoubleSpinEx>(form, "spinRmsDecay")->value(), 12.0);
        // Set at this opening and read back at the next, so the value is kept outside the dialog.
        named<DoubleSpinEx>(form, "spinRmsDecay")->setValue(20.0);
    });
    open(tile);
    whenOpened<FormLimiterParams>([](FormLimiterParams& form) {
        EXPECT_DOUBLE_EQ(named<DoubleSpinEx>(form, "spinRmsDecay")->value(), 20.0);
    });
    open(tile);
}

namespace {
// The meters of the strips: the channel headers' and the limiter tiles'.
std::vector<float> stripLevels(QWidget& window)
{
    std::vector<float> levels;
    // Channel headers come first, then limiter tiles; order within each group follows
    // findChildren.
    for (const ChannelInfo* header : window.findChildren<ChannelInfo*>())
        levels.push_back(named<LevelIndicator>(const_cast<ChannelInfo&>(*header), "levelIndicator")->value());
    for (const FrameLimiterExt* tile : window.findChildren<FrameLimiterExt*>())
        levels.push_back(tile->level());
    return levels;
}

bool allAtNothing(const std::vector<float>& levels)
{
    // Exact comparison: any level other than 0 counts as showing something.
    return std::all_of(levels.begin(), levels.end(), [](float level) { return level == 0.0f; });
}
}  // namespace

// A meter shows a level only when a device reported one: with a preset
// open and no device every meter is at nothing, and levels shown fall to
// nothing when the device goes (here: the connection is dropped).
TEST_F(NodeEditorTest, MetersShowNothingWithoutADeviceAndFallWhenItGoes)
{
    const auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    const std::vector<float> before = stripLevels(*window);
    // The window's strips carry four channel headers and one limiter tile.
    ASSERT_EQ(before.size(), 5u) << "four headers and a limiter tile";
    EXPECT_TRUE(allAtNothing(before));
    const auto levelsOfTheDevice = [&] {
        // The same level is sent on both signals for each listed channel.
        for (int channel : {0, 1, 32, 33, 34, 35}) {
            emit poller->channelLevelChanged(channel, 0.5f);
            emit poller->limiterLevelChanged(channel, 0.5f);
        }
    };
    // Connecting and dropping the connection each clear the levels, once
    // the levels already on their way have come.
    const auto connectAfresh = [this] {
        // processEvents lets level updates already queued arrive before the next check.
        connectDevice();
        QApplication::processEvents();
    };
    const auto dropTheDevice = [] {
        // Clearing the device link is how the test drops the connection.
        Kernel::setDeviceComm(nullptr, -1);
        QApplication::processEvents();
    };

    connectAfresh();
    levelsOfTheDevice();
    ASSERT_FALSE(allAtNothing(stripLevels(*window)));
    dropTheDevice();
    EXPECT_TRUE(allAtNothing(stripLevels(*window)));

    // The parametric EQ window's faders and the mixer's, while open.
    whenOpened<FormGlobalPEQ>([&](FormGlobalPEQ& peq) {
        VolWidget* gain = named<VolWidget>(*peqTab(peq, 0), "gainControl");
        EXPECT_EQ(meter(gain), 0.0f);
        connectAfresh();
        levelsOfTheDevice();
        EXPECT_GT(meter(gain), 0.0f);
        dropTheDevice();
        EXPECT_EQ(meter(gain), 0.0f);
    });
    openPeqWindow();
    const auto mixer = nodeController<ControllerNodeMixer>(0, NodeMixer);
    // Two openings: each must start with every fader meter at zero, and the second keeps the
    // device connected to the end.
    for (int opening = 0; opening < 2; ++opening) {
        whenOpened<FormInputMixer>([&](FormInputMixer& form) {
            for (int i = 0; i < FormInputMixer::faderCount; ++i)
                EXPECT_EQ(meter(fader(form, i)), 0.0f) << "opening " << opening << ", fader " << i;
            connectAfresh();
            // The levels here come from a reply passed straight to the mixer controller.
            mixer->onRTAResponse(levelReply(5, 15, 2, {{0, 0.5f}, {1, 0.5f}}));
            EXPECT_GT(meter(fader(form, 0)), 0.0f);
            if (opening == 0) {
                dropTheDevice();
                EXPECT_EQ(meter(fader(form, 0)), 0.0f);
            }
        });
        open(stripWidget(false, 0, 4));
    }
}

TEST_F(NodeEditorTest, APresetLoadedWhileAnEditorIsOpenReplacesTheStripsOnceItCloses)
{
    connectDevice();
    const struct
    {
        const char* name;
        std::function<void()> open;
    } editors[] = {
        {"crossover", [] { open(stripWidget(true, 0, 6)); }},
        {"mixer", [] { open(stripWidget(false, 0, 4)); }},
        {"limiter", [] { open(stripWidget(true, 0, 7)); }},
        {"parametric EQ window", openPeqWindow},
        {"routing", openRouting},
    };
    for (const auto& editor : editors) {
        SCOPED_TRACE(editor.name);
        // As an upload that ends while the dialog is open would.
        UserPrompts::setDialogRunner([](QDialog&) {
            EXPECT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
            return int(QDialog::Accepted);
        });
        editor.open();
        // Once the dialog is gone, updateState must show the loaded preset's strips: two inputs
        // and two outputs.
        window->updateState();
        EXPECT_EQ(strips(window->inputGroupBox()).size(), 2);
        EXPECT_EQ(strips(window->outputGroupBox()).size(), 2);
    }
}

TEST_F(NodeEditorTest, PicturesOfTheEditorsFilledFromAPreset)
{
    const ProgramLook look;
    load(presetfixture::show());
    // Input strip 0: gain, delay, mute, Inv, mixer; output strip 0: gain,
    // delay, crossover, limiter, mute, Inv.
    const auto peq = Kernel::currentPreset()->channels().at(0)->createPeqController();
    ASSERT_TRUE(peq);
    FormEditorPEQ* editor = peq->createForm(nullptr);
    // A level for channel 0 lights the editor's own fader meter before the picture is taken.
    emit Kernel::deviceState()->channelLevelChanged(0, 0.6f);
    const QImage peqImage = snapshot(*editor, "peq_editor");
    EXPECT_TRUE(meterLitAtFoot(peqImage, *editor, editor->findChild<VolWidget*>()));

    whenOpened<FormEditorXOver>([](FormEditorXOver& form) { snapshot(form, "crossover"); });
    // In the show preset, the crossover is output strip 2's widget 3 and the limiter is output
    // strip 0's widget 4.
    open(stripWidget(true, 2, 3));
    whenOpened<FormRouting>([](FormRouting& form) { snapshot(form, "routing"); });
    openRouting();
    whenOpened<FormLimiterParams>([](FormLimiterParams& form) { snapshot(form, "limiter"); });
    open(stripWidget(true, 0, 4));
    whenOpened<FormGlobalPEQ>([](FormGlobalPEQ& window) {
        // The window is given a fixed size before its picture is taken, so the saved image always
        // has the same dimensions.
        window.resize(1200, 760);
        emit Kernel::deviceState()->channelLevelChanged(0, 0.7f);
        snapshot(window, "parametric_eq");
    });
    openPeqWindow();
}
