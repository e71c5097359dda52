/*
 * Exercises preset loading, saving and live updates through `Kernel` against the window built by
 * `WindowFixture`. Each test first loads the stage fixture, from memory or from a file, so that
 * `Kernel` holds a current preset and the window's input and output group boxes hold its strips.
 * It then inspects the model, the widgets or the log. The failure tests check three things: what a
 * failed load leaves as the current preset and on screen, that a failed save leaves the file on
 * disk as it was, and that levels emitted from another thread reach only the live channel they
 * name.
 */
#include "common/forms/channelinfo.h"
#include "common/forms/doublespinex.h"
#include "common/forms/levelindicator.h"
#include "common/forms/valueinput.h"
#include "kelvane/controllers/controllerdevicestate.h"
#include "kelvane/controllers/controllernode.h"
#include "tests/kelvane/windowfixture.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/testprinters.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <QDir>

#include <thread>

using kl::Kernel;
using kl::controllers::ControllerPreset;

namespace {
// Registered during static initialisation so that gtest sets up the temporary settings before any
// test runs; the pointer is kept only so the call has somewhere to go.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new TempSettingsEnvironment);

class PresetControllerTest : public WindowFixture
{
};

// Finds the header's child named `levelIndicator` and dereferences it without a check, so a header
// lacking that child ends the test with a crash rather than a failure.
float meterLevel(ChannelInfo* header)
{
    return header->findChild<LevelIndicator*>(QStringLiteral("levelIndicator"))->value();
}
}  // namespace

TEST_F(PresetControllerTest, FixtureBuildsItsStripsAndControlsAndLogsTheUnknownChannel)
{
    LogCapture capture;
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    // The two spaces before 40 are part of the expected text, so the line must match the logger's
    // spacing exactly; the stage fixture holds one channel of a type the controller cannot build.
    EXPECT_TRUE(capture.contains(QStringLiteral("Unsupported channel type:  40")));

    const auto inputs = strips(window->inputGroupBox());
    const auto outputs = strips(window->outputGroupBox());
    ASSERT_EQ(inputs.size(), 2);
    ASSERT_EQ(outputs.size(), 2);
    // Each strip holds one widget more than the fixture's count for that channel.
    EXPECT_EQ(stripWidgetCount(inputs[0]), 1 + presetfixture::STAGE_WIDGETS_IN_A);
    EXPECT_EQ(stripWidgetCount(inputs[1]), 1 + presetfixture::STAGE_WIDGETS_IN_B);
    EXPECT_EQ(stripWidgetCount(outputs[0]), 1 + presetfixture::STAGE_WIDGETS_OUT_1);
    EXPECT_EQ(stripWidgetCount(outputs[1]), 1 + presetfixture::STAGE_WIDGETS_OUT_2);

    const auto preset = Kernel::currentPreset();
    ASSERT_EQ(preset->channels().size(), 4u);
    const auto& inA = preset->channels()[0];
    const auto& inB = preset->channels()[1];
    const auto& out1 = preset->channels()[2];
    EXPECT_EQ(inA->channelName(), QStringLiteral("In A"));
    EXPECT_FLOAT_EQ(inA->gain(), -3.5f);
    // Mute is stored as a float, and the loaded value must be exactly 1.0, the value the mute
    // button below shows as checked.
    EXPECT_FLOAT_EQ(inA->mute(), 1.0f);
    EXPECT_FALSE(inA->hasPolarity());
    EXPECT_FALSE(inB->hasGain());  // hidden
    EXPECT_EQ(out1->channelId(), 32);

    // Widgets show the stored values: a mute of exactly 1.0 is checked, a
    // polarity of 0.5 is not; the delay of an output uses the output range.
    auto* inAMute = qobject_cast<QPushButton*>(inputs[0]->itemAt(3)->widget());
    ASSERT_TRUE(inAMute);
    EXPECT_TRUE(inAMute->isCheckable());
    EXPECT_TRUE(inAMute->isChecked());
    auto* inBPolarity = qobject_cast<QPushButton*>(inputs[1]->itemAt(1)->widget());
    ASSERT_TRUE(inBPolarity);
    EXPECT_FALSE(inBPolarity->isChecked());
    auto* inAMixer = qobject_cast<QPushButton*>(inputs[0]->itemAt(4)->widget());
    ASSERT_TRUE(inAMixer);
    EXPECT_EQ(inAMixer->text(), QStringLiteral("Mixer"));
    EXPECT_FALSE(inAMixer->isCheckable());
    auto* inADelay = qobject_cast<ValueInput*>(inputs[0]->itemAt(2)->widget());
    auto* out1Delay = qobject_cast<ValueInput*>(outputs[0]->itemAt(2)->widget());
    ASSERT_TRUE(inADelay && out1Delay);
    EXPECT_EQ(inADelay->button()->text(), QStringLiteral("Delay"));
    EXPECT_DOUBLE_EQ(inADelay->spinBox()->maximum(), 10000.0);
    EXPECT_DOUBLE_EQ(out1Delay->spinBox()->maximum(), 32.0);
    EXPECT_DOUBLE_EQ(out1Delay->spinBox()->value(), 2.0);
    EXPECT_TRUE(preset->hasRouting());
}

TEST_F(PresetControllerTest, ChannelHelpersReachTheFirstNodeOfTheirKindOnly)
{
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    const auto preset = Kernel::currentPreset();
    const auto& inB = preset->channels()[1];
    inB->setGain(6.0f);  // its gain node is hidden: no controller, no change
    EXPECT_FLOAT_EQ(inB->gain(), 0.0f);
    // Polarity 2.0 is stored and also reaches the strip's button, which is now checked where the
    // fixture's 0.5 left it unchecked.
    inB->setPolarity(2.0f);
    EXPECT_FLOAT_EQ(inB->polarity(), 2.0f);
    auto* polarity = qobject_cast<QPushButton*>(strips(window->inputGroupBox())[1]->itemAt(1)->widget());
    EXPECT_TRUE(polarity->isChecked());

    const auto& out1 = preset->channels()[2];
    out1->setDelay(3.0f);
    EXPECT_FLOAT_EQ(out1->delay(), 3.0f);
    // `findNode` returns the first node of the requested type; out 1 has a crossover node but no
    // PEQ or routing node, so those two lookups give null.
    EXPECT_EQ(out1->findNode(NodeXOver)->nodeType(), NodeXOver);
    EXPECT_FALSE(out1->findNode(NodePEQ));
    EXPECT_FALSE(out1->findNode(NodeRouting));
}

TEST_F(PresetControllerTest, NoVisibleRoutingNodeLeavesRoutingDisabled)
{
    // The `false` variant of the stage fixture has no visible routing node, which leaves
    // `hasRouting` false.
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage(false)));
    EXPECT_FALSE(Kernel::currentPreset()->hasRouting());
    EXPECT_FALSE(window->routingButton()->isEnabled());
    // Refreshing the window state must not re-enable routing, while PEQ stays available.
    window->updateState();
    EXPECT_FALSE(window->routingButton()->isEnabled());
    EXPECT_TRUE(window->peqButton()->isEnabled());
}

TEST_F(PresetControllerTest, SavedBytesReloadIntoTheSameStructureWithTheEdits)
{
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    auto preset = Kernel::currentPreset();
    preset->channels()[0]->setGain(-12.25f);
    preset->setPresetName(QStringLiteral("Evening"));
    // The channel label is edited through its line edit in the header, found by object name, so
    // the save must pick up text typed into the widget.
    auto* shortcut = preset->channels()[2]->header()->findChild<QLineEdit*>(QStringLiteral("edtChannelLabel"));
    ASSERT_TRUE(shortcut);
    shortcut->setText(QStringLiteral("FOH"));

    QByteArray bytes;
    ASSERT_TRUE(Kernel::savePreset(bytes));
    ASSERT_TRUE(Kernel::loadPresetFromMemory(bytes));
    preset = Kernel::currentPreset();
    EXPECT_EQ(preset->presetName(), QStringLiteral("Evening"));
    EXPECT_FLOAT_EQ(preset->channels()[0]->gain(), -12.25f);
    EXPECT_EQ(preset->channels()[2]->header()->findChild<QLineEdit*>(QStringLiteral("edtChannelLabel"))->text(),
              QStringLiteral("FOH"));
    // The skipped channel stays in the model and is saved again.
    QByteArray again;
    ASSERT_TRUE(Kernel::savePreset(again));
    // Byte equality shows that save, load and save again lose nothing, including the channel no
    // strip was built for.
    EXPECT_EQ(again, bytes);
    // The old preset's strips are gone.
    EXPECT_EQ(strips(window->inputGroupBox()).size(), 2);
    EXPECT_EQ(strips(window->outputGroupBox()).size(), 2);
}

TEST_F(PresetControllerTest, LoadFailuresTable)
{
    const QString wrongPhrase = filePath(QStringLiteral("other.vxpr"));
    {
        QFile file(wrongPhrase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is encrypted with a different pass phrase, so decrypting it as a preset yields
        // no usable data.
        file.write(encryptData(presetfixture::stage(), QStringLiteral("another pass phrase")));
    }
    const QString truncated = filePath(QStringLiteral("short.vxpr"));
    {
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first 40 bytes of a validly encrypted preset: too short to decrypt to anything.
        file.write(encryptData(presetfixture::stage()).left(40));
    }
    struct Case
    {
        QString path;
        QString line;
    };
    const Case cases[] = {
        {filePath(QStringLiteral("missing.vxpr")), QStringLiteral("Failed to open preset file: ")},
        {wrongPhrase, QStringLiteral("Zero data buffer passed in ControllerPreset::loadFromMemory")},
        {truncated, QStringLiteral("Zero data buffer passed in ControllerPreset::loadFromMemory")},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        ControllerPreset preset(window.get());
        EXPECT_FALSE(preset.loadFromFile(c.path)) << c.path.toStdString();
        EXPECT_TRUE(capture.contains(c.line)) << c.path.toStdString();
        // `preloadFromFile` reports every one of these failures as -1 rather than as a device
        // type.
        EXPECT_EQ(ControllerPreset::preloadFromFile(c.path), -1);
    }
    LogCapture capture;
    // The wrong-phrase file also gets its own log line from the preload path.
    EXPECT_EQ(ControllerPreset::preloadFromFile(wrongPhrase), -1);
    EXPECT_TRUE(capture.contains(QStringLiteral("Invalid data length in ControllerPreset::preloadFromFile")));

    ControllerPreset garbage(window.get());
    EXPECT_FALSE(garbage.loadFromMemory(QByteArray("not a preset at all")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to load model from memory buffer")));
    // A failed load from memory leaves the window with no input strips.
    EXPECT_TRUE(strips(window->inputGroupBox()).isEmpty());
}

TEST_F(PresetControllerTest, AFileThatFailsToOpenKeepsTheOpenPresetBytesThatFailLeaveNone)
{
    const QString good = filePath(QStringLiteral("good.vxpr"));
    ASSERT_TRUE(presetfixture::writePresetFile(good, presetfixture::stage()));
    // Preloading reads only the device type from the file; it does not replace the current preset.
    EXPECT_EQ(ControllerPreset::preloadFromFile(good), DeviceM3xV);
    ASSERT_TRUE(Kernel::loadPresetFromFile(good));
    auto open = Kernel::currentPreset();

    QFile damaged(filePath(QStringLiteral("damaged.vxpr")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("garbage");
    damaged.close();
    EXPECT_FALSE(Kernel::loadPresetFromFile(damaged.fileName()));
    // A file that opens but does not parse leaves the same preset object current, and its strips
    // stay on screen.
    EXPECT_EQ(Kernel::currentPreset(), open);
    EXPECT_EQ(strips(window->outputGroupBox()).size(), 2);
    open.reset();

    // A failed load from memory, by contrast, clears the current preset and removes its strips.
    EXPECT_FALSE(Kernel::loadPresetFromMemory(QByteArray("garbage")));
    EXPECT_FALSE(Kernel::currentPreset());
    EXPECT_TRUE(strips(window->outputGroupBox()).isEmpty());
}

TEST_F(PresetControllerTest, AFailedSaveKeepsThePreviousFileAndReportsFailure)
{
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    const QString path = filePath(QStringLiteral("kept.vxpr"));
    ASSERT_TRUE(Kernel::savePreset(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_FALSE(before.isEmpty());

    // The disk takes no more than 64 bytes of a file: the write fails half
    // way, whatever rights the test runs with.
    Kernel::currentPreset()->setPresetName(QStringLiteral("Changed"));
    LogCapture capture;
    bool saved = true;
    {
        // The size limit covers only this save; the old file is read back after the block ends.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok());
        saved = Kernel::savePreset(path);
    }

    EXPECT_FALSE(saved);
    EXPECT_TRUE(capture.contains(QStringLiteral("Failed to write data to the file: ")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Only the original file is left in the folder: the failed save leaves no partial or temporary
    // file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({QStringLiteral("kept.vxpr")}));
}

TEST_F(PresetControllerTest, SavingWithoutAPresetFails)
{
    LogCapture capture;
    QByteArray bytes;
    EXPECT_FALSE(Kernel::savePreset(bytes));
    EXPECT_FALSE(Kernel::savePreset(filePath(QStringLiteral("none.vxpr"))));
    EXPECT_TRUE(capture.contains(QStringLiteral("Current preset is null")));
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("none.vxpr"))));
    // With no preset loaded, the device type name falls back to "Unknown".
    EXPECT_EQ(Kernel::deviceTypeName(), QStringLiteral("Unknown"));
}

TEST_F(PresetControllerTest, LevelsReachOnlyTheirChannelAndNeverAReplacedStrip)
{
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    const auto poller = Kernel::deviceState();
    ASSERT_TRUE(poller);
    const float idle = meterLevel(Kernel::currentPreset()->channels()[2]->header());
    // The signal is emitted from a joined worker thread, so delivery to the channel is queued;
    // `waitUntil` must let the GUI thread process events before channel 3 (id 33) shows 0.5, while
    // channel 2 (id 32) keeps its idle reading.
    std::thread([&] { emit poller->channelLevelChanged(33, 0.5f); }).join();
    const auto preset = Kernel::currentPreset();
    ASSERT_TRUE(waitUntil([&] { return meterLevel(preset->channels()[3]->header()) == 0.5f; }));
    EXPECT_EQ(meterLevel(preset->channels()[2]->header()), idle);

    // A level queued for the old strips arrives after they were replaced:
    // dropped, never delivered to a destroyed channel.
    std::thread([&] { emit poller->channelLevelChanged(32, 0.75f); }).join();
    ASSERT_TRUE(Kernel::loadPresetFromMemory(presetfixture::stage()));
    QCoreApplication::processEvents();
    // The new strip for id 32 still shows the idle level after the queued 0.75 has been flushed by
    // `processEvents`.
    EXPECT_EQ(meterLevel(Kernel::currentPreset()->channels()[2]->header()), idle);
}
