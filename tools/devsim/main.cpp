// devsim: runs simulated devices until interrupted. See usage() below. A
// preset given with --preset is the running one and is stored at index 0.
// With --count N the devices take N consecutive addresses from --address on
// and are named NAME-1 ... NAME-N. Every device also answers the discovery
// polls broadcast to the command port.
// --scale is for hundreds of devices: counters only, one line of output.

#include "devsim/broadcastlistener.h"
#include "devsim/devicerunner.h"
#include "devsim/faultparser.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/signal_set.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

// Prints the options to stderr and gives exit code 2, which main returns for an unknown option, a
// missing value or a refused fault.
int usage()
{
    std::cerr
        << "usage: devsim --address A.B.C.D [--type N] [--name TEXT] [--count N] [--scale] [--preset FILE]\n"
           "              [--command-port P] [--reply-port P] [--poll-reply-port P] [--chunk BYTES]\n"
           "              [--status WORD] [--power-step MS] [--alarm overtemp|overheat]\n"
           "              [--reset-status WORD] [--short-status] [--moving-levels 0|1]\n"
           "              [--fault FAULT]... [--seed N]\n"
           "  --status WORD      status word at start (0x1F ready, 0 unpowered); power on\n"
           "                     walks it up to ready one step every --power-step ms\n"
           "  --fault FAULT      a fault on what the device sends, or with 'received' on\n"
           "                     what it receives, for example:\n"
           "                       drop,received,share=0.2   lose a fifth of what arrives\n"
           "                       drop,share=0.1            lose a tenth of the answers\n"
           "                       drop,code=14              leave load commands unanswered\n"
           "                       drop,kind=7               leave the address change unanswered\n"
           "                       delay,ms=50               answer 50 ms late\n"
           "                       duplicate,code=9          send every preset chunk twice\n"
           "                       corrupt-crc,code=9,count=1  one preset chunk with a bad CRC\n"
           "                     faults: drop delay duplicate reorder corrupt-crc wrong-offset\n"
           "                     error-status; settings: code kind skip count share ms status\n"
           "                     delta received\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        devsim::DeviceConfig config;
        int count = 1;
        std::string presetFile;
        uint32_t alarms = 0;
        std::vector<devsim::Fault> faults;
        // Each option except the two flags takes the next argument as its value. A number that
        // std::stoul or std::stoi cannot read throws and ends the program through the catch below
        // with code 1.
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--short-status") {
                config.shortStatusReply = true;
                continue;
            }
            if (option == "--scale") {
                config.scaleMode = true;
                continue;
            }
            // An option at the very end without its value, known or not, is a usage error.
            if (i + 1 >= argc)
                return usage();
            // Only --status and --reset-status read hex (0x...); the other numbers are read in
            // decimal. A --count below one becomes one, and an --alarm value other than overtemp
            // or overheat falls through to usage.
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
            else if (option == "--status")
                config.statusWord = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
            else if (option == "--power-step")
                config.powerStepMs = std::stoi(value);
            else if (option == "--reset-status")
                config.resetStatus = static_cast<uint32_t>(std::stoul(value, nullptr, 0));
            else if (option == "--seed")
                config.seed = static_cast<unsigned>(std::stoul(value));
            else if (option == "--alarm" && (value == "overtemp" || value == "overheat"))
                alarms = value == "overtemp" ? 0x20 : 0x40;
            else if (option == "--fault") {
                devsim::Fault fault;
                std::string error;
                // A refused fault prints the parser's reason before the usage text. Accepted
                // faults are gathered and later added to every device in the order given.
                if (!devsim::parseFault(value, fault, error)) {
                    std::cerr << "devsim: --fault " << value << ": " << error << "\n";
                    return usage();
                }
                faults.push_back(fault);
            } else
                return usage();
        }

        // The preset file is read whole as raw bytes; without --preset every device runs an empty
        // preset.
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
            // Each device starts from the shared options; only address, seed and, with more than
            // one device, name differ.
            devsim::DeviceConfig device = config;
            device.address = boost::asio::ip::address_v4(first + static_cast<uint32_t>(i)).to_string();
            // Consecutive seeds keep each device's random fault draws reproducible from run to
            // run, yet different from its neighbours' draws.
            device.seed = config.seed + static_cast<unsigned>(i);
            if (count > 1)
                device.name = baseName + "-" + std::to_string(i + 1);
            // The device is set up through the reference the runner returns, all before run()
            // starts any traffic.
            devsim::SimulatedDevice& added = runner.addDevice(device);
            added.setCurrentPreset(preset);
            if (!preset.empty()) {
                // Also stored at the first index, named after its file.
                std::string stored = presetFile.substr(presetFile.find_last_of('/') + 1);
                stored = stored.substr(0, stored.find_last_of('.'));
                added.setStoredPreset(0, {stored, preset});
            }
            // 0x20 for overtemp, 0x40 for overheat, or 0; only these alarm bits of the start
            // status word change.
            added.setAlarms(alarms);
            for (const devsim::Fault& fault : faults)
                added.addFault(fault);
            // From now on the listener hands each broadcast poll to this device as well.
            listener.addDevice(added);
            // The port printed is the one the socket actually bound, which can differ from
            // --command-port when that is 0.
            if (!config.scaleMode)
                std::cout << "devsim: " << device.name << " at " << device.address << ":" << added.commandPort()
                          << std::endl;
        }
        if (config.scaleMode)
            std::cout << "devsim: " << count << " devices from " << config.address << " at port "
                      << config.commandPort << std::endl;
        // SIGINT or SIGTERM stops the runner, which makes run() return and main exit with 0.
        boost::asio::signal_set signals(runner.io(), SIGINT, SIGTERM);
        signals.async_wait([&runner](const boost::system::error_code&, int) { runner.stop(); });
        // Blocks until a signal stops the runner.
        runner.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "devsim: " << e.what() << std::endl;
        return 1;
    }
}
