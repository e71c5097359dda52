/*
 * Converts scene attribute text both ways. The writers produce text that always parses again, and
 * the readers turn attribute text back into ints, floats, rectangles and points without failing.
 * The rectangle and point readers share readParts, which starts from the fallback's values. Every
 * reader sends what it notes to the SceneReadLog it is given.
 */
#include "trellane/models/scenexml.h"

#include "trellane/models/scenereadlog.h"

#include <QDomElement>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tl
{

namespace
{
// True for each UTF-16 unit that XML 1.0 allows on its own; surrogate units fall outside both
// ranges, so the caller handles pairs.
bool isXmlChar(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// Splits the attribute at ";" into count integers (an empty or non-numeric
// part gives 0); missing parts keep what out holds. False when the
// attribute is absent.
bool readParts(const QDomElement& element, const QString& name, int count, int* out, const QString& where,
               SceneReadLog& log)
{
    if (!element.hasAttribute(name))
        return false;
    const QString text = element.attribute(name);
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(';'));
    // A wrong count is only logged. Extra parts are ignored and missing ones keep their values;
    // for example, "1;2;3" read as a rectangle sets left, top and width and keeps the fallback
    // height.
    if (parts.size() != count)
        log.problem(QStringLiteral("%1: \"%2\" has %3 parts instead of %4").arg(where, name).arg(parts.size()).arg(count));
    for (int i = 0; i < std::min(count, int(parts.size())); ++i)
        out[i] = parts[i].toInt();
    return true;
}
} // namespace

QString xmlSafeText(const QString& text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
        // A valid high-low pair encodes a character above U+FFFF, which XML allows, so both units
        // are kept and the loop steps past the low one.
        if (QChar::isHighSurrogate(c) && i + 1 < out.size() && QChar::isLowSurrogate(out.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (!isXmlChar(c) || QChar::isSurrogate(c))
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

QString realText(double value)
{
    // Infinity and NaN would not read back as numbers, so they are written as 0; six significant
    // digits turn 1234567 into 1.23457e+06.
    return QString::number(std::isfinite(value) ? value : 0.0, 'g', 6);
}

QString pointText(const QPoint& point)
{
    return QStringLiteral("%1;%2").arg(point.x()).arg(point.y());
}

int readInt(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt();
}

uint32_t readUInt(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toUInt();
}

float readReal(const QDomElement& element, const QString& name, const QString& where, SceneReadLog& log)
{
    bool ok = false;
    const float value = element.attribute(name).toFloat(&ok);
    // An absent or unparsable attribute gives 0 without a log entry; only parsed but unusable
    // values are logged.
    if (!ok)
        return 0.0f;
    if (!std::isfinite(value) || (value != 0.0f && std::fabs(value) < FLT_MIN)) {
        log.problem(QStringLiteral("%1: \"%2\" is not a usable number, read as 0").arg(where, name));
        return 0.0f;
    }
    return value;
}

StoredRect readRect(const QDomElement& element, const QString& name, const StoredRect& fallback,
                    const QString& where, SceneReadLog& log)
{
    int parts[4] = {fallback.left, fallback.top, fallback.width, fallback.height};
    if (!readParts(element, name, 4, parts, where, log))
        return fallback;
    return {parts[0], parts[1], parts[2], parts[3]};
}

QPoint readPoint(const QDomElement& element, const QString& name, const QPoint& fallback, const QString& where,
                 SceneReadLog& log)
{
    int parts[2] = {fallback.x(), fallback.y()};
    if (!readParts(element, name, 2, parts, where, log))
        return fallback;
    return QPoint(parts[0], parts[1]);
}

} // namespace tl
