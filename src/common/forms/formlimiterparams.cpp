#include "common/forms/formlimiterparams.h"

#include "common/models/tables.h"
#include "ui_formlimiterparams.h"

FormLimiterParams::FormLimiterParams(QWidget* parent) : QDialog(parent), ui(new Ui::FormLimiterParams)
{
    qRegisterMetaType<ExtLim_Index_t>("ExtLim_Index_t");
    ui->setupUi(this);
    spinIndexes.insert(ui->spinRmsThreshold, ExtLimRmsThreshold);
    spinIndexes.insert(ui->spinRmsAttack, ExtLimRmsAttack);
    spinIndexes.insert(ui->spinRmsDecay, ExtLimRmsDecay);
    spinIndexes.insert(ui->spinPeakThreshold, ExtLimPeakThreshold);
    spinIndexes.insert(ui->spinPeakHold, ExtLimPeakHold);
    spinIndexes.insert(ui->spinPeakDecay, ExtLimPeakDecay);

    for (const ExtLimParamRange& entry : extLimParamRanges) {
        DoubleSpinEx* spin = spinIndexes.key(ExtLim_Index_t(entry.index), nullptr);
        if (spin)
            spin->setParamRange(entry.range);
    }
    for (auto it = spinIndexes.constBegin(); it != spinIndexes.constEnd(); ++it)
        connect(it.key(), &DoubleSpinEx::changed, this, &FormLimiterParams::spinValueChanged);
}

FormLimiterParams::~FormLimiterParams()
{
    delete ui;
}

void FormLimiterParams::setValue(ExtLim_Index_t index, double value)
{
    DoubleSpinEx* spin = spinIndexes.key(index, nullptr);
    if (!spin)
        return;
    const bool blocked = spin->blockSignals(true);
    spin->setValue(value);
    spin->blockSignals(blocked);
}

void FormLimiterParams::spinValueChanged(double value)
{
    auto* spin = qobject_cast<DoubleSpinEx*>(sender());
    if (!spin || !spinIndexes.contains(spin))
        return;
    emit paramChanged(spinIndexes.value(spin), value);
}
