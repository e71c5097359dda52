// devsim: runs simulated devices until interrupted.
//   devsim --address 10.0.0.2 --type 3 --name Amp1 [--count 4] [--scale] [--preset FILE]
//          [--command-port 13104] [--reply-port 13105] [--chunk 1024]
//          [--moving-levels 1]
// With --count N the devices take N consecutive addresses from --address on
// and are named Amp1-1 ... Amp1-N. Every device also answers the discovery
// polls broadcast to the command port, and packets sent to its group.
// --scale is for hundreds of devices: counters only, one line of output.

#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/signal_set.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: devsim --address A.B.C.D [--type N] [--name TEXT] [--count N] [--scale] [--preset FILE]\n"
                 "              [--command-port P] [--reply-port P] [--poll-reply-port P] [--chunk BYTES]\n"
                 "              [--moving-levels 0|1]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        devsim::DeviceConfig config;
        int count = 1;
        std::string presetFile;
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--scale") {
                config.scaleMode = true;
                continue;
            }
            if (i + 1 >= argc)
                return usage();
            const std::string value = argv[++i];
            if (option == "--address")
                config.address = value;
            else if (option == "--type")
                config.deviceType = static_cast<uint32_t>(std::stoul(value));
            else if (option == "--name")
                config.name = value;
            else if (option == "--count")
                count = std::max(1, std::stoi(value));
            else if (option == "--preset")
                presetFile = value;
            else if (option == "--command-port")
                config.commandPort = static_cast<unsigned short>(std::stoul(value));
            else if (option == "--reply-port")
                config.replyPort = static_cast<unsigned short>(std::stoul(value));
            else if (option == "--poll-reply-port")
                config.pollReplyPort = static_cast<unsigned short>(std::stoul(value));
            else if (option == "--chunk")
                config.chunkSize = static_cast<uint32_t>(std::stoul(value));
            else if (option == "--moving-levels")
                config.movingLevels = value != "0";
            else
                return usage();
        }

        std::vector<uint8_t> preset;
        if (!presetFile.empty()) {
            std::ifstream in(presetFile, std::ios::binary);
            if (!in) {
                std::cerr << "devsim: cannot read " << presetFile << "\n";
                return 1;
            }
            preset.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }

        devsim::DeviceRunner runner;
        // Broadcast polls never reach a socket bound to a device's own
        // address: the listener hears them and hands them on. Destroyed
        // before the runner, after run() has returned.
        devsim::BroadcastListener listener(runner.io(), config.commandPort);
        const uint32_t first = boost::asio::ip::make_address_v4(config.address).to_uint();
        const std::string baseName = config.name;
        for (int i = 0; i < count; ++i) {
            devsim::DeviceConfig device = config;
            device.address = boost::asio::ip::address_v4(first + static_cast<uint32_t>(i)).to_string();
            if (count > 1)
                device.name = baseName + "-" + std::to_string(i + 1);
            devsim::SimulatedDevice& added = runner.addDevice(device);
            added.setCurrentPreset(preset);
            listener.addDevice(added);
            if (!config.scaleMode)
                std::cout << "devsim: " << device.name << " at " << device.address << ":" << added.commandPort()
                          << std::endl;
        }
        if (config.scaleMode)
            std::cout << "devsim: " << count << " devices from " << config.address << " at port "
                      << config.commandPort << std::endl;
        boost::asio::signal_set signals(runner.io(), SIGINT, SIGTERM);
        signals.async_wait([&runner](const boost::system::error_code&, int) { runner.stop(); });
        runner.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "devsim: " << e.what() << std::endl;
        return 1;
    }
}
