/*
 * Builds the dialog's grid one column per channel and forwards edits. Each fader and delay entry
 * carries its channel tag as its index, and the slots read that index back from the sender to emit
 * gainChanged or delayChanged. Faders are also kept by tag so setLevel can reach their meters.
 */
#include "trellane/widgets/formdegaineditor.h"

#include "common/forms/doublespinex.h"
#include "common/forms/volwidget.h"
#include "ui_formdegaineditor.h"

#include <QLabel>

FormDeGainEditor::FormDeGainEditor(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::FormDeGainEditor>())
{
    m_ui->setupUi(this);
}

FormDeGainEditor::~FormDeGainEditor() = default;

void FormDeGainEditor::addChannel(const QString& name, std::optional<float> gain, const ParamRange& gainRange,
                                  std::optional<float> delay, const ParamRange& delayRange, int channelTag)
{
    // Columns start at 1, with the label in row 0, the fader in row 1 and the delay entry in row
    // 2.
    const int column = m_nextColumn++;
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setText(name);
    m_ui->gridLayout->addWidget(label, 0, column);
    if (gain) {
        auto* fader = new VolWidget(this);
        fader->setObjectName(QStringLiteral("gain%1").arg(channelTag));
        fader->setParamRange(gainRange);
        fader->setGain(*gain);
        fader->setIndex(channelTag);
        fader->hideMuteAndTitle();
        m_ui->gridLayout->addWidget(fader, 1, column);
        // A repeated tag replaces the earlier fader here, so only the last one with that tag
        // receives levels.
        m_faders.insert(channelTag, fader);
        // The connection is made after setGain, so the initial value is not reported.
        connect(fader, &VolWidget::valueChanged, this, &FormDeGainEditor::onGainChanged);
    }
    if (delay) {
        auto* entry = new DoubleSpinEx(this);
        entry->setObjectName(QStringLiteral("delay%1").arg(channelTag));
        entry->setParamRange(delayRange);
        // The spin box takes a double, and onDelayChanged narrows it back to float.
        entry->setValue(double(*delay));
        entry->setIndex(channelTag);
        m_ui->gridLayout->addWidget(entry, 2, column);
        connect(entry, &DoubleSpinEx::changed, this, &FormDeGainEditor::onDelayChanged);
    }
}

void FormDeGainEditor::setLevel(int channelId, float level)
{
    if (VolWidget* fader = m_faders.value(channelId))
        fader->setLevel(level);
}

void FormDeGainEditor::onGainChanged(float value)
{
    if (auto* fader = qobject_cast<VolWidget*>(sender()))
        emit gainChanged(fader->index(), value);
}

void FormDeGainEditor::onDelayChanged(double value)
{
    if (auto* entry = qobject_cast<DoubleSpinEx*>(sender()))
        emit delayChanged(entry->index(), float(value));
}
