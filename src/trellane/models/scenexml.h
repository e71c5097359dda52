#pragma once

#include "trellane/models/storedrect.h"

#include <QPoint>
#include <QString>

#include <cstdint>

class QDomElement;

// Attribute formats of scene files: decimal integers, reals in printf's %g
// form with 6 significant digits, rectangles "left;top;width;height" and
// points "x;y". Readers never fail: text that is not a number gives the
// stated default, and what a reader notes goes to the read log.
namespace tl
{

class SceneReadLog;

// Characters that XML 1.0 cannot carry (control characters, unpaired
// surrogates, U+FFFE and U+FFFF) replaced by U+FFFD, so that every written
// file parses again.
QString xmlSafeText(const QString& text);

QString realText(double value);
QString pointText(const QPoint& point);

// The attribute as a decimal integer; 0 when absent or not a number.
int readInt(const QDomElement& element, const QString& name);
// The attribute as an unsigned decimal integer; 0 when absent or not one.
uint32_t readUInt(const QDomElement& element, const QString& name);
// The attribute as a 32-bit float; 0 when absent or not a number. Values
// that are not finite or too small for a normal float are logged and give 0.
float readReal(const QDomElement& element, const QString& name, const QString& where, SceneReadLog& log);
// "left;top;width;height" as stored, whatever the values; parts that are
// missing keep the fallback's (logged), an absent attribute gives the
// fallback.
StoredRect readRect(const QDomElement& element, const QString& name, const StoredRect& fallback,
                    const QString& where, SceneReadLog& log);
QPoint readPoint(const QDomElement& element, const QString& name, const QPoint& fallback, const QString& where,
                 SceneReadLog& log);

} // namespace tl
