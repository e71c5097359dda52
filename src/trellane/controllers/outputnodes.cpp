/*
 * Collects the visible nodes of one type from a preset's output channels. It also finds one of
 * them by channel id by filtering that same list, so both functions skip the same channels and the
 * same hidden nodes.
 */
#include "trellane/controllers/outputnodes.h"

#include "common/models/modelchannel.h"
#include "common/models/modelnode.h"
#include "common/models/modelpreset.h"

namespace tl {

std::vector<ChannelNode> outputNodes(kl::models::ModelPreset& preset, int nodeType)
{
    std::vector<ChannelNode> result;
    for (const auto& channel : preset.channels()) {
        if (channel->id() < kl::models::ModelChannel::FIRST_OUTPUT_ID)
            continue;
        for (const auto& base : channel->nodes()) {
            // Nodes that are not of the single-value node class cast to null here and are skipped.
            auto node = std::dynamic_pointer_cast<kl::models::ModelNode>(base);
            if (node && node->nodeType() == nodeType && !node->isHidden())
                result.push_back({channel->id(), std::move(node)});
        }
    }
    return result;
}

std::shared_ptr<kl::models::ModelNode> outputNode(kl::models::ModelPreset& preset, int channelId, int nodeType)
{
    for (ChannelNode& entry : outputNodes(preset, nodeType))
        if (entry.channelId == channelId)
            return std::move(entry.node);
    return nullptr;
}

}  // namespace tl
