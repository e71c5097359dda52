/*
 * Shows the four mixer-input faders and reports their edits along with the fader's index. Each
 * fader is told its index at construction, and the slots read it back from the sender. The setters
 * take an index from 0 to 3 and ignore any other, since fader() returns null for it.
 */
#include "common/forms/forminputmixer.h"

#include "ui_forminputmixer.h"

FormInputMixer::FormInputMixer(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormInputMixer>())
{
    m_ui->setupUi(this);
    for (int i = 0; i < faderCount; ++i) {
        VolWidget* g = fader(i);
        // The index stored here is what onGainValueChanged and onMuteChanged put in their signals.
        g->setIndex(i);
        connect(g, &VolWidget::valueChanged, this, &FormInputMixer::onGainValueChanged);
        connect(g, &VolWidget::muteChanged, this, &FormInputMixer::onMuteChanged);
    }
}

FormInputMixer::~FormInputMixer() = default;

VolWidget* FormInputMixer::fader(int index) const
{
    switch (index) {
    case 0: return m_ui->gain1;
    case 1: return m_ui->gain2;
    case 2: return m_ui->gain3;
    case 3: return m_ui->gain4;
    default: return nullptr;
    }
}

void FormInputMixer::setTitle(const QString& title)
{
    m_ui->labelTitle->setText(title);
}

void FormInputMixer::setInput(int index, const char* name, float gain, bool mute)
{
    VolWidget* g = fader(index);
    if (!g)
        return;
    // The field holds 12 bytes and a full name has no terminating zero.
    const QByteArray bounded = name ? QByteArray(name, int(qstrnlen(name, nameFieldSize)))
                                    : QByteArray();
    g->setName(bounded.constData());
    g->setGain(gain);
    g->setMute(mute);
}

void FormInputMixer::setInputLevel(int index, float level)
{
    if (VolWidget* g = fader(index))
        g->setLevel(level);
}

void FormInputMixer::setInputEnabled(int index, bool enabled)
{
    if (VolWidget* g = fader(index))
        g->setEnabled(enabled);
}

void FormInputMixer::onGainValueChanged(float value)
{
    // A sender that is not a VolWidget is reported with index -1.
    auto* g = qobject_cast<VolWidget*>(sender());
    emit gainValueChanged(g ? g->index() : -1, value);
}

void FormInputMixer::onMuteChanged(bool muted)
{
    auto* g = qobject_cast<VolWidget*>(sender());
    emit muteChanged(g ? g->index() : -1, muted);
}
