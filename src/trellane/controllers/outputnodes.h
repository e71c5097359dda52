#pragma once

#include <memory>
#include <vector>

namespace kl::models {
class ModelNode;
class ModelPreset;
}

namespace tl {

// A single-value node of a device's output channel, with that channel's id:
// commands for the node go to this id, whatever place the node has among
// the preset's other nodes of its type.
struct ChannelNode
{
    int channelId = 0;
    std::shared_ptr<kl::models::ModelNode> node;
};

// The visible single-value nodes of that type on the preset's output
// channels (ids from 32), in channel order, then node order within a
// channel. Hidden nodes are left out.
std::vector<ChannelNode> outputNodes(kl::models::ModelPreset& preset, int nodeType);

// The first visible node of that type on the output channel with that id;
// null when it has none.
std::shared_ptr<kl::models::ModelNode> outputNode(kl::models::ModelPreset& preset, int channelId, int nodeType);

}  // namespace tl
