#pragma once

#include <memory>

namespace tl {

class NetworkScanner;
class ReplyRouter;

// What a device communicator is connected to, read once when it is
// created: the open scene's replies and discovery. The application context
// fills it from the current scene and its scanner.
struct DeviceLinks
{
    // The routing of the scene's receiver on port 13105. Empty when no
    // scene is open or its receiver could not bind the port: then no reply
    // ever reaches the communicator, and the read-backs and the channel PEQ
    // block fail.
    std::shared_ptr<ReplyRouter> replies;
    // Discovery, whose last-seen times make the online rule; asked again
    // on every check, so a communicator never keeps the scanner alive.
    // Empty: the communicator does not poll.
    std::weak_ptr<NetworkScanner> scanner;
};

}  // namespace tl
