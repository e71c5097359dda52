#pragma once

#include "common/models/presetrecords.h"
#include "kelvane/controllers/controllernodebase.h"

#include <QPointer>

class FrameLimiterExt;

namespace kl::models {
class ModelNodeLimiterExt;
}

namespace kl::controllers {

// Binds an extended limiter to its strip tile (a "Limiter" button over the
// gain-reduction bar that the device-state poller's limiter levels drive)
// and to the parameter dialog that the button opens modally. Parameter k
// goes at band 0, parameter k, as a float. GUI thread only.
class ControllerNodeLimiterExt : public ControllerNodeBase
{
    Q_OBJECT

public:
    ControllerNodeLimiterExt(std::shared_ptr<models::ModelNodeLimiterExt> node, int channelId);

    QWidget* createWidget(QWidget* parent) override;

public slots:
    // Shows the stored parameters in a dialog that lives for this call.
    void onButtonClicked() override;
    void onParamChanged(ExtLim_Index_t paramIndex, double value);
    // A linear gain of 1 (no limiting) shows an empty bar, smaller gains a
    // longer one. Levels of other channels are ignored.
    void onLimiterLevelChanged(int channelId, float gainLinear);

private:
    std::shared_ptr<models::ModelNodeLimiterExt> m_node;
    // Owned by the strip.
    QPointer<FrameLimiterExt> m_frame;
};

}  // namespace kl::controllers
