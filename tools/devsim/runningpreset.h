#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kl::models {
class ModelPreset;
}

namespace devsim {

// The preset a simulated device runs: the chunk stream it serves, and the
// changes that set-parameter writes and channel-PEQ blocks make to it, as
// a device keeps what it is told. Changes go through the programs' own
// preset model, so the device holds a value exactly where the programs
// read it back.
//
// Cheap for hundreds of devices: the bytes are parsed only on the first
// change after assign(), and written out again only when they are read
// after a change; a preset that is only read is served as it was given.
// After a change it is served as the model writes it: byte for byte the
// same but for the change, except where the model itself normalises (a
// header record of another size, an end chunk and what follows it).
//
// Not thread-safe: the owning device calls it under its own lock.
class RunningPreset
{
public:
    RunningPreset();
    ~RunningPreset();
    RunningPreset(const RunningPreset&) = delete;
    RunningPreset& operator=(const RunningPreset&) = delete;

    // Runs these bytes from now on (a load, a download, a test's set-up);
    // earlier changes are gone with the preset they were made to.
    void assign(std::vector<uint8_t> bytes);
    // The running preset as the device serves it: the bytes given to
    // assign() until something is changed. The reference stays valid until
    // the next call of any other member.
    const std::vector<uint8_t>& bytes() const;

    // Applies one set-parameter write: a parameter address as
    // makeParameterAddress builds it (access 1 "set", channel id, node
    // type, band, parameter) and the value's 32 bits. Whole-number fields
    // (filter types, enable flags and masks, mute words) take the value as
    // a float that holds the number, as the programs mostly send them, or
    // as the number itself, as trellane sends a mixer input's mute; the
    // routing mask is always the bits themselves. False when the preset
    // cannot hold the write (no such channel, node, band, input or
    // parameter, another access, a value the field cannot take): nothing
    // changes, and `why` says why. `why` is left empty for a preset that
    // cannot be read at all once that has been said for it.
    bool applyParameter(uint32_t address, uint32_t valueBits, std::string& why);

    // Replaces the first PEQ node of the channel with a whole PEQ node
    // record (head, band count, bands). False, with `why` as above, when
    // the channel has no PEQ node or the record does not read as one.
    bool replacePeqNode(uint32_t channel, const uint8_t* record, std::size_t size, std::string& why);

private:
    // Parses the bytes into m_model on the first change; false when they
    // do not read as a preset (m_unreadable then says why, once).
    bool parse(std::string& why);

    // Valid while m_stale is false.
    mutable std::vector<uint8_t> m_bytes;
    // Set by a change: m_model holds a preset that m_bytes does not show yet.
    mutable bool m_stale = false;
    std::unique_ptr<kl::models::ModelPreset> m_model;
    // The bytes did not parse; m_unreadableSaid once the reason was given.
    bool m_unreadable = false;
    bool m_unreadableSaid = false;
};

}  // namespace devsim
