#pragma once

#include "common/forms/bandparamsblock.h"
#include "common/models/paramrange.h"
#include "common/models/tables.h"

#include <QDialog>
#include <QMetaType>
#include <QVector>

#include <memory>

namespace Ui
{
class FormEditorPEQ;
}

// The parametric EQ of one channel: a response graph with one curve per
// band, a band table (enable button, filter type, Fc, Q, Boost, Gain), the
// channel's gain fader and delay entry, and copy and paste of all bands
// through the clipboard ("kelvane/peq-bands"). It holds no model: every
// change of a band, by the user, the graph, a paste or the owner's own
// filling, comes out as the same signals.
class FormEditorPEQ : public QDialog
{
    Q_OBJECT

public:
    explicit FormEditorPEQ(QWidget* parent = nullptr);
    ~FormEditorPEQ() override;

    // Builds count band columns; the Boost range also bounds the Gain boxes
    // and the channel fader. Called once, right after construction.
    void createBands(int count, const ParamRange& fc, const ParamRange& q, const ParamRange& boost,
                     const ParamRange& delay);
    void setBandValues(int band, FilterType type, float fc, float q, float boost, float gain,
                       bool enabled);
    // Zeroes a band (within its ranges) and locks it against editing.
    void setBandArended(int band);
    void setGain(float dB);
    void setDelay(float ms);
    void setLevel(float level);
    // Shows or hides the fader's MUTE button and forwards it as muteChanged.
    void setMuteVisible(bool visible);
    void removeCloseButton();

    int bandCount() const { return m_bands.size(); }

public slots:
    void reject() override;

signals:
    void bandButtonClicked(int bandIndex, bool checked);
    void filterChanged(int bandIndex, FilterType type);
    void valueChanged(int bandIndex, int paramIndex, float value);
    void gainChanged(float value);
    void delayChanged(float value);
    void muteChanged(bool muted);

private slots:
    void onBandButtonClicked(bool checked);
    void onCurrentIndexChanged(int index);
    void onPadValueChanged(double value);
    void onBandFreqChanged(int bandIndex, double freq);
    void onBandBoostChanged(int bandIndex, double boost);
    void onBandGainChanged(int bandIndex, double gain);
    void onGainChanged(float value);
    void onDelayChanged(float value);
    void onActionCopy();
    void onActionPaste();

private:
    BandParamsBlock* blockOfSender();
    BandParamsBlock* blockAt(int band);
    void setBandWidgetsEnabled(const BandParamsBlock& block, bool enabled);
    void dragToBox(int bandIndex, int paramIndex, double value);

    std::unique_ptr<Ui::FormEditorPEQ> m_ui;
    int m_bandCount = 0;
    QVector<std::shared_ptr<BandParamsBlock>> m_bands;
    ParamRange m_fcRange;
    ParamRange m_qRange;
    ParamRange m_boostRange;
};

Q_DECLARE_METATYPE(FilterType)
