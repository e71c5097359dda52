/*
 * Holds the part shared by every node controller. It picks and builds the strip widget by node
 * type, taking ranges from the app settings. It also provides the sending rule and the guard
 * against edits of entries a node does not hold. The virtual slots here do nothing; each concrete
 * controller overrides the ones it uses, and the widgets built here call them.
 */
#include "kelvane/controllers/controllernodebase.h"

#include "common/forms/valueinput.h"
#include "common/logging/logger.h"
#include "common/models/appsettings.h"
#include "common/models/modelnodebase.h"
#include "common/models/tables.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/packetheader.h"
#include "kelvane/kernel.h"

#include <QFont>
#include <QPushButton>

namespace kl::controllers {

namespace {
// Channel ids up to 31 are inputs, from 32 on outputs; the delay ranges
// differ.
constexpr int LAST_INPUT_CHANNEL_ID = 31;
}  // namespace

ControllerNodeBase::ControllerNodeBase(std::shared_ptr<models::ModelNodeBase> node, int channelId)
    : m_node(std::move(node)), m_channelId(channelId)
{
}

ControllerNodeBase::~ControllerNodeBase() = default;

int ControllerNodeBase::channelId() const
{
    return m_channelId;
}

int ControllerNodeBase::nodeType() const
{
    return m_node->nodeType();
}

QWidget* ControllerNodeBase::createWidget(QWidget* parent)
{
    // The node's name labels whichever widget is built.
    const QString text = m_node->name();
    AppSettings& settings = AppSettings::instance();
    switch (nodeType()) {
    case NodeGain:
        // The range is looked up in the app settings by its key, with the built-in default passed
        // along.
        return createValueInput(parent, text, settings.paramRange(paramKeyGain, defaultGainRange));
    case NodeDelay:
        // Unlike gain and limiter, the delay range depends on whether the channel is an input or
        // an output.
        return createValueInput(parent, text, delayRange());
    case NodeLimiter:
        return createValueInput(parent, text, settings.paramRange(paramKeyLimiter, defaultLimiterRange));
    case NodeMute:
    case NodePolarity:
        // Mute and polarity get a styled checkable button; the default case gets a plain unstyled
        // button whose click a concrete controller answers.
        return createButton(parent, text, true, checkedPushButtonStyle);
    default:
        return createButton(parent, text, false, QString());
    }
}

QPushButton* ControllerNodeBase::createButton(QWidget* parent, const QString& text, bool checkable,
                                              const QString& styleSheet)
{
    // The button is parented to the strip, which deletes it; the controller keeps only a raw
    // pointer for later updates.
    m_button = new QPushButton(parent);
    QFont font = m_button->font();
    font.setPointSize(12);
    m_button->setFont(font);
    m_button->setMinimumSize(0, 32);
    m_button->setText(text);
    m_button->show();
    m_button->setCheckable(checkable);
    if (!styleSheet.isEmpty())
        m_button->setStyleSheet(styleSheet);
    // Only single-value controllers make checkable buttons; the others'
    // buttons have no state to show.
    if (checkable)
        m_button->setChecked(getValue() == 1.0f);
    // The click is routed to the virtual slot, so the concrete controller's override answers it.
    connect(m_button, &QPushButton::clicked, this, &ControllerNodeBase::onButtonClicked);
    return m_button;
}

ValueInput* ControllerNodeBase::createValueInput(QWidget* parent, const QString& text, const ParamRange& range)
{
    m_valueInput = new ValueInput(parent);
    m_valueInput->setFrameShape(QFrame::StyledPanel);
    m_valueInput->setFrameShadow(QFrame::Raised);
    m_valueInput->setButtonText(text);
    m_valueInput->setParamRange(range);
    m_valueInput->show();
    // The initial value is set before the connect below, so filling the entry never reaches
    // onValueChanged as an edit.
    m_valueInput->setValue(getValue());
    connect(m_valueInput, &ValueInput::valueChanged, this, &ControllerNodeBase::onValueChanged);
    return m_valueInput;
}

ParamRange ControllerNodeBase::delayRange() const
{
    AppSettings& settings = AppSettings::instance();
    // For example, channel id 31 takes the input delay range and channel id 32 takes the output
    // delay range.
    return m_channelId <= LAST_INPUT_CHANNEL_ID ? settings.paramRange(paramKeyDelayInput, defaultDelayInputRange)
                                                : settings.paramRange(paramKeyDelayOutput, defaultDelayOutputRange);
}

void ControllerNodeBase::onButtonClicked()
{
}

void ControllerNodeBase::onValueChanged(double)
{
}

float ControllerNodeBase::getValue()
{
    return 0.0f;
}

void ControllerNodeBase::setValue(float)
{
}

void ControllerNodeBase::sendParameter(int band, int param, float value) const
{
    // The address always starts with 1, followed by this channel, this node's type, the band and
    // the parameter.
    Kernel::sendParameter(CommandSetParameter(makeParameterAddress(1, m_channelId, nodeType(), band, param), value));
}

void ControllerNodeBase::sendParameter(int band, int param, uint32_t value) const
{
    // Same address as the float form; only the payload type differs.
    Kernel::sendParameter(CommandSetParameter(makeParameterAddress(1, m_channelId, nodeType(), band, param), value));
}

bool ControllerNodeBase::holdsEntry(int index, int count, const char* entry)
{
    // For example, with count 4 the indices 0 to 3 pass, while -1 or 4 are refused.
    if (index >= 0 && index < count)
        return true;
    // The flag is never reset, so each controller logs at most one refusal in its lifetime.
    if (!m_refusalLogged) {
        m_refusalLogged = true;
        LOG_ERROR() << "Edit ignored: channel" << m_channelId << "node type" << nodeType() << "holds no" << entry
                    << index << "(it holds" << count << ")";
    }
    return false;
}

}  // namespace kl::controllers
