#pragma once

#include "trellane/controllers/outputnodes.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class FormRouting;

namespace tl {

class DeviceCommunicator;

// The routing matrix of a placed device: four source rows per input (the
// input, then its crossover's low, mid and high bands; rows past the 32 a
// mask can carry are left out) and a column per output routing node of the
// read-back preset. A click makes the clicked source the output's only one
// (or leaves it none), stores the mask in the node and sends it as a 32-bit
// integer to the channel the node belongs to. Built on the stack for one run
// of the dialog. GUI thread only.
class CtrRouting : public QObject
{
    Q_OBJECT

public:
    // routingNodes: the visible routing nodes of the output channels with
    // their channel ids; outputsCount is the preset header's.
    CtrRouting(std::shared_ptr<DeviceCommunicator> communicator, int inputsCount, int outputsCount,
               std::vector<ChannelNode> routingNodes);
    ~CtrRouting() override;

    // Builds the dialog over the main window and runs it. Opening sends
    // nothing.
    void showForm();

public slots:
    void onButtonClicked(int row, int col, bool checked);

private:
    std::shared_ptr<DeviceCommunicator> m_communicator;
    int m_inputsCount;
    int m_outputsCount;
    std::vector<ChannelNode> m_routingNodes;
    QPointer<FormRouting> m_form;
};

}  // namespace tl
