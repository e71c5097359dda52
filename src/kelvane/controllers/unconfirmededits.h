#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kl::controllers {

// The set-parameter packets sent to the device that no status reply has
// confirmed yet. Sends and status polls are ordered by one sequence: the
// reply to a poll confirms what was sent before that poll went out, since
// the device took the poll after them. For each parameter only its latest
// value is kept, in the order the parameters were first sent, so that
// sending them again repeats what the user asked for last and not every
// value a drag passed through. Not thread-safe: its owner guards it.
class UnconfirmedEdits
{
public:
    struct Edit
    {
        uint32_t address = 0;
        // The packet's value field as sent: a float's bits or an integer.
        uint32_t valueBits = 0;
    };

    // `sequence` is taken after the packet was handed to the socket.
    void noteSent(uint32_t address, uint32_t valueBits, uint64_t sequence);
    // A status reply answered the poll of this sequence, taken before the
    // poll was sent.
    void confirmBefore(uint64_t pollSequence);
    bool isEmpty() const { return m_entries.empty(); }
    // How many parameters.
    std::size_t size() const { return m_entries.size(); }
    // Every edit still unconfirmed, in the order first sent; forgets them.
    std::vector<Edit> take();
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        Edit edit;
        uint64_t sequence = 0;
    };
    std::vector<Entry> m_entries;
};

}  // namespace kl::controllers
