#pragma once

#include "common/models/paramrange.h"
#include "common/models/tables.h"
#include "kelvane/controllers/controllernodebase.h"

#include <QPointer>

class FormEditorPEQ;

namespace kl::models {
class ModelNodePEQ;
}

namespace kl::controllers {

// Binds the parametric EQ of one channel to its editor: every band change
// of the editor (a user's edit, a graph drag, a paste) is stored in the
// node and then sent, one set-parameter packet per change, at band b and
// parameter 0 filter code, 1 Fc, 2 Q, 3 boost, 4 gain, 5 enabled (all as
// floats). Has no strip widget: the parametric EQ window makes one per
// channel while it is open. The channel's level, as the device-state
// poller reports it, moves the editor's meter. GUI thread only.
class ControllerNodePEQ : public ControllerNodeBase
{
    Q_OBJECT

public:
    // Reads the Fc, Q, boost and delay ranges (input or output delay by the
    // channel id) once, here.
    ControllerNodePEQ(std::shared_ptr<models::ModelNodePEQ> node, int channelId);
    // Deletes the editor unless its Qt parent has already done so.
    ~ControllerNodePEQ() override;

    // Makes the editor on the first call (band rows filled from the node,
    // nothing stored or sent by the filling) and returns it; later calls
    // return the same editor.
    FormEditorPEQ* createForm(QWidget* parent);
    // The editor without its own Close button, to stand as a tab. The
    // caller connects the channel gain and delay signals itself.
    FormEditorPEQ* createTabForm(QWidget* parent);

public slots:
    void onBandButtonClicked(int bandIndex, bool checked);
    void onFilterTypeChanged(int bandIndex, FilterType type);
    void onBandValueChanged(int bandIndex, int paramIndex, float value);
    void onChannelLevelChanged(int channelId, float gainLinear);

private:
    QPointer<FormEditorPEQ> m_form;
    std::shared_ptr<models::ModelNodePEQ> m_node;
    ParamRange m_fcRange;
    ParamRange m_qRange;
    ParamRange m_boostRange;
    ParamRange m_delayRange;
};

}  // namespace kl::controllers
