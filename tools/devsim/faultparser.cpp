/*
 * Turns one --fault argument into a Fault. The text is split at commas, and the first part picks
 * the kind from a fixed name table. Each later part is either the bare word received or a
 * key=value setting checked against its own range. The result is built in a local Fault and copied
 * out only when every part has been accepted, so on a false return `fault` is left as it was and
 * `error` holds the reason.
 */
#include "devsim/faultparser.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace devsim {

namespace {

// Splits at every separator. std::getline yields no part after a trailing separator, so "drop,"
// gives one part, while ",drop" and "a,,b" give empty parts that parseFault then refuses.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

bool toInteger(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // Base 0 lets strtoll read 0x1F as hex and a leading zero as octal, so skip=010 reads as 8.
    // Trailing text such as 12ms leaves `end` on a letter and fails.
    value = std::strtoll(text.c_str(), &end, 0);
    return end && *end == '\0';
}

}  // namespace

bool parseFault(const std::string& text, Fault& fault, std::string& error)
{
    static const std::map<std::string, Fault::Kind> kinds = {
        {"drop", Fault::Kind::Drop},
        {"delay", Fault::Kind::Delay},
        {"duplicate", Fault::Kind::Duplicate},
        {"reorder", Fault::Kind::Reorder},
        {"corrupt-crc", Fault::Kind::CorruptCrc},
        {"wrong-offset", Fault::Kind::WrongOffset},
        {"error-status", Fault::Kind::ErrorStatus},
    };
    const std::vector<std::string> parts = split(text, ',');
    // Empty text gives no parts at all, so the message then quotes the whole text.
    if (parts.empty() || !kinds.count(parts[0])) {
        error = "unknown fault '" + (parts.empty() ? text : parts[0]) + "'";
        return false;
    }
    Fault result;
    result.kind = kinds.at(parts[0]);
    // Every match, unlike the struct's default of one, unless a count= setting says otherwise.
    result.count = -1;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& setting = parts[i];
        if (setting == "received") {
            result.received = true;
            continue;
        }
        const std::size_t equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        // A setting without = gets an empty value, which then fails the number check below.
        const std::string value = equals == std::string::npos ? std::string() : setting.substr(equals + 1);
        if (key == "share") {
            char* end = nullptr;
            result.share = std::strtod(value.c_str(), &end);
            // The negated range test also refuses NaN, which compares false with both bounds.
            if (value.empty() || *end != '\0' || !(result.share >= 0.0 && result.share <= 1.0)) {
                error = "share must be a number from 0 to 1";
                return false;
            }
            continue;
        }
        long long number = 0;
        if (!toInteger(value, number)) {
            error = "'" + setting + "' is not a setting with a number";
            return false;
        }
        // kind stops at 0xFFFF because the device compares it with the low 16 bits of the kind
        // word, and status stops at 0xFF because it fills bits 16 to 23.
        if (key == "code" && number >= 0 && number <= 0xFFFFFFFFLL)
            result.code = static_cast<uint32_t>(number);
        else if (key == "kind" && number >= 0 && number <= 0xFFFF)
            result.packetKind = static_cast<uint32_t>(number);
        else if (key == "skip" && number >= 0 && number <= 1000000000)
            result.skip = static_cast<int>(number);
        else if (key == "count" && number >= -1 && number <= 1000000000)
            result.count = static_cast<int>(number);
        else if (key == "ms" && number >= 0 && number <= 600000)
            result.delayMs = static_cast<int>(number);
        else if (key == "status" && number >= 0 && number <= 0xFF)
            result.status = static_cast<uint32_t>(number);
        else if (key == "delta" && number >= 0 && number <= 0xFFFFFFFFLL)
            result.offsetDelta = static_cast<uint32_t>(number);
        else {
            error = "'" + setting + "' is no setting of a fault, or out of range";
            return false;
        }
    }
    // The device applies only drop faults to what it receives, so any other kind with received
    // would have no effect.
    if (result.received && result.kind != Fault::Kind::Drop) {
        error = "only drop applies to received datagrams";
        return false;
    }
    fault = result;
    return true;
}

}  // namespace devsim
