/*
 * Converts between the rectangles that scene files store and the QRects that views are built from.
 */
#include "trellane/models/storedrect.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace tl
{

namespace
{
int intInRange(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int toViewValue(int value)
{
    return std::clamp(value, -StoredRect::viewLimit, StoredRect::viewLimit);
}
} // namespace

StoredRect StoredRect::fromRect(const QRect& rect)
{
    // The extent is computed in 64 bits and clamped to int, because right - left + 1 can exceed
    // int for extreme QRects; a null QRect, where right = left - 1, gives width 0.
    return {rect.left(), rect.top(), intInRange(qint64(rect.right()) - rect.left() + 1),
            intInRange(qint64(rect.bottom()) - rect.top() + 1)};
}

QRect StoredRect::toRect() const
{
    return QRect(toViewValue(left), toViewValue(top), toViewValue(width), toViewValue(height));
}

QString StoredRect::toText() const
{
    return QStringList{QString::number(left), QString::number(top), QString::number(width), QString::number(height)}
        .join(QLatin1Char(';'));
}

} // namespace tl
