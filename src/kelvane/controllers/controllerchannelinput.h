#pragma once

#include "kelvane/controllers/controllerchannel.h"

namespace kl::controllers {

// The strip of an input channel (channel id 0 or 1); built and behaving
// like any channel.
class ControllerChannelInput : public ControllerChannel
{
    Q_OBJECT

public:
    using ControllerChannel::ControllerChannel;
};

}  // namespace kl::controllers
