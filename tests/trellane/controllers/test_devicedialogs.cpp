// The dialogs of a placed device, opened from its row against a simulated
// device: delays and gains, the input mixers and the routing matrix, each
// edit byte for byte at the device. Runs inside a test namespace.
#include "common/forms/doublespinex.h"
#include "common/forms/formrouting.h"
#include "common/forms/forminputmixer.h"
#include "common/forms/volindicatorwidget.h"
#include "common/forms/volwidget.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelnodemixer.h"
#include "common/models/modelpreset.h"
#include "tests/common/forms/formsnapshot.h"
#include "tests/support/testprinters.h"
#include "tests/trellane/controllers/devicefixture.h"
#include "trellane/controllers/ctrrouting.h"
#include "trellane/widgets/formdegaineditor.h"

#include <QBuffer>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <limits>

using tl::CtrDevice;

namespace {

// Builds the hex text of one parameter packet: a fixed header, then the address bytes and the
// value bytes as given, joined by single spaces; expectPackets passes each text through hex()
// before comparing.
std::string parameter(const char* address, const char* value)
{
    return std::string("00 5A 01 00 00 01 06 00 00 00 00 00 00 00 00 00 00 00 ") + address + " " + value;
}

// Returns null both for an empty cell and for a widget of another type, so a loop can walk a row
// or column until the first cell that does not hold a T.
template <typename T>
T* gridWidget(const QDialog& dialog, int row, int column)
{
    QLayoutItem* item = namedChild<QGridLayout>(&dialog, "gridLayout")->itemAtPosition(row, column);
    return item ? qobject_cast<T*>(item->widget()) : nullptr;
}

// The mean lightness (0 to 255) of the picture inside `area`.
int meanLightness(const QImage& image, const QRect& area)
{
    // Clipping keeps pixelColor inside the image when a widget's area reaches past the picture,
    // and an empty intersection returns 0 rather than dividing by zero.
    const QRect inside = area.intersected(image.rect());
    // A wide sum is needed: a 4000 by 4000 area at lightness 255 sums to 4,080,000,000, past a
    // 32-bit int.
    long long sum = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            sum += image.pixelColor(x, y).lightness();
    // Integer mean: a 2 by 2 area with lightnesses 0, 0, 255 and 255 sums to 510 and gives 127.
    return inside.isEmpty() ? 0 : int(sum / (qint64(inside.width()) * inside.height()));
}

QToolButton* rowButton(const RackDeviceItem& row, const char* name)
{
    return namedChild<QToolButton>(&row, name);
}

}  // namespace

// Each test starts from one controller placed at a fixed address and already ready, with its rack
// row at hand.
class DeviceDialogTest : public DeviceControllerTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, since it provides the simulated device that place and
        // waitReady use.
        DeviceControllerTest::SetUp();
        ctr = &place(QStringLiteral("10.0.0.2"));
        // A fatal failure here stops the test before its body runs, so test bodies may use ctr and
        // row without null checks.
        ASSERT_TRUE(waitReady(*ctr));
        row = ctr->view();
    }

    // Runs `edit` inside the dialog the click opens, then compares what
    // the device received with the packets, in order.
    void expectPackets(const std::vector<std::string>& packets)
    {
        // All of the expected list is compared at once, so a missing, extra or reordered packet
        // fails the check.
        std::vector<Bytes> expected;
        for (const std::string& packet : packets)
            expected.push_back(hex(packet));
        // The expected count goes to settledCommands as well, so it knows how many commands to
        // collect before the comparison.
        EXPECT_EQ(settledCommands(*device, expected.size()), expected);
    }

    // Both stay null until SetUp has placed the controller; row is the controller's view.
    CtrDevice* ctr = nullptr;
    RackDeviceItem* row = nullptr;
};

TEST_F(DeviceDialogTest, DelaysAndGainsShowEveryOutputAndSendEachEdit)
{
    QStringList names;
    std::vector<Bytes> sentOnOpening;
    // The callback runs while the dialog is open; what it records is checked after the click, once
    // dialogsRun shows it ran.
    onDialog = [&](QDialog& dialog) {
        // Anything the device receives before the first edit is taken here, so the test can prove
        // that opening sends nothing.
        sentOnOpening = settledCommands(*device);
        auto& form = dynamic_cast<FormDeGainEditor&>(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Delays and Gains"));
        // Walks the header labels from column 1 to the first cell without a QLabel, collecting one
        // name per output.
        for (int column = 1; auto* label = gridWidget<QLabel>(form, 0, column); ++column)
            names << label->text();
        // The sixth output has no gain node: no fader in its column.
        EXPECT_FALSE(gridWidget<VolWidget>(form, 1, 6));
        ASSERT_TRUE(gridWidget<DoubleSpinEx>(form, 2, 6));
        EXPECT_DOUBLE_EQ(gridWidget<DoubleSpinEx>(form, 2, 6)->value(), 1.25);
        // The faders' meters follow the outputs' levels while it is open.
        auto* meter = namedChild<VolIndicatorWidget>(namedChild<VolWidget>(&form, "gain33"), "frame");
        ASSERT_TRUE(meter);
        // Resetting the meter first means the wait passes only if a fresh level reaches it while
        // the dialog is open.
        meter->setValue(0.0f);
        EXPECT_TRUE(waitUntil([&] { return meter->value() > 0.0f; }));
        // These two edits, gain then delay, produce the two packets expected after the click, in
        // that order.
        namedChild<QSlider>(namedChild<VolWidget>(&form, "gain33"), "verticalSlider")->setValue(-20);
        namedChild<DoubleSpinEx>(&form, "delay34")->setValue(2.5);
        const QImage picture = saveFormSnapshot(&form, QStringLiteral("delays_gains"), QStringLiteral("trellane"));
        const QStringList blank = textsNotDrawn(picture, &form);
        EXPECT_TRUE(blank.isEmpty()) << blank.join(QLatin1Char(' ')).toStdString();
        // More than 20 vivid pixels inside the meter's area count as a lit meter.
        EXPECT_GT(vividPixels(picture, areaOf(&form, meter)), 20) << "the lit meter";
    };
    // Settling before the click keeps commands from placing the device out of sentOnOpening.
    settleDevice(*device);
    row->setSysViewMode(tl::SysViewModes::Delay);
    QTest::mouseClick(rowButton(*row, "buttonDelay4"), Qt::LeftButton);
    ASSERT_EQ(dialogsRun, 1);
    EXPECT_TRUE(sentOnOpening.empty());
    EXPECT_EQ(names, QStringList({"Sub L", "Sub R", "Top L", "Top R", "Fill L", "Fill R"}));
    // The first packet carries the gain edit and the second the delay edit, the same order as in
    // the callback.
    expectPackets({parameter("00 00 02 61", "00 00 00 C0"), parameter("00 00 03 62", "00 00 20 40")});
    // The read-back preset keeps the edits, and the row shows them.
    EXPECT_FLOAT_EQ(std::dynamic_pointer_cast<kl::models::ModelNode>(ctr->findChannel(33)->nodeByType(NodeGain))
                        ->floatValue(),
                    -2.0f);
    EXPECT_EQ(rowButton(*row, "buttonGain2")->text(), QStringLiteral("-2.0"));
    // The delay of 2.5 shows on the row with two decimals.
    EXPECT_EQ(rowButton(*row, "buttonDelay3")->text(), QStringLiteral("2.50"));
}

TEST_F(DeviceDialogTest, TheMixerOfAnInputEditsTheInputsItHoldsOnly)
{
    // Collects log messages for the check on dropped reports at the end.
    LogCapture log;
    std::vector<Bytes> sentOnOpening;
    onDialog = [&](QDialog& dialog) {
        sentOnOpening = settledCommands(*device);
        auto& form = dynamic_cast<FormInputMixer&>(dialog);
        EXPECT_EQ(namedChild<QLabel>(&form, "labelTitle")->text(), QStringLiteral("Analog B"));
        // Two inputs: faders 3 and 4 have nothing behind them.
        EXPECT_TRUE(namedChild<VolWidget>(&form, "gain2")->isEnabled());
        EXPECT_FALSE(namedChild<VolWidget>(&form, "gain3")->isEnabled());
        EXPECT_FALSE(namedChild<VolWidget>(&form, "gain4")->isEnabled());
        // Slider position -30 on fader 2 becomes -3.0 at mixer input index 1, as read back below.
        namedChild<QSlider>(namedChild<VolWidget>(&form, "gain2"), "verticalSlider")->setValue(-30);
        QTest::mouseClick(namedChild<QPushButton>(namedChild<VolWidget>(&form, "gain1"), "pushButtonMute"),
                          Qt::LeftButton);
        // What a disabled fader could still report is dropped.
        emit form.gainValueChanged(2, -10.0f);
        emit form.muteChanged(3, true);
        const QImage picture = saveFormSnapshot(&form, QStringLiteral("input_mixer"), QStringLiteral("trellane"));
        const QStringList blank = textsNotDrawn(picture, &form);
        EXPECT_TRUE(blank.isEmpty()) << blank.join(QLatin1Char(' ')).toStdString();
        // The muted inputs' buttons say so in red, the others do not.
        for (const auto& [fader, muted] : {std::pair{"gain1", true}, {"gain2", true}, {"gain3", false}}) {
            const auto* mute = namedChild<QPushButton>(namedChild<VolWidget>(&form, fader), "pushButtonMute");
            // More than 5 pixels close to red inside the mute button's area count as a red button.
            EXPECT_EQ(pixelsLike(picture.copy(areaOf(&form, mute)), Qt::red) > 5, muted) << fader;
        }
    };
    settleDevice(*device);
    row->setViewMode(tl::SetupViewModes::Input);
    // The icon is drawn before any edit so it can be compared with the one drawn afterwards.
    const QImage before = namedChild<QPushButton>(row, "buttonInputMixer2")->icon().pixmap(52, 18).toImage();
    QTest::mouseClick(namedChild<QPushButton>(row, "buttonInputMixer2"), Qt::LeftButton);
    ASSERT_EQ(dialogsRun, 1);
    EXPECT_TRUE(sentOnOpening.empty());
    // Input 2's gain as a float at band 1, input 1's mute as the integer 1.
    expectPackets({parameter("00 01 01 41", "00 00 40 C0"), parameter("01 00 01 41", "01 00 00 00")});
    // The mixer behind buttonInputMixer2 is read back from channel 1, with its inputs counted from
    // 0.
    const auto mixer = std::dynamic_pointer_cast<kl::models::ModelNodeMixer>(ctr->findChannel(1)->nodeByType(NodeMixer));
    EXPECT_FLOAT_EQ(mixer->inputGain(1), -3.0f);
    EXPECT_EQ(mixer->inputMute(0), 1);
    // The test expects exactly one such line for the two dropped reports.
    EXPECT_EQ(log.messages().filter(QStringLiteral("The mixer holds no input")).size(), 1);
    EXPECT_NE(namedChild<QPushButton>(row, "buttonInputMixer2")->icon().pixmap(52, 18).toImage(), before)
        << "the row's picture follows the edits";
}

namespace {
// A running preset from a device that is not ours: markup in its names and
// mixer gains that no fader holds.
QByteArray outsidePreset()
{
    // Non-finite and extreme values sit beside a NaN; the first mixer holds four inputs and the
    // second two, matching the knobs checked in the test below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PresetStream stream;
    stream.add(createPresetHeader("<i>Hall</i>", DeviceM3xV, 2, 6, 0, 0, 0))
        .add(devicepresets::channel("<b>In A</b>", 0))
        .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                      {mixerInput("<b>x</b>", nan), mixerInput("Big", 1e30f),
                                       mixerInput("Small", -1e30f), mixerInput("Inf", inf)}))
        .add(devicepresets::channel("In B", 1))
        .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                      {mixerInput("-Inf", -inf), mixerInput("Max", std::numeric_limits<float>::max())}));
    return stream.bytes();
}

// True when the label shows its text as it is: every character, markup
// included, takes room.
bool showsAsText(const QLabel* label)
{
    // Rich text would render the tags as formatting and take less room than the raw string, so
    // both the format and the width are checked.
    return label->textFormat() == Qt::PlainText &&
           label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(label->text());
}
}  // namespace

TEST_F(DeviceControllerTest, GainsNoFaderHoldsAndMarkupInNamesFromTheDeviceStayHarmless)
{
    // The preset is set on the device before placing, so the controller reads it while coming up.
    device->setCurrentPreset(toBytes(outsidePreset()));
    CtrDevice& ctr = place(QStringLiteral("10.0.0.2"), QStringLiteral("<b>Amp</b>"));
    // The wait also expects the preset's name exactly as stored, tags included.
    ASSERT_TRUE(waitReady(ctr, QStringLiteral("<i>Hall</i>")));
    RackDeviceItem* row = ctr.view();
    EXPECT_TRUE(showsAsText(namedChild<QLabel>(row, "panelSysPreset")));
    EXPECT_TRUE(showsAsText(namedChild<QLabel>(row, "lblDevType")));

    // The knobs of gains beyond the fader sit at its ends, a NaN's at the
    // bottom (four inputs 15 pixels apart from x = 3, two 46 apart): beside
    // each fader's line its knob's end is dark and the other end is clear.
    const QImage first = namedChild<QPushButton>(row, "buttonInputMixer1")->icon().pixmap(52, 18).toImage();
    const QImage second = namedChild<QPushButton>(row, "buttonInputMixer2")->icon().pixmap(52, 18).toImage();
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Knob lines: the first icon at x = 3, 18, 33 and 48 (3 plus 15 per input), the second at 3
    // and 49 (3 plus 46).
    const struct
    {
        const char* gain;
        const QImage& picture;
        int line;
        bool top;
    } knobs[] = {
        {"NaN", first, 3, false},        {"1e30", first, 18, true},       {"-1e30", first, 33, false},
        {"infinity", first, 48, true},   {"-infinity", second, 3, false}, {"the largest float", second, 49, true},
    };
    for (const auto& knob : knobs) {
        // Samples the column just left of the line, at y = 1 for the top end or y = 15 for the
        // bottom end.
        EXPECT_EQ(knob.picture.pixelColor(knob.line - 1, knob.top ? 1 : 15), QColor(Qt::black)) << knob.gain;
        // The opposite end must be fully transparent.
        EXPECT_EQ(knob.picture.pixelColor(knob.line - 1, knob.top ? 15 : 1).alpha(), 0)
            << knob.gain << ": the knob fills no more than its end";
    }

    onDialog = [&](QDialog& dialog) {
        // The channel name keeps its tags as text.
        EXPECT_EQ(namedChild<QLabel>(&dialog, "labelTitle")->text(), QStringLiteral("<b>In A</b>"));
        EXPECT_TRUE(showsAsText(namedChild<QLabel>(&dialog, "labelTitle")));
        const auto* fader = namedChild<VolWidget>(&dialog, "gain1");
        EXPECT_EQ(namedChild<QLabel>(fader, "labelTitle")->text(), QStringLiteral("<b>x</b>"));
        EXPECT_TRUE(showsAsText(namedChild<QLabel>(fader, "labelTitle")));
        const QImage picture = saveFormSnapshot(&dialog, QStringLiteral("input_mixer_outside"), QStringLiteral("trellane"));
        EXPECT_EQ(picture.size(), dialog.size());
    };
    row->setViewMode(tl::SetupViewModes::Input);
    QTest::mouseClick(namedChild<QPushButton>(row, "buttonInputMixer1"), Qt::LeftButton);
    EXPECT_EQ(dialogsRun, 1);
}

TEST_F(DeviceDialogTest, RoutingHasAColumnPerRoutingNodeAndSendsToItsChannel)
{
    LogCapture log;
    std::vector<Bytes> sentOnOpening;
    onDialog = [&](QDialog& dialog) {
        sentOnOpening = settledCommands(*device);
        // Two inputs, each followed by three crossover bands, give eight source rows.
        const QStringList labels = {"INPUT 1", "XOVER1 LOW", "XOVER1 MID", "XOVER1 HI",
                                    "INPUT 2", "XOVER2 LOW", "XOVER2 MID", "XOVER2 HI"};
        for (int r = 0; r < labels.size(); ++r) {
            ASSERT_TRUE(gridWidget<QLabel>(dialog, r, 0));
            EXPECT_EQ(gridWidget<QLabel>(dialog, r, 0)->text(), labels[r]);
        }
        // No ninth row exists.
        EXPECT_FALSE(gridWidget<QLabel>(dialog, 8, 0));
        // Output 4 has no routing node: five columns, each headed by its
        // own output's number.
        const QStringList outputs = {"1", "2", "3", "5", "6"};
        for (int c = 0; c < outputs.size(); ++c)
            EXPECT_EQ(gridWidget<QToolButton>(dialog, 0, c + 1)->text(), outputs[c]);
        EXPECT_FALSE(gridWidget<QToolButton>(dialog, 0, 6));
        // Output 5's stored mask has two sources.
        EXPECT_TRUE(gridWidget<QToolButton>(dialog, 0, 4)->isChecked());
        EXPECT_TRUE(gridWidget<QToolButton>(dialog, 1, 4)->isChecked());
        // Row 5 of column 1 selects XOVER2 LOW for output 1.
        QTest::mouseClick(gridWidget<QToolButton>(dialog, 5, 1), Qt::LeftButton);
        // Row 2 of column 4 selects XOVER1 MID for output 5, replacing both of its stored sources.
        QTest::mouseClick(gridWidget<QToolButton>(dialog, 2, 4), Qt::LeftButton);
        EXPECT_FALSE(gridWidget<QToolButton>(dialog, 0, 4)->isChecked()) << "a click leaves one source";
        EXPECT_FALSE(gridWidget<QToolButton>(dialog, 1, 1)->isChecked());
        const QImage picture = saveFormSnapshot(&dialog, QStringLiteral("routing"), QStringLiteral("trellane"));
        const QStringList blank = textsNotDrawn(picture, &dialog);
        EXPECT_TRUE(blank.isEmpty()) << blank.join(QLatin1Char(' ')).toStdString();
        // Every checked source is drawn darker than every other.
        int lightestChecked = 0;
        int darkestUnchecked = 255;
        for (int r = 0; r < labels.size(); ++r)
            for (int c = 1; auto* button = gridWidget<QToolButton>(dialog, r, c); ++c) {
                const int lightness = meanLightness(picture, areaOf(&dialog, button));
                if (button->isChecked())
                    lightestChecked = std::max(lightestChecked, lightness);
                else
                    darkestUnchecked = std::min(darkestUnchecked, lightness);
            }
        // Checked buttons must be at least 11 lightness steps darker than the lightest unchecked
        // one.
        EXPECT_LT(lightestChecked + 10, darkestUnchecked);
    };
    settleDevice(*device);
    row->setViewMode(tl::SetupViewModes::Routing);
    QTest::mouseClick(rowButton(*row, "buttonRouting2"), Qt::LeftButton);
    ASSERT_EQ(dialogsRun, 1);
    EXPECT_TRUE(sentOnOpening.empty());
    // Row 5 of output 1: mask 32 to channel 32; row 2 of the fourth column:
    // mask 4 to output 5's channel 36.
    expectPackets({parameter("00 00 09 60", "20 00 00 00"), parameter("00 00 09 64", "04 00 00 00")});
    QStringList labels;
    // Reads each output's routing button on the row; output 4, having no routing node, shows an
    // empty label.
    for (int n = 1; n <= RackDeviceItem::outputCount; ++n)
        labels << rowButton(*row, QStringLiteral("buttonRouting%1").arg(n).toLatin1().constData())->text();
    EXPECT_EQ(labels, QStringList({"L2", "L2", "M1", "", "M1", "I1"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Routing of 6 outputs shows the 5 outputs that have a routing node")));
}

TEST(DeviceRouting, RowsStopAtWhatAMaskCarriesAndNothingIsSentWithoutACommunicator)
{
    // Nine inputs would need 36 rows; a 32-bit mask carries 32.
    kl::models::ModelPreset preset;
    QByteArray bytes = devicepresets::mainHall();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(preset.loadFromFile(buffer));
    // The routing nodes of the preset's outputs; the form's columns follow this list.
    const std::vector<tl::ChannelNode> nodes = tl::outputNodes(preset, NodeRouting);
    // No communicator and nine inputs, so the form would need more rows than a mask has bits.
    tl::CtrRouting routing(nullptr, 9, 6, nodes);
    int rows = -1;
    // Replaces running the dialog modally: counts label rows, then clicks the last row in column 2
    // and accepts.
    UserPrompts::setDialogRunner([&](QDialog& dialog) {
        for (rows = 0; gridWidget<QLabel>(dialog, rows, 0); ++rows) {
        }
        // Row 31 is the highest bit a 32-bit mask carries.
        QTest::mouseClick(gridWidget<QToolButton>(dialog, 31, 2), Qt::LeftButton);
        EXPECT_FALSE(gridWidget<QToolButton>(dialog, 32, 2));
        return int(QDialog::Accepted);
    });
    routing.showForm();
    // Resetting the runner keeps later tests from reaching this callback.
    UserPrompts::setDialogRunner(nullptr);
    EXPECT_EQ(rows, FormRouting::maxRows);
    // Compared as unsigned, since 1 << 31 does not fit a signed 32-bit value.
    EXPECT_EQ(uint32_t(nodes[1].node->intValue()), 1u << 31);
}
