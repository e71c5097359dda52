#pragma once

#include "common/models/paramrange.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class VolWidget;

namespace Ui
{
class FormDeGainEditor;
}

// The "Delays and Gains" dialog of one device: a column per output channel
// with its name, a gain fader with its level meter and a delay entry. It
// holds no model: every change is reported with the column's tag (the
// channel id). GUI thread only.
class FormDeGainEditor : public QDialog
{
    Q_OBJECT

public:
    explicit FormDeGainEditor(QWidget* parent = nullptr);
    ~FormDeGainEditor() override;

    // Adds the next column. A channel without a gain or a delay gets no
    // control for it. Filling reports nothing.
    void addChannel(const QString& name, std::optional<float> gain, const ParamRange& gainRange,
                    std::optional<float> delay, const ParamRange& delayRange, int channelTag);
    // The meter of the column with that tag (a fraction of full scale); a
    // tag without a fader is ignored.
    void setLevel(int channelId, float level);

signals:
    void gainChanged(int channelTag, float value);
    void delayChanged(int channelTag, float value);

private slots:
    void onGainChanged(float value);
    void onDelayChanged(double value);

private:
    std::unique_ptr<Ui::FormDeGainEditor> m_ui;
    QMap<int, VolWidget*> m_faders;
    int m_nextColumn = 1;
};
