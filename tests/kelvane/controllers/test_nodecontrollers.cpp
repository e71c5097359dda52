/*
 * Drives each kind of node edit through the widget a user would touch, and checks that the edit
 * lands in the preset model and, with a device connected, goes out as exactly one set-parameter
 * packet. Each EditCase pairs a callable edit with the channel, node, band, parameter and value it
 * should produce. expectedPacket turns that address and value into the bytes to compare against,
 * and the on/in helpers wrap a widget action so it first reaches the right strip, dialog or
 * window. The test with a device and the test without one both walk the same table from top to
 * bottom, because later cases rely on the state the earlier ones left. Two more tests check that
 * program-side setters refresh widgets silently, and that the click slot refuses a sender that is
 * not a push button.
 */
#include "common/forms/doublespinex.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/formeditorxover.h"
#include "common/forms/formglobalpeq.h"
#include "common/forms/forminputmixer.h"
#include "common/forms/formlimiterparams.h"
#include "common/forms/formrouting.h"
#include "common/forms/valueinput.h"
#include "common/forms/volwidget.h"
#include "common/logging/logger.h"
#include "kelvane/controllers/controllernode.h"
#include "tests/kelvane/controllers/nodefixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"

#include <QComboBox>
#include <QGridLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

using kl::Kernel;
using namespace nodefixture;

namespace {
// The returned pointer is kept only so that the registration runs during static initialisation,
// before any test starts.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

// One row of the edit table. name labels the case in SCOPED_TRACE output, and channel, node, band
// and param address both the stored value and the packet.
struct EditCase
{
    const char* name;
    int channel;
    int node;
    int band;
    int param;
    // As sent: a float, or for routing masks the number of the integer.
    float value;
    // Makes the edit as a user would.
    std::function<void()> edit;
};

// Routing masks go out as the plain integer and every other node as the float's bit pattern, so
// the routing case's 32.0f is sent as the integer 32.
QByteArray expectedPacket(const EditCase& c)
{
    const uint32_t bits = c.node == NodeRouting ? uint32_t(c.value) : floatBits(c.value);
    return setParameterBytes(c.channel, c.node, c.band, c.param, bits);
}

// Chooses the entry by its item data rather than its position. A code that no entry carries gives
// index -1 and leaves the box with no selection.
void selectCode(QComboBox* combo, int code)
{
    combo->setCurrentIndex(combo->findData(code));
}

// The widget must be a ValueInput; the value goes in through its spin box, as typing would.
void enterValue(QWidget* widget, double value)
{
    qobject_cast<ValueInput*>(widget)->spinBox()->setValue(value);
}

// The strip widget is looked up only when the edit runs, not when the static table is built,
// because the window exists only inside a test.
std::function<void()> onStrip(bool output, int strip, int widget, std::function<void(QWidget*)> act)
{
    return [=] { act(stripWidget(output, strip, widget)); };
}

template <typename Form>
std::function<void()> inEditor(bool output, int strip, int widget, std::function<void(Form&)> act)
{
    return [=] {
        // The handler is registered first so that it is in place when opening the strip widget
        // shows the dialog.
        whenOpened<Form>(act);
        open(stripWidget(output, strip, widget));
    };
}

std::function<void()> inPeqWindow(std::function<void(FormGlobalPEQ&)> act)
{
    return [=] {
        whenOpened<FormGlobalPEQ>(act);
        click(Kernel::mainWindow()->peqButton());
    };
}

// In A's tab of the parametric EQ window (its only PEQ).
std::function<void()> inPeqTab(std::function<void(FormEditorPEQ*)> act)
{
    // Tab 0 is the In A editor in the stage preset.
    return inPeqWindow([=](FormGlobalPEQ& window) { act(peqTab(window, 0)); });
}

// Column 1 In A, 2 In B, 3 Out 1, 4 Out 2; row 0 mute, 1 gain, 2 polarity.
std::function<void()> inPeqGrid(int row, int col, std::function<void(QWidget*)> act)
{
    return inPeqWindow([=](FormGlobalPEQ& window) { act(gridCell(window.controlsLayout(), row, col)); });
}

std::function<void()> inCrossover(std::function<void(FormEditorXOver&)> act)
{
    // Output strip 0's widget 6 opens the crossover editor.
    return inEditor<FormEditorXOver>(true, 0, 6, act);
}

std::function<void()> inMixer(std::function<void(FormInputMixer&)> act)
{
    // Input strip 0's widget 4 opens the mixer.
    return inEditor<FormInputMixer>(false, 0, 4, act);
}

std::function<void()> limiterParam(const char* box, double value)
{
    // box is the object name of one spin box in the limiter dialog, which output strip 0's widget
    // 7 opens.
    return inEditor<FormLimiterParams>(true, 0, 7, [=](FormLimiterParams& form) {
        named<DoubleSpinEx>(form, box)->setValue(value);
    });
}

// row and col are routing grid positions, and the mask holds one bit per row. Row 5 under column 1
// (Out 1) therefore gives 1 << 5 = 32, the value the routing case expects.
std::function<void()> routingClick(int row, int col)
{
    return [=] {
        whenOpened<FormRouting>([=](FormRouting& form) {
            click(gridCell(named<QGridLayout>(form, "gridLayout"), row, col));
        });
        click(Kernel::mainWindow()->routingButton());
    };
}

// Run in order: each edit changes what the ones before left. Channels of
// presetfixture::stage(): 0 In A, 1 In B, 32 Out 1.
const EditCase editCases[] = {
    {"input gain", 0, NodeGain, 0, 0, -6.5f, onStrip(false, 0, 1, [](QWidget* w) { enterValue(w, -6.5); })},
    {"input delay", 0, NodeDelay, 0, 0, 12.5f, onStrip(false, 0, 2, [](QWidget* w) { enterValue(w, 12.5); })},
    {"input mute off", 0, NodeMute, 0, 0, 0.0f, onStrip(false, 0, 3, click)},
    {"input polarity on", 1, NodePolarity, 0, 0, 1.0f, onStrip(false, 1, 1, click)},
    {"output gain", 32, NodeGain, 0, 0, 3.25f, onStrip(true, 0, 1, [](QWidget* w) { enterValue(w, 3.25); })},
    {"output delay", 32, NodeDelay, 0, 0, 0.5f, onStrip(true, 0, 2, [](QWidget* w) { enterValue(w, 0.5); })},
    {"output limiter", 32, NodeLimiter, 0, 0, -10.0f,
     onStrip(true, 0, 3, [](QWidget* w) { enterValue(w, -10.0); })},
    {"output mute on", 32, NodeMute, 0, 0, 1.0f, onStrip(true, 0, 4, click)},
    {"output polarity off", 32, NodePolarity, 0, 0, 0.0f, onStrip(true, 0, 5, click)},

    {"PEQ band 1 off", 0, NodePEQ, 1, 5, 0.0f, inPeqTab([](FormEditorPEQ* e) { click(bandCell(e, 0, 1)); })},
    {"PEQ band 0 Tone Low Shelf", 0, NodePEQ, 0, 0, 2.0f,
     inPeqTab([](FormEditorPEQ* e) { selectCode(qobject_cast<QComboBox*>(bandCell(e, 1, 0)), 2); })},
    {"PEQ band 0 Fc", 0, NodePEQ, 0, 1, 1000.0f,
     inPeqTab([](FormEditorPEQ* e) { qobject_cast<DoubleSpinEx*>(bandCell(e, 2, 0))->setValue(1000); })},
    {"PEQ band 0 Q", 0, NodePEQ, 0, 2, 2.5f,
     inPeqTab([](FormEditorPEQ* e) { qobject_cast<DoubleSpinEx*>(bandCell(e, 3, 0))->setValue(2.5); })},
    {"PEQ band 0 boost", 0, NodePEQ, 0, 3, -4.5f,
     inPeqTab([](FormEditorPEQ* e) { qobject_cast<DoubleSpinEx*>(bandCell(e, 4, 0))->setValue(-4.5); })},
    {"PEQ band 0 gain", 0, NodePEQ, 0, 4, 1.5f,
     inPeqTab([](FormEditorPEQ* e) { qobject_cast<DoubleSpinEx*>(bandCell(e, 5, 0))->setValue(1.5); })},
    {"PEQ tab gain fader, through the grid's gain edit", 0, NodeGain, 0, 0, -7.5f,
     inPeqTab([](FormEditorPEQ* e) { named<QSlider>(*e, "verticalSlider")->setValue(-75); })},
    {"PEQ tab delay", 0, NodeDelay, 0, 0, 4.0f,
     inPeqTab([](FormEditorPEQ* e) { enterValue(named<ValueInput>(*e, "delayControl"), 4.0); })},
    {"PEQ grid mute of In A", 0, NodeMute, 0, 0, 1.0f, inPeqGrid(0, 1, click)},
    {"PEQ grid gain of Out 1", 32, NodeGain, 0, 0, -2.0f,
     inPeqGrid(1, 3, [](QWidget* w) { qobject_cast<DoubleSpinEx*>(w)->setValue(-2.0); })},
    {"PEQ grid Inv of In B off", 1, NodePolarity, 0, 0, 0.0f, inPeqGrid(2, 2, click)},

    {"crossover Mid lower filter", 32, NodeXOver, 1, 0, float(0x22),
     inCrossover([](FormEditorXOver& f) { selectCode(named<QComboBox>(f, "cbFilterMidLeft"), 0x22); })},
    {"crossover Mid upper filter", 32, NodeXOver, 1, 1, float(0x14),
     inCrossover([](FormEditorXOver& f) { selectCode(named<QComboBox>(f, "cbFilterMidRight"), 0x14); })},
    {"crossover Low upper Fc", 32, NodeXOver, 0, 3, 180.0f,
     inCrossover([](FormEditorXOver& f) { named<DoubleSpinEx>(f, "spinFcLowRight")->setValue(180); })},
    {"crossover High lower Fc", 32, NodeXOver, 2, 2, 1500.0f,
     inCrossover([](FormEditorXOver& f) { named<DoubleSpinEx>(f, "spinFcHighLeft")->setValue(1500); })},
    {"crossover Mid lower edge off", 32, NodeXOver, 1, 4, 1.0f,
     inCrossover([](FormEditorXOver& f) { click(named<QToolButton>(f, "btnMidLeft")); })},

    {"mixer input 3 gain", 0, NodeMixer, 2, 0, -12.0f, inMixer([](FormInputMixer& f) {
         named<QSlider>(*named<VolWidget>(f, "gain3"), "verticalSlider")->setValue(-120);
     })},
    {"mixer input 3 mute", 0, NodeMixer, 2, 1, 1.0f, inMixer([](FormInputMixer& f) {
         click(named<QPushButton>(*named<VolWidget>(f, "gain3"), "pushButtonMute"));
     })},

    {"limiter peak threshold", 32, NodeLimiterExt, 0, 0, -6.0f, limiterParam("spinPeakThreshold", -6)},
    {"limiter peak hold", 32, NodeLimiterExt, 0, 1, 200.0f, limiterParam("spinPeakHold", 200)},
    {"limiter peak decay", 32, NodeLimiterExt, 0, 2, 500.0f, limiterParam("spinPeakDecay", 500)},
    {"limiter RMS threshold", 32, NodeLimiterExt, 0, 4, -10.0f, limiterParam("spinRmsThreshold", -10)},
    {"limiter RMS attack", 32, NodeLimiterExt, 0, 5, 400.0f, limiterParam("spinRmsAttack", 400)},
    {"limiter RMS decay", 32, NodeLimiterExt, 0, 6, 10.0f, limiterParam("spinRmsDecay", 10)},

    {"routing XOVER2 LOW to output 1", 32, NodeRouting, 0, 0, 32.0f, routingClick(5, 1)},
};

// Shared by both table tests; it checks only the model, so it holds with or without a device.
void editAndCheckModel(const EditCase& c)
{
    c.edit();
    EXPECT_FLOAT_EQ(storedValue(c.channel, c.node, c.band, c.param), c.value);
}
}  // namespace

TEST_F(NodeControllerTest, EachEditIsStoredThenSentAsItsPacket)
{
    // The device is connected first so that every edit has somewhere to send its packet.
    connectDevice();
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        editAndCheckModel(c);
        // Each edit must produce exactly one packet. ASSERT ends the loop at the first miss, since
        // later cases build on the state earlier ones left.
        const QList<QByteArray> packets = capture.take(1);
        ASSERT_EQ(packets.size(), 1);
        // Compared as hex strings so that a failure prints readable bytes.
        EXPECT_EQ(packets[0].toHex(), expectedPacket(c).toHex());
    }
}

TEST_F(NodeControllerTest, WithoutADeviceEditsStayInTheModel)
{
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        editAndCheckModel(c);
    }
    // Edits made while disconnected must not be sent once a device appears.
    connectDevice();  // nothing was queued for later
    EXPECT_TRUE(capture.take(0).isEmpty());
}

TEST_F(NodeControllerTest, ProgramSetValuesRefreshTheWidgetWithoutAnEditComingBack)
{
    connectDevice();
    // Index 2 is Out 1, channel 32, as the expected packets below confirm.
    const auto out1 = Kernel::currentPreset()->channels()[2];
    auto* gain = qobject_cast<ValueInput*>(stripWidget(true, 0, 1));
    auto* mute = qobject_cast<QPushButton*>(stripWidget(true, 0, 4));
    // The spies watch the signals a user's edit would raise; zero counts show the refresh did not
    // go back out as an edit.
    QSignalSpy gainSpy(gain, &ValueInput::valueChanged);
    QSignalSpy muteSpy(mute, &QPushButton::toggled);
    out1->setGain(-20.0f);
    out1->setMute(1.0f);
    EXPECT_DOUBLE_EQ(gain->spinBox()->value(), -20.0);
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(gainSpy.count(), 0);
    EXPECT_EQ(muteSpy.count(), 0);
    // Both packets come from the setters themselves, in call order.
    const QList<QByteArray> packets = capture.take(2);
    ASSERT_EQ(packets.size(), 2);  // one each, none echoed by the widgets
    EXPECT_EQ(packets[0], setParameterBytes(32, NodeGain, 0, 0, -20.0f));
    EXPECT_EQ(packets[1], setParameterBytes(32, NodeMute, 0, 0, 1.0f));
}

TEST_F(NodeControllerTest, AClickFromSomethingOtherThanAPushButtonIsRefused)
{
    const auto out1 = Kernel::currentPreset()->channels()[2];
    const auto mute = out1->findNode(NodeMute);
    // This local LogCapture hides the fixture's packet capture for the rest of the test.
    LogCapture capture;
    // When invoked directly rather than through a signal, the slot has no QPushButton as its
    // sender, so it must log and leave the mute as it was.
    QMetaObject::invokeMethod(mute.get(), "onButtonClicked");
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid sender in ControllerNode::onButtonClicked, not QPushButton")));
    EXPECT_FLOAT_EQ(out1->mute(), 0.0f);
}
