// voxtrel's windows and dialogs on a 1280 x 800 screen, each opened as the
// program opens it, with the largest preset a device holds: two inputs and
// six outputs, every node there is, 31 bands in every PEQ.
#include "common/forms/formdeviceslist.h"
#include "common/forms/userprompts.h"
#include "tests/common/forms/windowfit.h"
#include "tests/common/forms/windowmenus.h"
#include "tests/kelvane/controllers/presetfixture.h"
#include "tests/kelvane/windowfixture.h"

#include <QDialog>
#include <QPushButton>

namespace {

QByteArray largestPreset()
{
    using presetfixture::limiterExtNode;
    const std::array<float, 7> limiter = {-3.0f, 50.0f, 1000.0f, 0.0f, -6.0f, 100.0f, 12.0f};
    PresetStream stream;
    stream.add(createPresetHeader("Largest", DeviceM3xV, 2, 6, 0, 0, 0));
    for (int32_t i = 0; i < 2; ++i)
        stream.add(createChannelRecord(i == 0 ? "Analog input A" : "Analog input B", i))
            .add(createNodeRecord("Gain", NodeGain, -2.5f))
            .add(createNodeRecord("Delay", NodeDelay, 0.8f))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createPEQRecord("PEQ", 31))
            .raw(entriesNode<MIXER_INPUT>("Mixer", NodeMixer,
                                          {mixerInput("Analog 1", 0.0f), mixerInput("Analog 2", -3.5f),
                                           mixerInput("AES L", -12.0f), mixerInput("AES R", -96.0f, true)}))
            .add(createNodeRecord("Inv", NodePolarity, 0.0f));
    for (int32_t n = 0; n < 6; ++n)
        stream.add(createChannelRecord("Delay tower out", 32 + n))
            .add(createNodeRecord("Gain", NodeGain, -1.5f))
            .add(createNodeRecord("Delay", NodeDelay, 0.5f))
            .add(createNodeRecord("Limiter", NodeLimiter, -6.0f))
            .add(createNodeRecord("Mute", NodeMute, 0.0f))
            .add(createNodeRecord("Inv", NodePolarity, 0.0f))
            .add(createNodeRecord("Routing", NodeRouting, 0.0f))
            .add(createXOverRecord("XOver", 3))
            .raw(limiterExtNode("Limiter", limiter))
            .add(createPEQRecord("PEQ", 31));
    return stream.bytes();
}

class WindowsFitTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(kl::Kernel::loadPresetFromMemory(largestPreset()));
        window->updateState();  // enables the Routing and Parametric EQ buttons
    }

    // The button of a strip's node: the first input's mixer (4), the first
    // output's crossover (6) and limiter (7), counted after the header.
    QPushButton* stripButton(bool output, int index) const
    {
        const auto rows = strips(output ? window->outputGroupBox() : window->inputGroupBox());
        QWidget* widget = rows.at(0)->itemAt(index)->widget();
        auto* button = qobject_cast<QPushButton*>(widget);
        return button ? button : widget->findChild<QPushButton*>();
    }

    // Every window of the table's voxtrel column, opened as the program
    // opens it.
    std::map<std::string, windowfit::Opener> windows()
    {
        using windowfit::openedBy;
        return {
            // Its strips take what the screen leaves them (here the offscreen
            // platform's 800 pixels, under a desktop its own width).
            {"main window", [this](const auto& check) { check(*window); }},
            // As the scan fills it: more devices than it has room for.
            {"devices list",
             [this](const auto& check) {
                 FormDevicesList dialog(window.get());
                 for (int i = 0; i < 64; ++i)
                     dialog.addDevice(DeviceM3xV, QStringLiteral("10.0.0.%1").arg(i + 2),
                                      QStringLiteral("Delay tower stage left %1").arg(i + 1));
                 check(dialog);
             }},
            {"configuration dialog", openedBy([this] { action("actionConfig")->trigger(); })},
            {"log viewer", openedBy([this] { action("actionShowLog")->trigger(); })},
            {"parametric EQ window", openedBy([this] { window->peqButton()->click(); })},
            {"crossover editor", openedBy([this] { stripButton(true, 6)->click(); })},
            {"input mixer", openedBy([this] { stripButton(false, 4)->click(); })},
            {"limiter editor", openedBy([this] { stripButton(true, 7)->click(); })},
            {"routing matrix", openedBy([this] { window->routingButton()->click(); })},
        };
    }
};

}  // namespace

TEST_F(WindowsFitTest, EveryWindowOfVoxtrelFitsTheScreen)
{
    const ProgramLook look;
    windowfit::expectProgramWindowsFit(windowfit::Program::Voxtrel, windows());
}

// A hidden tool bar had no way back; an entry without text says nothing.
TEST_F(WindowsFitTest, NoMenuOfVoxtrelHidesItsToolBarOrShowsAnEntryWithoutText)
{
    windowmenus::expectProgramMenusWhole(windowfit::Program::Voxtrel, windows());
}

