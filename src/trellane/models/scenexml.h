#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>

class QDomElement;

// Attribute formats of scene files: decimal integers, reals in printf's %g
// form with 6 significant digits, rectangles "left;top;width;height" and
// points "x;y". Readers never fail: text that is not a number gives the
// stated default, and every repair goes to the read log.
namespace tl
{

class SceneReadLog;

// Coordinates read from a file are clamped to this magnitude, so that no
// rectangle arithmetic can overflow and every rectangle writes back as read.
constexpr int sceneCoordinateLimit = 1000000;

// Characters that XML 1.0 cannot carry (control characters, unpaired
// surrogates, U+FFFE and U+FFFF) replaced by U+FFFD, so that every written
// file parses again.
QString xmlSafeText(const QString& text);

QString realText(double value);
QString rectText(const QRect& rect);
QString rectText(const QRectF& rect);
QString pointText(const QPoint& point);

// The attribute as a decimal integer; fallback when absent or not a number.
int readInt(const QDomElement& element, const QString& name, int fallback = 0);
// The attribute as an unsigned decimal integer; 0 when absent or not one.
uint32_t readUInt(const QDomElement& element, const QString& name);
// The attribute as a 32-bit float; 0 when absent or not a number. Values
// that are not finite or too small for a normal float are logged and give 0.
float readReal(const QDomElement& element, const QString& name, const QString& where, SceneReadLog& log);
// "left;top;width;height" into a rectangle; parts that are missing keep the
// fallback's, an absent attribute gives the fallback.
QRect readRect(const QDomElement& element, const QString& name, const QRect& fallback, const QString& where,
               SceneReadLog& log);
QPoint readPoint(const QDomElement& element, const QString& name, const QPoint& fallback, const QString& where,
                 SceneReadLog& log);

} // namespace tl
