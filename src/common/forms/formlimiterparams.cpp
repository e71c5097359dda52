/*
 * Binds six spin boxes to extended-limiter parameter indexes through m_spinIndexes. The map serves
 * both directions: box to index when a box changes, and index to box when the owner sets a value.
 */
#include "common/forms/formlimiterparams.h"

#include "common/models/tables.h"
#include "ui_formlimiterparams.h"

FormLimiterParams::FormLimiterParams(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::FormLimiterParams>())
{
    qRegisterMetaType<ExtLim_Index_t>("ExtLim_Index_t");
    m_ui->setupUi(this);
    m_spinIndexes.insert(m_ui->spinRmsThreshold, ExtLimRmsThreshold);
    m_spinIndexes.insert(m_ui->spinRmsAttack, ExtLimRmsAttack);
    m_spinIndexes.insert(m_ui->spinRmsDecay, ExtLimRmsDecay);
    m_spinIndexes.insert(m_ui->spinPeakThreshold, ExtLimPeakThreshold);
    m_spinIndexes.insert(m_ui->spinPeakHold, ExtLimPeakHold);
    m_spinIndexes.insert(m_ui->spinPeakDecay, ExtLimPeakDecay);

    // Ranges listed for an index without a box are skipped; key() searches the map's values one by
    // one.
    for (const ExtLimParamRange& entry : extLimParamRanges) {
        DoubleSpinEx* spin = m_spinIndexes.key(ExtLim_Index_t(entry.index), nullptr);
        if (spin)
            spin->setParamRange(entry.range);
    }
    for (auto it = m_spinIndexes.constBegin(); it != m_spinIndexes.constEnd(); ++it)
        connect(it.key(), &DoubleSpinEx::changed, this, &FormLimiterParams::spinValueChanged);
}

FormLimiterParams::~FormLimiterParams() = default;

void FormLimiterParams::setValue(ExtLim_Index_t index, double value)
{
    DoubleSpinEx* spin = m_spinIndexes.key(index, nullptr);
    if (!spin)
        return;
    // blockSignals returns the earlier state, which is restored afterwards so that an outer block
    // is not lifted.
    const bool blocked = spin->blockSignals(true);
    spin->setValue(value);
    spin->blockSignals(blocked);
}

void FormLimiterParams::spinValueChanged(double value)
{
    auto* spin = qobject_cast<DoubleSpinEx*>(sender());
    // Only boxes in the map emit; any other sender is dropped.
    if (!spin || !m_spinIndexes.contains(spin))
        return;
    emit paramChanged(m_spinIndexes.value(spin), value);
}
