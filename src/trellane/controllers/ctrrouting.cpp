/*
 * Runs the routing dialog of one device and turns each matrix click into a stored, sent mask.
 * showForm must run first: it creates the form onButtonClicked reads, seeds each node column with
 * the node's current mask and connects the clicks.
 */
#include "trellane/controllers/ctrrouting.h"

#include "common/forms/formrouting.h"
#include "common/forms/userprompts.h"
#include "common/logging/logger.h"
#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/presetrecords.h"
#include "trellane/controllers/appcontext.h"
#include "trellane/controllers/mainwindowbase.h"
#include "trellane/parts/devicecommunicator.h"

namespace tl {

CtrRouting::CtrRouting(std::shared_ptr<DeviceCommunicator> communicator, int inputsCount, int outputsCount,
                       std::vector<ChannelNode> routingNodes)
    : m_communicator(std::move(communicator)),
      m_inputsCount(inputsCount),
      m_outputsCount(outputsCount),
      m_routingNodes(std::move(routingNodes))
{
}

CtrRouting::~CtrRouting()
{
    // QPointer reads null once the form is already gone, and deleting null does nothing.
    delete m_form.data();
}

void CtrRouting::showForm()
{
    m_form = new FormRouting(AppContext::mainWindow());
    const int rows = m_form->addSourceRows(m_inputsCount);
    if (m_outputsCount != int(m_routingNodes.size()))
        LOG_ERROR() << "Routing of" << m_outputsCount << "outputs shows the" << m_routingNodes.size()
                    << "outputs that have a routing node";
    // A column per routing node, headed by its own output's number.
    for (int k = 0; k < int(m_routingNodes.size()); ++k) {
        const ChannelNode& entry = m_routingNodes[size_t(k)];
        // Outputs count from 1: the channel id FIRST_OUTPUT_ID shows as "1", the next id as "2".
        const QString output = QString::number(entry.channelId - kl::models::ModelChannel::FIRST_OUTPUT_ID + 1);
        for (int row = 0; row < rows; ++row)
            m_form->addButton(row, k + 1, output);
        m_form->setColumnMask(k + 1, uint32_t(entry.node->intValue()));
    }
    connect(m_form.data(), &FormRouting::buttonClicked, this, &CtrRouting::onButtonClicked);
    UserPrompts::runDialog(*m_form);
}

void CtrRouting::onButtonClicked(int row, int col, bool checked)
{
    // Column 0 holds no node; columns 1 to the node count map to node col - 1.
    if (row < 0 || row >= FormRouting::sourceRows(m_inputsCount) || col < 1 || col > int(m_routingNodes.size())) {
        LOG_ERROR() << "Routing click outside the matrix ignored:" << row << col;
        return;
    }
    const ChannelNode& entry = m_routingNodes[size_t(col - 1)];
    const uint32_t mask = m_form->selectSource(row, col, checked);
    entry.node->setIntValue(int(mask));
    // Without a communicator the mask stays in the node only.
    if (m_communicator)
        m_communicator->setIntParameter(entry.channelId, NodeRouting, int(mask));
}

}  // namespace tl
