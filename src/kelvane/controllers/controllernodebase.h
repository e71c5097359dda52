#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QPushButton;
class QWidget;
class ValueInput;
struct ParamRange;

namespace kl::models {
class ModelNodeBase;
}

namespace kl::controllers {

// Binds one node of the preset model to its strip widget (and, in the
// concrete controllers, to its editing form). Every change goes into the
// model first; then, only while a device is connected, it is sent as one
// set-parameter packet. The base's strip widget for the mixer and the
// crossover is a plain button labelled with the node's name, whose click
// the concrete controller answers by opening its editor. GUI thread only. Owned through std::shared_ptr by its channel
// controller (or the parametric EQ window); its widgets belong to the strip
// (Qt parent) and are deleted before the controller. A controller that runs
// a modal editor holds a reference to itself meanwhile: a preset loaded
// while the editor is open releases it only once the editor has returned.
class ControllerNodeBase : public QObject, public std::enable_shared_from_this<ControllerNodeBase>
{
    Q_OBJECT

public:
    ControllerNodeBase(std::shared_ptr<models::ModelNodeBase> node, int channelId);
    ~ControllerNodeBase() override;

    int channelId() const;
    int nodeType() const;

    // The node's strip widget, labelled with the node's name: a value entry
    // for gain, delay and limiter, a checkable button for mute and
    // polarity, a plain button for any other kind.
    virtual QWidget* createWidget(QWidget* parent);

    QPushButton* createButton(QWidget* parent, const QString& text, bool checkable, const QString& styleSheet);
    ValueInput* createValueInput(QWidget* parent, const QString& text, const ParamRange& range);

public slots:
    virtual void onButtonClicked();
    virtual void onValueChanged(double value);
    virtual float getValue();
    virtual void setValue(float value);

protected:
    // The rule every node controller sends by: one set-parameter packet at
    // (1, channel id, node type, band, param) through Kernel::sendParameter;
    // nothing without a device. The float form is for every value
    // but routing masks, which go as 32-bit integers.
    void sendParameter(int band, int param, float value) const;
    void sendParameter(int band, int param, uint32_t value) const;

    // Whether the node holds entry `index` of `count` (a crossover band, a
    // mixer input). An edit of an entry it does not hold is neither stored
    // nor sent; the first such edit is logged, later ones are not (a fader
    // dragged over a missing input would flood the log).
    bool holdsEntry(int index, int count, const char* entry);

    // The delay range of this channel: input delays (channel ids up to 31)
    // and output delays have their own.
    ParamRange delayRange() const;

    QPushButton* button() const { return m_button; }
    ValueInput* valueInput() const { return m_valueInput; }

private:
    std::shared_ptr<models::ModelNodeBase> m_node;
    int m_channelId;
    QPushButton* m_button = nullptr;
    ValueInput* m_valueInput = nullptr;
    bool m_refusalLogged = false;
};

}  // namespace kl::controllers
