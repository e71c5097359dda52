#pragma once

#include "common/models/presetrecords.h"

#include <QDialog>
#include <QMap>
#include <QMetaType>

#include <memory>

class DoubleSpinEx;

namespace Ui
{
class FormLimiterParams;
}

// The parameters of the extended limiter: one spin box per parameter,
// grouped into the RMS and the peak limiter, each bound to its fixed range.
class FormLimiterParams : public QDialog
{
    Q_OBJECT

public:
    explicit FormLimiterParams(QWidget* parent = nullptr);
    ~FormLimiterParams() override;

    // Shows a value without emitting paramChanged; an index without a box
    // is ignored.
    void setValue(ExtLim_Index_t index, double value);

signals:
    void paramChanged(ExtLim_Index_t paramIndex, double value);

private slots:
    void spinValueChanged(double value);

private:
    std::unique_ptr<Ui::FormLimiterParams> m_ui;
    QMap<DoubleSpinEx*, ExtLim_Index_t> m_spinIndexes;
};

Q_DECLARE_METATYPE(ExtLim_Index_t)
