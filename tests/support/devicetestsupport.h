#pragma once

// Helpers for tests against simulated devices that need no program layer:
// waiting on a condition while queued signals are handled, and payloads.

#include <QByteArray>
#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

// How long a test waits for what should happen (a reply, a queued signal, a
// thread's next step): an upper bound that a loaded two-core machine or a
// sanitizer build stays far below, so it is reached only when the test
// fails. Tests that check a time-out set their own, short one instead.
constexpr int EXPECTED_WITHIN_MS = 10000;
// A device's answer to one request: the per-attempt wait of block reads and
// transfers a test expects to succeed without a resend.
constexpr int REPLY_WITHIN_MS = 5000;

// Waits, handling no event, until the condition holds or the time is up;
// for tests that keep queued signals waiting while other threads work.
// Returns the condition's last value.
template <typename Condition>
bool waitWithoutEvents(Condition condition, int timeoutMs = EXPECTED_WITHIN_MS)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits, handling queued signals, until the condition holds or the time is
// up; returns the condition's last value.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs = EXPECTED_WITHIN_MS)
{
    return waitWithoutEvents(
        [&condition] {
            if (condition())
                return true;
            QCoreApplication::processEvents();
            return false;
        },
        timeoutMs);
}

// The mean interval between consecutive times, in milliseconds (at least
// two times): how a test checks a period, which a single late turn on a
// busy machine barely moves.
inline double meanIntervalMs(const std::vector<std::chrono::steady_clock::time_point>& times)
{
    if (times.size() < 2)
        return 0.0;
    return std::chrono::duration<double, std::milli>(times.back() - times.front()).count() /
           static_cast<double>(times.size() - 1);
}

inline std::vector<uint8_t> randomBytes(std::size_t size, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

inline QByteArray toByteArray(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}


// Bytes from hex text such as "00 5A 01"; blanks are ignored.
inline std::vector<unsigned char> hex(const std::string& text)
{
    std::vector<unsigned char> out;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}
