#pragma once

#include <QDialog>

#include <memory>

class VolWidget;

namespace Ui
{
class FormInputMixer;
}

// The input mixer of an input channel: four faders, one per mixer input,
// each with its name, gain, mute and level. It holds no model.
class FormInputMixer : public QDialog
{
    Q_OBJECT

public:
    static constexpr int faderCount = 4;
    // Length of a mixer input's name field; a name may fill it without a
    // terminating zero.
    static constexpr int nameFieldSize = 12;

    explicit FormInputMixer(QWidget* parent = nullptr);
    ~FormInputMixer() override;

    void setTitle(const QString& title);
    // Fills fader index (0 to 3; others are ignored). name is read up to its
    // first zero byte and never past its 12-byte field.
    void setInput(int index, const char* name, float gain, bool mute);
    void setInputLevel(int index, float level);
    // A fader without a mixer input behind it is shown disabled.
    void setInputEnabled(int index, bool enabled);

signals:
    void gainValueChanged(int sliderIndex, float value);
    void muteChanged(int sliderIndex, bool muted);

private slots:
    void onGainValueChanged(float value);
    void onMuteChanged(bool muted);

private:
    VolWidget* fader(int index) const;

    std::unique_ptr<Ui::FormInputMixer> m_ui;
};
