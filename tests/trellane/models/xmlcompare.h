#pragma once

#include <QMap>
#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <vector>

// Compares two XML documents parsed rather than as text: element names,
// attributes as name/value sets, child elements in order and the text of
// elements without child elements. The documents are read by a stream
// reader of their own (it reads every character reference whole, which the
// DOM's parser does not), not by the scene reader under test. Empty when
// they match, else where they first differ.
namespace xmlcompare
{

struct Element
{
    QString name;
    QMap<QString, QString> attributes;
    // White space only text is left out.
    QString text;
    std::vector<Element> children;
};

// The document element of xml; false when it does not parse.
inline bool parse(const QByteArray& xml, Element& root)
{
    QXmlStreamReader reader(xml);
    // The open elements, the innermost last. A new child moves its earlier
    // siblings only, never an element on this path.
    std::vector<Element*> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Element element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                element.attributes.insert(attribute.qualifiedName().toString(), attribute.value().toString());
            if (open.empty()) {
                root = std::move(element);
                open.push_back(&root);
            } else {
                open.back()->children.push_back(std::move(element));
                open.push_back(&open.back()->children.back());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty() && !reader.isWhitespace())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    return !reader.hasError() && !root.name.isEmpty();
}

inline QString elementDifference(const Element& a, const Element& b, const QString& path)
{
    const QString here = path + QLatin1Char('/') + a.name;
    if (a.name != b.name)
        return here + QStringLiteral(": element ") + b.name;
    if (a.attributes != b.attributes) {
        for (auto it = a.attributes.cbegin(); it != a.attributes.cend(); ++it)
            if (b.attributes.value(it.key(), QStringLiteral("(absent)")) != it.value())
                return here + QStringLiteral(": attribute %1 \"%2\" against \"%3\"")
                                  .arg(it.key(), it.value(), b.attributes.value(it.key(), QStringLiteral("(absent)")));
        return here + QStringLiteral(": attributes differ");
    }
    if (a.children.empty() && b.children.empty())
        return a.text == b.text ? QString() : here + QStringLiteral(": text differs");
    for (size_t index = 0; index < a.children.size() || index < b.children.size(); ++index) {
        if (index >= a.children.size() || index >= b.children.size())
            return here + QStringLiteral(": child count differs at %1").arg(index);
        const QString difference =
            elementDifference(a.children[index], b.children[index], here + QStringLiteral("[%1]").arg(index));
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

inline void prepareTree(Element& element, const std::function<void(Element&)>& prepare)
{
    prepare(element);
    for (Element& child : element.children)
        prepareTree(child, prepare);
}

// prepare, when given, is applied to every element of both documents
// before they are compared (to set aside what the comparison is not about).
inline QString difference(const QByteArray& a, const QByteArray& b,
                          const std::function<void(Element&)>& prepare = {})
{
    Element rootA;
    Element rootB;
    if (!parse(a, rootA))
        return QStringLiteral("first document does not parse");
    if (!parse(b, rootB))
        return QStringLiteral("second document does not parse");
    if (prepare) {
        prepareTree(rootA, prepare);
        prepareTree(rootB, prepare);
    }
    return elementDifference(rootA, rootB, QString());
}

} // namespace xmlcompare
