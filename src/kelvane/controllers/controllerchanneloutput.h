#pragma once

#include "kelvane/controllers/controllerchannel.h"

namespace kl::controllers {

// The strip of an output channel (channel id 32 + n); built and behaving
// like any channel.
class ControllerChannelOutput : public ControllerChannel
{
    Q_OBJECT

public:
    using ControllerChannel::ControllerChannel;
};

}  // namespace kl::controllers
