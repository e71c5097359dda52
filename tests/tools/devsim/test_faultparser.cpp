// The simulated device's faults as its command line takes them, and the
// share of received datagrams it loses.

#include "devsim/devicerunner.h"
#include "devsim/devsimprotocol.h"
#include "devsim/faultparser.h"
#include "tests/support/linktestsupport.h"
#include "tests/support/testprinters.h"

#include <boost/asio/ip/udp.hpp>

#include <gtest/gtest.h>

using devsim::Fault;

// Each row pairs a spec with every field parseFault must fill, so the rows also pin the defaults
// of fields the text leaves out: skip 0, count -1, share 1.0, delayMs 0 and received false. For
// example, "drop,code=14" must give a Drop with code 14, count -1 and share 1.0.
TEST(FaultSpec, CommandLineForms)
{
    struct Row
    {
        const char* text;
        Fault::Kind kind;
        uint32_t code;
        uint32_t packetKind;
        bool received;
        int skip;
        int count;
        double share;
        int delayMs;
    };
    // The "code=0x9" row must give code 9, so a hexadecimal value is read the same as the decimal
    // "code=9" in the next row.
    const Row rows[] = {
        {"drop,received,share=0.2", Fault::Kind::Drop, 0, 0, true, 0, -1, 0.2, 0},
        {"drop,code=14", Fault::Kind::Drop, 14, 0, false, 0, -1, 1.0, 0},
        {"drop,kind=7", Fault::Kind::Drop, 0, 7, false, 0, -1, 1.0, 0},
        {"delay,ms=50", Fault::Kind::Delay, 0, 0, false, 0, -1, 1.0, 50},
        {"duplicate,code=0x9,count=3", Fault::Kind::Duplicate, 9, 0, false, 0, 3, 1.0, 0},
        {"corrupt-crc,code=9,skip=2,count=1", Fault::Kind::CorruptCrc, 9, 0, false, 2, 1, 1.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Fault fault;
        std::string error;
        ASSERT_TRUE(devsim::parseFault(row.text, fault, error)) << error;
        EXPECT_EQ(fault.kind, row.kind);
        EXPECT_EQ(fault.code, row.code);
        EXPECT_EQ(fault.packetKind, row.packetKind);
        EXPECT_EQ(fault.received, row.received);
        EXPECT_EQ(fault.skip, row.skip);
        EXPECT_EQ(fault.count, row.count);
        EXPECT_DOUBLE_EQ(fault.share, row.share);
        EXPECT_EQ(fault.delayMs, row.delayMs);
    }
    // Every spec here must fail and also leave a message in error. They cover an empty spec, an
    // unknown kind, a share above 1 or not a number, received on a delay, an empty value, an
    // unknown key, a count of -2 and a negative delay.
    for (const char* bad : {"", "lose", "drop,share=1.5", "drop,share=x", "delay,received", "drop,code=", "drop,colour=3",
                            "drop,count=-2", "delay,ms=-1"}) {
        Fault fault;
        std::string error;
        EXPECT_FALSE(devsim::parseFault(bad, fault, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(FaultSpec, AShareOfWhatArrivesIsLostTheSameWayForASeed)
{
    // Each call builds its own runner and device, so the second run starts with no state from the
    // first. Datagrams go straight to handleDatagram without sockets, so the runner is never
    // started.
    auto lostOf = [](unsigned seed) {
        devsim::DeviceRunner runner;
        devsim::DeviceConfig config;
        config.address = "127.0.0.1";
        config.commandPort = 0;
        config.seed = seed;
        devsim::SimulatedDevice& device = runner.addDevice(config);
        Fault fault;
        std::string error;
        // The fault names code 22. The checks below expect only identify commands to be lost,
        // while every power-on command is counted.
        EXPECT_TRUE(devsim::parseFault("drop,received,share=0.5,code=22", fault, error));
        device.addFault(fault);
        // Identify commands arrive; anything else is never lost.
        std::vector<uint8_t> identify = devsim::makePacket(22, devsim::KindSystem, 0, 4);
        devsim::put32(&identify[18], devsim::CodeIdentify);
        std::vector<uint8_t> power = devsim::makePacket(22, devsim::KindSystem, 0, 4);
        devsim::put32(&power[18], devsim::CodePowerOn);
        const boost::asio::ip::udp::endpoint from(boost::asio::ip::make_address_v4("127.0.0.1"), 9);
        for (int i = 0; i < 200; ++i) {
            device.handleDatagram(identify.data(), identify.size(), from);
            device.handleDatagram(power.data(), power.size(), from);
        }
        const devsim::DeviceStats stats = device.stats();
        EXPECT_EQ(stats.systemCommands.at(devsim::CodePowerOn), 200);
        // Each identify is either counted as a command or counted as lost, never both, so the two
        // together make exactly 200.
        EXPECT_EQ(stats.systemCommands.at(devsim::CodeIdentify) + stats.receivedLost, 200);
        return stats.receivedLost;
    };
    // With share 0.5 over 200 identify commands, about 100 are lost. The bounds 60 and 140 allow
    // for random spread around that.
    const int lost = lostOf(5);
    EXPECT_GT(lost, 60);
    EXPECT_LT(lost, 140);
    // A second device with the same seed must lose exactly the same number, so the losses depend
    // on the seed alone.
    EXPECT_EQ(lostOf(5), lost);
}
