#pragma once

// How GoogleTest prints the Qt values and durations that tests compare, so
// that a failure shows text and milliseconds instead of object bytes.
// Every test source includes this header.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>

// Text in double quotes, as UTF-8.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The texts, each in double quotes, in braces.
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '{';
    for (int i = 0; i < texts.size(); ++i) {
        *os << (i == 0 ? " " : ", ");
        PrintTo(texts[i], os);
    }
    *os << (texts.isEmpty() ? "}" : " }");
}

// The bytes in double quotes, printable ASCII as it is and every other byte
// (and the quote and backslash) as \xNN, then the size.
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            *os << c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(byte));
            *os << escaped;
        }
    }
    *os << "\" (" << bytes.size() << " bytes)";
}

// Durations in milliseconds, whatever their unit. GoogleTest looks for a
// PrintTo of a std type only in namespace std, where no overload may be
// added: its printer is specialized instead.
namespace testing::internal {
template <typename Rep, typename Period>
class UniversalPrinter<std::chrono::duration<Rep, Period>>
{
public:
    static void Print(const std::chrono::duration<Rep, Period>& value, std::ostream* os)
    {
        *os << std::chrono::duration<double, std::milli>(value).count() << " ms";
    }
};
}  // namespace testing::internal
