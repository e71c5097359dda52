#pragma once

#include "common/models/tables.h"
#include "kelvane/controllers/controllernodebase.h"

#include <QPointer>

#include <cstdint>

class FormEditorXOver;

namespace kl::models {
class ModelNodeXOver;
}

namespace kl::controllers {

// Binds a crossover node to the crossover editor, which its strip button
// opens modally over the main window. Parameters of band b on the wire, all
// as floats: 0 and 1 the lower and upper edge's filter code, 2 and 3 their
// Fc, 4 the enable mask (bit 1 lower edge, bit 0 upper edge). The editor
// shows Low, Mid and High; an edit of a band the node does not hold is
// ignored. GUI thread only.
class ControllerNodeXOver : public ControllerNodeBase
{
public:
    ControllerNodeXOver(std::shared_ptr<models::ModelNodeXOver> node, int channelId);
    // Deletes the editor unless the main window has already done so.
    ~ControllerNodeXOver() override;

    // Opens the editor, refilled from the node each time without the
    // filling coming back as edits, and returns when it closes.
    void onButtonClicked() override;

    void onFilterChanged(int bandIndex, int paramIndex, xoverFilterType type);
    void onBandValueChanged(int bandIndex, int paramIndex, float value);
    void onBandEnabled(int bandIndex, uint32_t mask);

private:
    void createForm();
    bool holdsBand(int bandIndex);

    QPointer<FormEditorXOver> m_form;
    std::shared_ptr<models::ModelNodeXOver> m_node;
};

}  // namespace kl::controllers
