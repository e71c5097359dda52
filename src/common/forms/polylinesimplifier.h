#pragma once

#include <QPointF>
#include <QVector>

// Drops the points of a polyline that lie within a tolerance of the line
// through their neighbours (Ramer-Douglas-Peucker), so that a curve sampled
// once per pixel column strokes with a fraction of its segments and looks
// the same.
class PolylineSimplifier
{
public:
    // The kept points, first and last included, in their order.
    static QVector<QPointF> simplify(const QVector<QPointF>& points, double tolerance);
};
