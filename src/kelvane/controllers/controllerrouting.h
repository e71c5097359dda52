#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class FormRouting;

namespace kl::models {
class ModelNode;
}

namespace kl::controllers {

// The routing matrix of the open preset: which source feeds each output.
// Row 4i is input i, rows 4i + 1 to 4i + 3 its low, mid and high crossover
// bands; column c (from 1) is output c - 1. An output's choice is its
// routing node's value, a 32-bit mask with bit r for row r, so only rows 0
// to 31 (eight inputs) can be routed: rows past them are not shown. A click
// makes the clicked source the output's only one (or leaves it without
// one), stores the mask and, when connected, sends it as a 32-bit integer
// at (1, 32 + n, 9, 0, 0). The dialog is built once, at construction, over
// the main window. GUI thread only.
class ControllerRouting : public QObject
{
    Q_OBJECT

public:
    // routeNodes: the routing nodes of the output channels in channel order
    // (entry n belongs to output n), hidden ones included. An outputs count
    // that differs from their number leaves the dialog without buttons.
    ControllerRouting(int inputsCount, int outputsCount,
                      const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes);
    // Deletes the dialog unless the main window has already done so.
    ~ControllerRouting() override;

    // Runs the dialog; returns when the user closes it.
    void show();

    int inputsCount() const { return m_inputsCount; }
    int outputsCount() const { return m_outputsCount; }
    const std::vector<std::shared_ptr<models::ModelNode>>& routeNodes() const { return m_routeNodes; }

public slots:
    void onButtonClicked(int row, int col, bool checked);

private:
    void constructForm();

    int m_inputsCount;
    int m_outputsCount;
    QPointer<FormRouting> m_form;
    std::vector<std::shared_ptr<models::ModelNode>> m_routeNodes;
};

}  // namespace kl::controllers
