#pragma once

#include <QDomDocument>
#include <QDomNamedNodeMap>
#include <QMap>
#include <QString>

// Compares two XML documents parsed rather than as text: element names,
// attributes as name/value sets, child elements in order and the text of
// elements without child elements. Empty when they match, else where they
// first differ.
namespace xmlcompare
{

inline QMap<QString, QString> attributes(const QDomElement& element)
{
    QMap<QString, QString> out;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        out.insert(map.item(i).nodeName(), map.item(i).nodeValue());
    return out;
}

inline QString elementDifference(const QDomElement& a, const QDomElement& b, const QString& path)
{
    const QString here = path + QLatin1Char('/') + a.tagName();
    if (a.tagName() != b.tagName())
        return here + QStringLiteral(": element ") + b.tagName();
    if (attributes(a) != attributes(b))
        return here + QStringLiteral(": attributes differ");
    QDomElement childA = a.firstChildElement();
    QDomElement childB = b.firstChildElement();
    if (childA.isNull() && childB.isNull())
        return a.text() == b.text() ? QString() : here + QStringLiteral(": text differs");
    for (int index = 0; !childA.isNull() || !childB.isNull(); ++index) {
        if (childA.isNull() || childB.isNull())
            return here + QStringLiteral(": child count differs at %1").arg(index);
        const QString difference = elementDifference(childA, childB, here + QStringLiteral("[%1]").arg(index));
        if (!difference.isEmpty())
            return difference;
        childA = childA.nextSiblingElement();
        childB = childB.nextSiblingElement();
    }
    return {};
}

inline QString difference(const QByteArray& a, const QByteArray& b)
{
    QDomDocument docA;
    QDomDocument docB;
    if (!docA.setContent(a))
        return QStringLiteral("first document does not parse");
    if (!docB.setContent(b))
        return QStringLiteral("second document does not parse");
    return elementDifference(docA.documentElement(), docB.documentElement(), QString());
}

} // namespace xmlcompare
