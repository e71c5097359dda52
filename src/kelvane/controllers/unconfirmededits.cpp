#include "kelvane/controllers/unconfirmededits.h"

#include <algorithm>

namespace kl::controllers {

void UnconfirmedEdits::noteSent(uint32_t address, uint32_t valueBits, uint64_t sequence)
{
    // A drag sends one parameter many times: it keeps its first place and
    // its latest value, and waits for a poll after its latest send.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [address](const Entry& entry) { return entry.edit.address == address; });
    if (found != m_entries.end()) {
        found->edit.valueBits = valueBits;
        found->sequence = sequence;
        return;
    }
    m_entries.push_back(Entry{Edit{address, valueBits}, sequence});
}

void UnconfirmedEdits::confirmBefore(uint64_t pollSequence)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [pollSequence](const Entry& entry) { return entry.sequence < pollSequence; }),
                    m_entries.end());
}

std::vector<UnconfirmedEdits::Edit> UnconfirmedEdits::take()
{
    std::vector<Edit> edits;
    edits.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        edits.push_back(entry.edit);
    m_entries.clear();
    return edits;
}

}  // namespace kl::controllers
