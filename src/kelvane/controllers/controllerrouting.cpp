/*
 * Builds the routing dialog once from the preset's counts and route nodes, then turns each button
 * click into a new mask for that output. The form computes the mask, the route node stores it, and
 * the kernel sends it as a set-parameter command. Columns whose route node is hidden get no
 * buttons.
 */
#include "kelvane/controllers/controllerrouting.h"

#include "common/forms/formrouting.h"
#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/tables.h"
#include "common/parts/commandsetparameter.h"
#include "common/parts/packetheader.h"
#include "kelvane/kernel.h"
#include "kelvane/mainwindowbase.h"

namespace kl::controllers {

ControllerRouting::ControllerRouting(int inputsCount, int outputsCount,
                                     const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes)
    : m_inputsCount(inputsCount), m_outputsCount(outputsCount), m_routeNodes(routeNodes)
{
    constructForm();
}

ControllerRouting::~ControllerRouting()
{
    // The dialog's parent is the main window, which may delete it first; the QPointer then reads
    // null, so it is never deleted twice.
    delete m_form.data();
}

void ControllerRouting::constructForm()
{
    m_form = new FormRouting(Kernel::mainWindow());
    // The form's own source row count for these inputs; every shown column gets one button per
    // row.
    const int rows = m_form->addSourceRows(m_inputsCount);

    // On a mismatch the source rows stay, but no column gets buttons and no click handler is
    // connected.
    if (m_outputsCount != int(m_routeNodes.size())) {
        LOG_ERROR() << "ControllerRouting invalid count of route nodes!";
        return;
    }
    for (int col = 1; col <= m_outputsCount; ++col) {
        const std::shared_ptr<models::ModelNode>& node = m_routeNodes[size_t(col - 1)];
        if (node->isHidden())
            continue;
        for (int row = 0; row < rows; ++row)
            m_form->addButton(row, col, QString::number(col));
        // Checks the buttons matching the node's stored mask in this column.
        m_form->setColumnMask(col, uint32_t(node->intValue()));
    }
    connect(m_form.data(), &FormRouting::buttonClicked, this, &ControllerRouting::onButtonClicked);
}

void ControllerRouting::show()
{
    if (m_form)
        Kernel::runDialog(*m_form);
}

void ControllerRouting::onButtonClicked(int row, int col, bool checked)
{
    // The form makes no button that a mask or a route node cannot carry;
    // the shift below must never see such a row.
    if (row < 0 || row >= FormRouting::sourceRows(m_inputsCount) || col < 1 || col > int(m_routeNodes.size())) {
        LOG_ERROR() << "Routing click outside the matrix ignored:" << row << col;
        return;
    }
    // For example, checking row 4 in column 2 yields mask 1 << 4 = 16 for output 1.
    const uint32_t mask = m_form->selectSource(row, col, checked);
    m_routeNodes[size_t(col - 1)]->setIntValue(int(mask));
    Kernel::sendParameter(CommandSetParameter(
        makeParameterAddress(1, (col - 1) | kl::models::ModelChannel::FIRST_OUTPUT_ID, NodeRouting, 0, 0), mask));
}

}  // namespace kl::controllers
