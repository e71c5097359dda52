// Linked into every test binary labelled "netns" (kl_add_test does it), so
// that none of them can be run where its broadcasts to 255.255.255.255 or
// 10.255.255.255 and its datagrams to 10.x addresses would leave the
// machine: outside the namespace that scripts/netns-run.sh makes, the
// binary's global set-up fails and no test runs.

#include <gtest/gtest.h>

#include <net/if.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class TestNamespaceGuard : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string why = refusal();
        ASSERT_TRUE(why.empty()) << "Refusing to run: these tests send broadcasts and datagrams to 10.x addresses, "
                                    "so they run only inside the network namespace that scripts/netns-run.sh makes ("
                                 << why << "). Run them with ctest, or as scripts/netns-run.sh <test binary>.";
    }

private:
    // Empty inside the script's namespace, otherwise what gives it away. The
    // script sets KL_IN_NETNS and leaves no interface but lo and its veth
    // pair, both of whose ends stay inside: the variable alone, set by hand
    // on the host, is not enough.
    static std::string refusal()
    {
        if (!std::getenv("KL_IN_NETNS"))
            return "KL_IN_NETNS is not set";
        struct if_nameindex* const names = if_nameindex();
        if (!names)
            return std::string("the network interfaces cannot be listed: ") + std::strerror(errno);
        std::string others;
        for (const struct if_nameindex* entry = names; entry->if_index != 0; ++entry) {
            const std::string name = entry->if_name;
            if (name != "lo" && name != "veth0" && name != "veth1")
                others += (others.empty() ? "" : ", ") + name;
        }
        if_freenameindex(names);
        if (!others.empty())
            return "interfaces that lead off this machine are present: " + others;
        return std::string();
    }
};

const auto* const guard = ::testing::AddGlobalTestEnvironment(new TestNamespaceGuard);

}  // namespace
