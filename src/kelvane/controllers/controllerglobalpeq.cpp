/*
 * Builds and runs the dialog that edits every channel at once. It holds a tab with a PEQ editor
 * for each channel that offers one, and a grid with one row each for mute, gain and polarity and
 * one column per channel. Each widget is mapped to its channel in a member map, and the slots find
 * the channel through the signal's sender. showForm fills the maps and clears them before it
 * returns, so a slot called outside it finds no channel.
 */
#include "kelvane/controllers/controllerglobalpeq.h"

#include "common/forms/doublespinex.h"
#include "common/forms/formeditorpeq.h"
#include "common/forms/formglobalpeq.h"
#include "common/models/appsettings.h"
#include "common/models/tables.h"
#include "kelvane/controllers/controllerchannel.h"
#include "kelvane/controllers/controllernodepeq.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindowbase.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QToolButton>

namespace kl::controllers {

namespace {
// Grid rows; column 0 holds the row labels, and each channel takes one column after it.
constexpr int ROW_MUTE = 0;
constexpr int ROW_GAIN = 1;
constexpr int ROW_POLARITY = 2;
}  // namespace

ControllerGlobalPEQ::ControllerGlobalPEQ(std::vector<std::shared_ptr<ControllerChannel>> channels)
    : m_channels(std::move(channels))
{
}

ControllerGlobalPEQ::~ControllerGlobalPEQ() = default;

void ControllerGlobalPEQ::showForm()
{
    // Tracked: the main window deletes it when it goes first.
    const QPointer<FormGlobalPEQ> form = new FormGlobalPEQ(Kernel::mainWindow());
    QGridLayout* grid = form->controlsLayout();
    grid->addWidget(new QLabel(tr("Mute"), form), ROW_MUTE, 0);
    grid->addWidget(new QLabel(tr("Gain"), form), ROW_GAIN, 0);
    grid->addWidget(new QLabel(tr("Polarity"), form), ROW_POLARITY, 0);

    // Each deletes its tab's editor when released.
    std::vector<std::shared_ptr<ControllerNodePEQ>> peqControllers;
    int column = 1;
    for (const std::shared_ptr<ControllerChannel>& channel : m_channels) {
        // A channel without a PEQ controller gets no tab, and no editor of it reaches
        // onChannelGainChanged or onChannelDelayChanged.
        if (auto peq = channel->createPeqController()) {
            FormEditorPEQ* editor = peq->createTabForm(form);
            form->addTab(editor, channel->channelName());
            editor->setGain(channel->gain());
            editor->setDelay(channel->delay());
            // Connected after the values are shown, so showing them changes
            // nothing.
            connect(editor, &FormEditorPEQ::gainChanged, this, &ControllerGlobalPEQ::onChannelGainChanged);
            connect(editor, &FormEditorPEQ::delayChanged, this, &ControllerGlobalPEQ::onChannelDelayChanged);
            peqControllers.push_back(std::move(peq));
            // Maps the editor to its channel, so the gain and delay slots can find the channel by
            // sender.
            m_editors[editor] = channel;
        }
        // A channel without these nodes keeps its column, left empty.
        if (channel->hasMute())
            grid->addWidget(createMuteButton(channel, form), ROW_MUTE, column);
        if (channel->hasGain())
            grid->addWidget(createGainEdit(channel, form), ROW_GAIN, column);
        if (channel->hasPolarity())
            grid->addWidget(createPolarityButton(channel, form), ROW_POLARITY, column);
        ++column;
    }
    // The spacer goes in the column after the last channel and pushes the columns left. Example:
    // three channels fill columns 1 to 3, and the spacer takes column 4.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), ROW_MUTE, column);

    // The widget maps must stay filled until this returns, since every slot looks up its sender in
    // them.
    Kernel::runDialog(*form);

    // The editors have the window as Qt parent too: their controllers
    // delete them first, then the window goes with what is left.
    peqControllers.clear();
    // When the main window has already deleted the form, the QPointer is null and this delete does
    // nothing.
    delete form.data();
    // Cleared so that a later showForm starts empty and no entry points to a deleted widget.
    m_editors.clear();
    m_muteButtons.clear();
    m_gainEdits.clear();
    m_polarityButtons.clear();
}

// The checkable button used for both the mute and the polarity toggles; checked only sets the
// state it starts in.
QToolButton* ControllerGlobalPEQ::createToggle(const QString& text, bool checked, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setStyleSheet(checkedToolButtonStyle);
    button->setMinimumSize(0, 30);
    button->setCheckable(true);
    button->setChecked(checked);
    return button;
}

QToolButton* ControllerGlobalPEQ::createMuteButton(const std::shared_ptr<ControllerChannel>& channel,
                                                   QWidget* parent)
{
    // Shown checked only when the channel's mute is exactly 1.0f; onMuteClicked writes back 1.0f
    // or 0.0f.
    QToolButton* button = createToggle(channel->channelName(), channel->mute() == 1.0f, parent);
    connect(button, &QToolButton::clicked, this, &ControllerGlobalPEQ::onMuteClicked);
    m_muteButtons[button] = channel;
    return button;
}

DoubleSpinEx* ControllerGlobalPEQ::createGainEdit(const std::shared_ptr<ControllerChannel>& channel,
                                                  QWidget* parent)
{
    auto* edit = new DoubleSpinEx(parent);
    // The range comes from AppSettings for the gain key, with defaultGainRange passed as its
    // default.
    edit->setParamRange(AppSettings::instance().paramRange(paramKeyGain, defaultGainRange));
    // Set before the connect below, so showing the value reaches no slot of this object.
    edit->setValue(channel->gain());
    connect(edit, &DoubleSpinEx::changed, this, &ControllerGlobalPEQ::onGainValueChanged);
    m_gainEdits[edit] = channel;
    return edit;
}

QToolButton* ControllerGlobalPEQ::createPolarityButton(const std::shared_ptr<ControllerChannel>& channel,
                                                       QWidget* parent)
{
    QToolButton* button = createToggle(tr("Inv"), channel->polarity() == 1.0f, parent);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, &ControllerGlobalPEQ::onPolarityClicked);
    m_polarityButtons[button] = channel;
    return button;
}

std::shared_ptr<ControllerChannel> ControllerGlobalPEQ::channelOfSender(const ChannelMap& map) const
{
    // sender() is null outside a signal call, and a widget that is not in the map finds nothing;
    // in both cases the slots do nothing.
    const auto found = map.find(sender());
    return found == map.end() ? nullptr : found->second;
}

void ControllerGlobalPEQ::onMuteClicked(bool checked)
{
    if (const auto channel = channelOfSender(m_muteButtons))
        channel->setMute(checked ? 1.0f : 0.0f);
}

void ControllerGlobalPEQ::onGainValueChanged(double value)
{
    if (const auto channel = channelOfSender(m_gainEdits))
        channel->setGain(float(value));
}

void ControllerGlobalPEQ::onPolarityClicked(bool checked)
{
    if (const auto channel = channelOfSender(m_polarityButtons))
        channel->setPolarity(checked ? 1.0f : 0.0f);
}

// Mirrors the editor's gain into the grid's gain edit of the same channel. It sets no gain on the
// channel itself here, stops at the first match, and does nothing when the channel has no gain
// edit.
void ControllerGlobalPEQ::onChannelGainChanged(float value)
{
    const auto channel = channelOfSender(m_editors);
    if (!channel)
        return;
    for (const auto& [edit, owner] : m_gainEdits) {
        if (owner == channel) {
            // The gain map holds only widgets made by createGainEdit, so the cast holds.
            static_cast<DoubleSpinEx*>(edit)->setValue(value);
            return;
        }
    }
}

// Delay has no grid widget, so the editor's delay goes to the channel directly.
void ControllerGlobalPEQ::onChannelDelayChanged(float value)
{
    if (const auto channel = channelOfSender(m_editors))
        channel->setDelay(value);
}

}  // namespace kl::controllers
