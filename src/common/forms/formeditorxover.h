#pragma once

#include "common/models/paramrange.h"
#include "common/models/presetrecords.h"
#include "common/models/tables.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class DoubleSpinEx;
class QComboBox;
class QLabel;
class QToolButton;

namespace Ui
{
class FormEditorXOver;
}

// The crossover editor: three bands (Low, Mid, High), each with a lower
// edge (high-pass) and an upper edge (low-pass), every edge with an enable
// button, a filter combo and a frequency box; a response view of the six
// edges, the latency that FIR edges add, and copy and paste of the three
// bands through the clipboard ("kelvane/xover-bands"). It holds no model.
class FormEditorXOver : public QDialog
{
    Q_OBJECT

public:
    static constexpr int bandCount = 3;

    explicit FormEditorXOver(QWidget* parent = nullptr);
    ~FormEditorXOver() override;

    // Called once, before any setBandValues.
    void setParamRanges(const ParamRange& fc, const ParamRange& gain);
    // Loads band 0 to 2 with the form's signals live; other bands are
    // ignored.
    void setBandValues(int band, const XOVER_BAND& rec);

    // The PEQ filter type and Q with which the view draws an edge.
    static int xoverViewFilterType(xoverFilterType code, int viewBand);
    static double xoverViewQ(xoverFilterType code);

signals:
    void filterChanged(int bandIndex, int paramIndex, xoverFilterType type);
    void valueChanged(int bandIndex, int paramIndex, float value);
    void bandEnabled(int bandIndex, uint32_t mask);

private slots:
    void onButtonLowClicked(bool checked);
    void onButtonMidClicked(bool checked);
    void onButtonHighClicked(bool checked);
    void onCurrentIndexChanged(int index);
    void onBandFreqChanged(int bandIndex, double freq);
    void onSpinValueChanged(double value);
    void onActionCopy();
    void onActionPaste();

private:
    struct Edge
    {
        QToolButton* button;
        QComboBox* combo;
        DoubleSpinEx* box;
    };

    // Edge of view band v = 2 * band + (0 lower, 1 upper).
    Edge edge(int viewBand) const;
    int viewBandOf(const QObject* widget) const;
    void onButtonClicked(int band, bool checked);
    void updateLatencyLabels();
    static int currentCode(const QComboBox* combo);
    static void selectCode(QComboBox* combo, int code);

    std::unique_ptr<Ui::FormEditorXOver> m_ui;
    ParamRange m_fcRange;
    ParamRange m_gainRange;
};
