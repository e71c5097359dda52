/*
 * Reduces a polyline to the points that stray more than a tolerance from the chord of their range.
 * It splits each range at its farthest point until every remaining point lies within tolerance,
 * then copies out the marked points in their original order.
 */
#include "common/forms/polylinesimplifier.h"

#include <cmath>
#include <utility>

QVector<QPointF> PolylineSimplifier::simplify(const QVector<QPointF>& points, double tolerance)
{
    const int n = points.size();
    // With fewer than three points there is no interior point to drop.
    if (n < 3)
        return points;
    QVector<char> keep(n, 0);
    keep[0] = 1;
    keep[n - 1] = 1;
    // An explicit stack of index ranges keeps the depth independent of n.
    QVector<std::pair<int, int>> ranges;
    ranges.append({0, n - 1});
    while (!ranges.isEmpty()) {
        const auto [first, last] = ranges.takeLast();
        if (last - first < 2)
            continue;
        const QPointF a = points[first];
        const QPointF b = points[last];
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        double worst = -1.0;
        int worstIndex = -1;
        for (int i = first + 1; i < last; ++i) {
            const QPointF p = points[i];
            // Perpendicular distance to the chord: cross product over chord length. For chord
            // (0,0)-(10,0) and point (5,3) it gives |0*5 - 10*3| / 10 = 3. When the ends coincide,
            // the plain distance to them is used.
            const double distance = length > 0.0 ? std::abs(dy * (p.x() - a.x()) - dx * (p.y() - a.y())) / length
                                                  : std::hypot(p.x() - a.x(), p.y() - a.y());
            if (distance > worst) {
                worst = distance;
                worstIndex = i;
            }
        }
        // A distance equal to the tolerance counts as close enough. Both halves share the split
        // point, which is already kept.
        if (worst > tolerance) {
            keep[worstIndex] = 1;
            ranges.append({first, worstIndex});
            ranges.append({worstIndex, last});
        }
    }
    QVector<QPointF> result;
    result.reserve(n);
    for (int i = 0; i < n; ++i)
        if (keep[i])
            result.append(points[i]);
    return result;
}
