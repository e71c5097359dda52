/*
 * Builds and drives one device row. The constructor adds per-channel mute, routing, gain, delay
 * and polarity buttons and level meters to the designer form, and keeps each one in a list or map.
 * Setters can then reach a control by index or channel id, and slots can map the sending button
 * back to its index. The controller's setters block signals or change only state that emits on
 * user clicks, so filling the row is never reported back as a user action. m_panels holds the
 * switchable panels in a fixed order, and showPanel leaves one of them visible, so the view-mode
 * setters depend on that order.
 */
#include "trellane/widgets/rackdeviceitem.h"

#include "common/forms/levelindicator.h"
#include "common/forms/userprompts.h"
#include "trellane/widgets/formipeditor.h"
#include "trellane/widgets/resources.h"
#include "ui_rackdeviceitem.h"

#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

namespace
{
// Text of a mute button: red while muted, dark green otherwise. Set through
// the button's palette rather than a style sheet: hundreds of rows with
// style sheets make building and painting a scene several times slower.
void showMuteState(QAbstractButton* button, bool muted)
{
    // The palette is copied, then the text colour is set for both the Active and Inactive groups
    // so it stays the same when the window loses focus.
    QPalette palette = button->palette();
    const QColor text = muted ? QColor(Qt::red) : QColor(0, 85, 0);
    palette.setColor(QPalette::Active, QPalette::ButtonText, text);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
    button->setPalette(palette);
}
// The dash that setOutputGain and setOutputDelay show for an output that has no value.
const QString noValue = QStringLiteral("-");

// The Setup panels come first, one per tl::SetupViewModes value, then the
// System panels, one per tl::SysViewModes value.
constexpr int firstSysPanel = 6;
} // namespace

RackDeviceItem::RackDeviceItem(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::RackDeviceItem>())
{
    // Resources are registered before setupUi, so any ":/..." image the form names is found.
    initTrellaneResources();
    m_ui->setupUi(this);
    // The order sets the panel index: 0 to 5 are Setup, and from firstSysPanel on they are System.
    // For example, System value 2 maps to index 8, panelSysInput.
    m_panels = {m_ui->comboPreset,    m_ui->editIPAddr,     m_ui->panelInputMixer, m_ui->panelOutputLabels,
                m_ui->panelRouting,   m_ui->panelStatus,    m_ui->panelSysPreset,  m_ui->panelSysMute,
                m_ui->panelSysInput,  m_ui->panelSysOutput, m_ui->panelSysGain,    m_ui->panelSysDelay,
                m_ui->panelSysPolarity};
    // At this point no meters exist yet, so this only sets the status label and hides the network
    // label: each new row starts offline.
    setOnline(false);

    // The action sits inside the address field's trailing edge. It is the only way to change the
    // address, through onEditIPAddr.
    m_ui->editIPAddr->addAction(m_ui->actionEditIPAddress, QLineEdit::TrailingPosition);
    connect(m_ui->actionEditIPAddress, &QAction::triggered, this, &RackDeviceItem::onEditIPAddr);
    connect(m_ui->comboPreset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RackDeviceItem::onPresetSelectionChanged);
    connect(m_ui->buttonInputMixer1, &QPushButton::clicked, this, &RackDeviceItem::onInputMixerClicked);
    connect(m_ui->buttonInputMixer2, &QPushButton::clicked, this, &RackDeviceItem::onInputMixerClicked);
    connect(m_ui->buttonPower, &QToolButton::clicked, this, &RackDeviceItem::onPowerClicked);

    // The input mutes go in front of the device-number label. Inserting at numberAt + i keeps them
    // in order: the first goes at numberAt, the second at numberAt + 1, and the label moves after
    // both.
    const int numberAt = m_ui->layoutMain->indexOf(m_ui->labelDeviceNumber);
    for (int i = 0; i < inputCount; ++i) {
        QToolButton* mute = addMuteButton(firstInputId + i);
        mute->setObjectName(QStringLiteral("buttonMuteInput%1").arg(i + 1));
        m_ui->layoutMain->insertWidget(numberAt + i, mute);
    }

    // Loop index n stands for output n in every per-output list, so a setter's index selects the
    // same output's routing, gain, delay, meter and polarity control.
    for (int n = 0; n < outputCount; ++n) {
        const QString number = QString::number(n + 1);
        auto* routing = new QToolButton(m_ui->panelRouting);
        routing->setObjectName(QStringLiteral("buttonRouting") + number);
        m_ui->layoutRouting->addWidget(routing);
        m_routingButtons.push_back(routing);
        connect(routing, &QToolButton::clicked, this, &RackDeviceItem::onRoutingButton);

        // Output mutes get channel ids 32 to 37; the input mutes got 0 and 1.
        QToolButton* mute = addMuteButton(firstOutputId + n);
        mute->setObjectName(QStringLiteral("buttonMuteOutput") + number);
        m_ui->layoutOutMutes->addWidget(mute);

        // The starting texts use the same 1 and 2 decimals that setOutputGain and setOutputDelay
        // write.
        m_gainButtons.append(addValueButton(m_ui->panelSysGain, QStringLiteral("0.0")));
        m_gainButtons.last()->setObjectName(QStringLiteral("buttonGain") + number);
        m_delayButtons.append(addValueButton(m_ui->panelSysDelay, QStringLiteral("0.00")));
        m_delayButtons.last()->setObjectName(QStringLiteral("buttonDelay") + number);
        m_outputMeters.append(addMeter(m_ui->panelSysOutput));
        m_outputMeters.last()->setObjectName(QStringLiteral("meterOutput") + number);

        // The button stays checkable with a "+" until setSysPolarity shows an inverted output as
        // "-".
        auto* polarity = new QToolButton(m_ui->panelSysPolarity);
        polarity->setObjectName(QStringLiteral("buttonPolarity") + number);
        polarity->setText(QStringLiteral("+"));
        polarity->setCheckable(true);
        polarity->setMinimumSize(20, 20);
        m_ui->layoutSysPolarity->addWidget(polarity);
        m_polarityButtons.append(polarity);
        connect(polarity, &QToolButton::clicked, this, &RackDeviceItem::onSysPolarityButton);
    }
    for (int i = 0; i < inputCount; ++i) {
        m_inputMeters.append(addMeter(m_ui->panelSysInput));
        m_inputMeters.last()->setObjectName(QStringLiteral("meterInput%1").arg(i + 1));
    }
    // Only the first panel, the preset choice, shows until a view mode is set.
    showPanel(0);
}

RackDeviceItem::~RackDeviceItem() = default;

QToolButton* RackDeviceItem::addMuteButton(int channelId)
{
    // The button's parent is the row itself; the caller places it in the main layout or the
    // output-mute layout.
    auto* button = new QToolButton(this);
    button->setText(QStringLiteral("M"));
    button->setCheckable(true);
    showMuteState(button, false);
    // toggled fires both on clicks and on setMuted, so the colour always follows the checked
    // state. The lambda is tied to the button and goes away with it.
    connect(button, &QToolButton::toggled, button, [button](bool muted) { showMuteState(button, muted); });
    m_muteButtons.insert(button, channelId);
    // Connected to clicked, not toggled, so only a user click reports sysMuteChanged.
    connect(button, &QToolButton::clicked, this, &RackDeviceItem::onSysMuteButton);
    return button;
}

// Gain and delay buttons share one slot, which tells them apart by the list that holds the button.
// The panel must already have a layout.
QToolButton* RackDeviceItem::addValueButton(QWidget* panel, const QString& text)
{
    auto* button = new QToolButton(panel);
    button->setText(text);
    QFont small = button->font();
    // An 8-pixel font so the value texts fit the small buttons.
    small.setPixelSize(8);
    button->setFont(small);
    panel->layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this, &RackDeviceItem::onSysDelayOrGainClicked);
    return button;
}

LevelIndicator* RackDeviceItem::addMeter(QWidget* panel)
{
    auto* meter = new LevelIndicator(panel);
    meter->setMode(2);
    // Fixed width of 12 pixels; the height may grow from 20 to 30.
    meter->setMinimumSize(12, 20);
    meter->setMaximumSize(12, 30);
    panel->layout()->addWidget(meter);
    return meter;
}

void RackDeviceItem::setDeviceName(const QString& name)
{
    m_ui->lblDevType->setText(name);
}

void RackDeviceItem::setIpAddress(const QString& address)
{
    m_ui->editIPAddr->setText(address);
    setDeviceNumber(address);
}

void RackDeviceItem::setDeviceNumber(const QString& address)
{
    m_ui->labelDeviceNumber->setText(address.section(QLatin1Char('.'), -1));
}

void RackDeviceItem::setOnline(bool online)
{
    // The network label shows only while online.
    m_ui->labelNetStatus->setVisible(online);
    m_ui->labelStatus->setText(online ? tr("ONLINE") : tr("OFFLINE"));
    if (online)
        return;
    // A device that is not heard reports no level: its meters show none.
    for (LevelIndicator* meter : m_inputMeters + m_outputMeters)
        meter->setValue(0.0f);
}

void RackDeviceItem::setStatus(int flags)
{
    // The blocker keeps the button's signals quiet while the device's own state is shown. For
    // example, flags 0x9 checks the button and 0x7 unchecks it.
    const QSignalBlocker blocker(m_ui->buttonPower);
    m_ui->buttonPower->setChecked((flags & 0x8) != 0);
}

void RackDeviceItem::setPresets(const QStringList& list, int current)
{
    // Without the blocker, clear and addItems would emit currentIndexChanged (first with -1), and
    // that would be reported as presetIndexChanged.
    const QSignalBlocker blocker(m_ui->comboPreset);
    m_ui->comboPreset->clear();
    m_ui->comboPreset->addItems(list);
    m_ui->comboPreset->setCurrentIndex(current);
}

void RackDeviceItem::setCurrentPreset(int index)
{
    const QSignalBlocker blocker(m_ui->comboPreset);
    m_ui->comboPreset->setCurrentIndex(index);
}

void RackDeviceItem::setPresetName(const QString& name)
{
    // The System preset panel shows the name. The combo selects a matching entry if one exists; a
    // name that is not in the list leaves the combo as it was.
    m_ui->panelSysPreset->setText(name);
    const QSignalBlocker blocker(m_ui->comboPreset);
    m_ui->comboPreset->setCurrentText(name);
}

void RackDeviceItem::setInputMixerIcon(int input, const QPixmap& pixmap)
{
    if (input == 0)
        m_ui->buttonInputMixer1->setIcon(pixmap);
    else if (input == 1)
        m_ui->buttonInputMixer2->setIcon(pixmap);
}

void RackDeviceItem::clearOutputLabels()
{
    // Each layout item is taken from the front until none is left. Its widget is deleted, then the
    // item; deleting the widget of a spacer item does nothing, since it is null.
    while (QLayoutItem* item = m_ui->layoutOutputLabels->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void RackDeviceItem::addOutputLabel(const QString& text)
{
    // The labels are tool buttons with no connections, used only for display; each new one is
    // added after the existing ones.
    auto* label = new QToolButton(m_ui->panelOutputLabels);
    label->setText(text);
    m_ui->layoutOutputLabels->addWidget(label);
}

void RackDeviceItem::setRoutingLabel(int output, const QString& text)
{
    // An output outside the routing buttons is ignored.
    if (output >= 0 && output < int(m_routingButtons.size()))
        m_routingButtons[size_t(output)]->setText(text);
}

void RackDeviceItem::setMuted(int channelId, bool muted)
{
    // The map is keyed by button, so finding a channel id means walking all entries. setChecked
    // recolours the button through toggled but emits no clicked, so sysMuteChanged stays quiet. An
    // unknown id changes nothing.
    for (auto it = m_muteButtons.cbegin(); it != m_muteButtons.cend(); ++it)
        if (it.value() == channelId)
            it.key()->setChecked(muted);
}

void RackDeviceItem::setInputLevel(int index, float level)
{
    // A level that arrives while the panel is hidden is dropped, not stored, so the meter keeps
    // its last value until the next level after it shows.
    if (m_ui->panelSysInput->isVisible() && index >= 0 && index < m_inputMeters.size())
        m_inputMeters[index]->setValue(level);
}

void RackDeviceItem::setOutputLevel(int index, float level)
{
    if (m_ui->panelSysOutput->isVisible() && index >= 0 && index < m_outputMeters.size())
        m_outputMeters[index]->setValue(level);
}

void RackDeviceItem::setSysPolarity(int index, bool inverted)
{
    if (index < 0 || index >= m_polarityButtons.size())
        return;
    // The checked state and the sign text are always set together.
    m_polarityButtons[index]->setChecked(inverted);
    m_polarityButtons[index]->setText(inverted ? QStringLiteral("-") : QStringLiteral("+"));
}

void RackDeviceItem::setButtonText(const QList<QAbstractButton*>& buttons, int index, const QString& text)
{
    if (index >= 0 && index < buttons.size())
        buttons[index]->setText(text);
}

void RackDeviceItem::setOutputGain(int output, std::optional<float> dB)
{
    // For example, 2.5 dB shows as "2.5" and std::nullopt shows as "-". A delay of 1.5 ms in the
    // next method shows as "1.50".
    setButtonText(m_gainButtons, output, dB ? QString::number(double(*dB), 'f', 1) : noValue);
}

void RackDeviceItem::setOutputDelay(int output, std::optional<float> ms)
{
    setButtonText(m_delayButtons, output, ms ? QString::number(double(*ms), 'f', 2) : noValue);
}

void RackDeviceItem::showPanel(int index)
{
    // Every panel whose index differs is hidden, so an index out of range hides them all.
    for (int i = 0; i < int(m_panels.size()); ++i)
        m_panels[size_t(i)]->setVisible(i == index);
}

void RackDeviceItem::setViewMode(tl::SetupViewModes mode)
{
    const int value = static_cast<int>(mode);
    // Setup values are panel indices as they stand.
    if (tl::isSetupViewMode(value))
        showPanel(value);
}

void RackDeviceItem::setSysViewMode(tl::SysViewModes mode)
{
    const int value = static_cast<int>(mode);
    // System values are offset past the six Setup panels.
    if (tl::isSysViewMode(value))
        showPanel(firstSysPanel + value);
}

void RackDeviceItem::onEditIPAddr()
{
    // A modal dialog. If it is not accepted, the address stays as it was; if it is, the field and
    // slot number are updated and the change is emitted, even when the address is the same.
    FormIPEditor editor(m_ui->editIPAddr->text());
    if (UserPrompts::runDialog(editor) != QDialog::Accepted)
        return;
    const QString address = editor.address();
    setIpAddress(address);
    emit ipAddrChanged(address);
}

void RackDeviceItem::onPresetSelectionChanged(int index)
{
    // Only user choices arrive here, because every setter of the combo blocks its signals.
    emit presetIndexChanged(index);
}

void RackDeviceItem::onInputMixerClicked()
{
    // Which button sent the click chooses mixer 0 or 1.
    if (sender() == m_ui->buttonInputMixer1)
        emit editInputMixer(0);
    else if (sender() == m_ui->buttonInputMixer2)
        emit editInputMixer(1);
}

void RackDeviceItem::onRoutingButton()
{
    // Every routing button emits the same signal, with no output index.
    emit editRouting();
}

void RackDeviceItem::onPowerClicked()
{
    // The button has already toggled when clicked fires, so this reports the new state.
    emit powerClicked(m_ui->buttonPower->isChecked());
}

void RackDeviceItem::onSysMuteButton()
{
    // A sender that is not a mute button gives null or a button missing from the map; either way
    // nothing is emitted.
    auto* button = qobject_cast<QAbstractButton*>(sender());
    const auto it = m_muteButtons.constFind(button);
    if (it != m_muteButtons.constEnd())
        emit sysMuteChanged(it.value(), button->isChecked());
}

void RackDeviceItem::onSysPolarityButton()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    // Polarity buttons are found by their position in the list, which is also the output index.
    const int index = m_polarityButtons.indexOf(button);
    if (index < 0)
        return;
    const bool inverted = button->isChecked();
    // The sign first: the controller puts the device's own state back when
    // it refuses the change, and that must be what stays.
    setSysPolarity(index, inverted);
    emit sysPolarityChanged(index, inverted);
}

void RackDeviceItem::onSysDelayOrGainClicked()
{
    auto* button = qobject_cast<QAbstractButton*>(sender());
    // Gain buttons are searched first, then delay buttons; a button in neither emits nothing.
    const int gain = m_gainButtons.indexOf(button);
    if (gain >= 0) {
        emit sysGainClicked(gain);
        return;
    }
    const int delay = m_delayButtons.indexOf(button);
    if (delay >= 0)
        emit sysDelayClicked(delay);
}
