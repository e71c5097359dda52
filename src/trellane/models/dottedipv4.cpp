/*
 * Validates address text by splitting it on dots and checking each part by hand, character by
 * character.
 */
#include "trellane/models/dottedipv4.h"

#include <QVector>

namespace tl
{

bool isDottedIPv4(const QString& text)
{
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QStringRef& part : parts) {
        // At most three digits keeps the value below 1000, so the 255 check cannot overflow; "256"
        // passes the digit loop and fails at that check.
        if (part.isEmpty() || part.size() > 3)
            return false;
        if (part.size() > 1 && part.at(0) == QLatin1Char('0'))
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

} // namespace tl
