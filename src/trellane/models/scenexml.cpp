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
bool isXmlChar(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// Nearest integer with halves going upwards, as QRectF::toRect rounds;
// not-a-number gives 0 and the result stays far inside the int range.
qint64 roundHalfUp(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double limit = 1e12;
    return static_cast<qint64>(std::floor(std::clamp(value, -limit, limit) + 0.5));
}

QString joined(std::initializer_list<qint64> parts)
{
    QStringList texts;
    for (qint64 part : parts)
        texts << QString::number(part);
    return texts.join(QLatin1Char(';'));
}

int clampCoordinate(int value)
{
    return std::clamp(value, -sceneCoordinateLimit, sceneCoordinateLimit);
}

// Splits the attribute at ";" into count integers (an empty or non-numeric
// part gives 0, clamped to the coordinate limit); missing parts keep what
// out holds. False when the attribute is absent.
bool readParts(const QDomElement& element, const QString& name, int count, int* out, const QString& where,
               SceneReadLog& log)
{
    if (!element.hasAttribute(name))
        return false;
    const QString text = element.attribute(name);
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char(';'));
    if (parts.size() != count)
        log.problem(QStringLiteral("%1: \"%2\" has %3 parts instead of %4").arg(where, name).arg(parts.size()).arg(count));
    for (int i = 0; i < std::min(count, int(parts.size())); ++i) {
        const int value = parts[i].toInt();
        out[i] = clampCoordinate(value);
        if (out[i] != value)
            log.problem(QStringLiteral("%1: \"%2\" clamped to %3").arg(where, name).arg(out[i]));
    }
    return true;
}
} // namespace

QString xmlSafeText(const QString& text)
{
    QString out = text;
    for (int i = 0; i < out.size(); ++i) {
        const char16_t c = out.at(i).unicode();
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
    return QString::number(std::isfinite(value) ? value : 0.0, 'g', 6);
}

QString rectText(const QRect& rect)
{
    return joined({rect.left(), rect.top(), qint64(rect.right()) - rect.left() + 1,
                   qint64(rect.bottom()) - rect.top() + 1});
}

QString rectText(const QRectF& rect)
{
    const qint64 left = roundHalfUp(rect.x());
    const qint64 top = roundHalfUp(rect.y());
    return joined({left, top, roundHalfUp(rect.x() + rect.width()) - left, roundHalfUp(rect.y() + rect.height()) - top});
}

QString pointText(const QPoint& point)
{
    return joined({point.x(), point.y()});
}

int readInt(const QDomElement& element, const QString& name, int fallback)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok);
    return ok ? value : fallback;
}

uint32_t readUInt(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toUInt();
}

float readReal(const QDomElement& element, const QString& name, const QString& where, SceneReadLog& log)
{
    bool ok = false;
    const float value = element.attribute(name).toFloat(&ok);
    if (!ok)
        return 0.0f;
    if (!std::isfinite(value) || (value != 0.0f && std::fabs(value) < FLT_MIN)) {
        log.problem(QStringLiteral("%1: \"%2\" is not a usable number, read as 0").arg(where, name));
        return 0.0f;
    }
    return value;
}

QRect readRect(const QDomElement& element, const QString& name, const QRect& fallback, const QString& where,
               SceneReadLog& log)
{
    int parts[4] = {fallback.left(), fallback.top(), fallback.width(), fallback.height()};
    if (!readParts(element, name, 4, parts, where, log))
        return fallback;
    return QRect(parts[0], parts[1], parts[2], parts[3]);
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
