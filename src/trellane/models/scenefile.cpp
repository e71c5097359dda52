#include "trellane/models/scenefile.h"

#include "common/logging/logger.h"
#include "common/models/safefilewriter.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenereadlog.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

namespace tl
{

namespace
{
// The XML 1.0 name characters (fifth edition), by code point.
bool isNameStartCodePoint(uint c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCodePoint(uint c)
{
    return isNameStartCodePoint(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Whether the text is an XML name. The stream reader checks element names
// but takes any run of characters up to "=" as an attribute's name, and
// any up to white space as a processing instruction's target, so those are
// checked here ("mas{" is no name, and a document holding it is not XML).
bool isXmlName(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool first = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        uint c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(name[i].unicode(), name[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return false;
        }
        if (!(first ? isNameStartCodePoint(c) : isNameCodePoint(c)))
            return false;
        first = false;
    }
    return true;
}

// What the reader lets through in a start tag or a processing
// instruction: an attribute, namespace declaration or target that is no
// XML name, or a namespace declared twice in one tag. Empty when there is
// none.
QString badNamesIn(const QXmlStreamReader& reader)
{
    if (reader.tokenType() == QXmlStreamReader::ProcessingInstruction) {
        const QStringRef target = reader.processingInstructionTarget();
        return isXmlName(target) ? QString() : QStringLiteral("\"%1\" is not a name").arg(target.toString());
    }
    for (const QXmlStreamAttribute& attribute : reader.attributes())
        if (!isXmlName(attribute.qualifiedName()))
            return QStringLiteral("\"%1\" is not a name").arg(attribute.qualifiedName().toString());
    const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
    for (int i = 0; i < declarations.size(); ++i) {
        const QStringRef prefix = declarations[i].prefix();
        const QString attribute =
            prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix.toString();
        if (!isXmlName(attribute))
            return QStringLiteral("\"%1\" is not a name").arg(attribute);
        for (int j = 0; j < i; ++j)
            if (declarations[j].prefix() == prefix)
                return QStringLiteral("\"%1\" is given twice").arg(attribute);
    }
    return {};
}

QString notWellFormed(const QXmlStreamReader& reader, const QString& why)
{
    return QStringLiteral("not well-formed XML at line %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(why);
}

// Builds the document from one pass of the stream reader, checking depth,
// declarations and the count of elements and attributes as it goes (a tree
// costs memory per node, and entities of a declaration could expand
// without bound). The stream reader, unlike the DOM's own parser, reads a
// character reference above U+FFFF whole. Text that is only white space is
// left out, as the DOM's parser leaves it out; comments and processing
// instructions are not kept. Empty when the document is good, else the
// reason.
QString buildDocument(const QByteArray& xml, QDomDocument& document)
{
    QXmlStreamReader reader(xml);
    // Null at the document level (an empty document has no node to copy).
    QDomNode parent;
    int depth = 0;
    int nodes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("it has a document type declaration");
        case QXmlStreamReader::ProcessingInstruction:
            if (const QString bad = badNamesIn(reader); !bad.isEmpty())
                return notWellFormed(reader, bad);
            break;
        case QXmlStreamReader::StartElement: {
            if (const QString bad = badNamesIn(reader); !bad.isEmpty())
                return notWellFormed(reader, bad);
            if (++depth > SceneFile::maxDepth)
                return QStringLiteral("elements are nested deeper than %1 levels").arg(SceneFile::maxDepth);
            const QXmlStreamAttributes attributes = reader.attributes();
            nodes += 1 + attributes.size();
            if (nodes > SceneFile::maxNodes)
                return QStringLiteral("it has more than %1 elements and attributes").arg(SceneFile::maxNodes);
            QDomElement element = document.createElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute& attribute : attributes)
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            parent = parent.isNull() ? document.appendChild(element) : parent.appendChild(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            parent = parent.parentNode();
            break;
        case QXmlStreamReader::Characters:
            // Only white space can stand outside the document element.
            if (parent.isNull())
                break;
            if (reader.isCDATA())
                parent.appendChild(document.createCDATASection(reader.text().toString()));
            else if (!reader.isWhitespace())
                parent.appendChild(document.createTextNode(reader.text().toString()));
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return notWellFormed(reader, reader.errorString());
    return {};
}

QDomDocument sceneDocument(const ModelScene& scene)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("scene"));
    document.appendChild(root);
    scene.save(root);
    return document;
}
} // namespace

std::shared_ptr<ModelScene> SceneFile::fromXml(const QByteArray& xml)
{
    if (xml.size() > maxFileSize) {
        LOG_ERROR() << "Scene file refused:" << xml.size() << "bytes, more than" << maxFileSize;
        return {};
    }
    QDomDocument document;
    const QString problem = buildDocument(xml, document);
    if (!problem.isEmpty()) {
        LOG_ERROR() << "Scene file refused:" << problem;
        return {};
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("scene")) {
        LOG_ERROR() << "Scene file refused: the root element is not \"scene\"";
        return {};
    }
    SceneReadLog log;
    auto scene = std::make_shared<ModelScene>(root, log);
    log.finish();
    return scene;
}

QByteArray SceneFile::toXml(const ModelScene& scene)
{
    return sceneDocument(scene).toByteArray(1);
}

QByteArray SceneFile::userContent(const ModelScene& scene)
{
    QDomDocument document = sceneDocument(scene);
    QDomElement root = document.documentElement();
    for (const char* viewAttribute : {"program_mode", "view_mode", "sys_view_mode", "scroll_pos"})
        root.removeAttribute(QLatin1String(viewAttribute));
    root.removeChild(root.firstChildElement(QStringLiteral("geometry")));
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // A frame's size follows what it shows; only its place is the
        // user's.
        const QString rect = child.attribute(QStringLiteral("rect"));
        child.setAttribute(QStringLiteral("rect"), rect.section(QLatin1Char(';'), 0, 1));
        if (child.tagName() != QLatin1String("group"))
            continue;
        for (QDomElement member = child.firstChildElement(QStringLiteral("device")); !member.isNull();
             member = member.nextSiblingElement(QStringLiteral("device")))
            member.removeAttribute(QStringLiteral("preset_index"));
    }
    return document.toByteArray(-1);
}

std::shared_ptr<ModelScene> SceneFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR() << "Failed to open scene file" << path << ":" << file.errorString();
        return {};
    }
    // One byte more than the limit tells a file that is too large without
    // reading all of it (a device or pipe may have no size).
    const QByteArray xml = file.read(qint64(maxFileSize) + 1);
    if (file.error() != QFileDevice::NoError) {
        LOG_ERROR() << "Failed to read scene file" << path << ":" << file.errorString();
        return {};
    }
    auto scene = fromXml(xml);
    if (!scene)
        LOG_ERROR() << "Scene file not opened:" << path;
    return scene;
}

bool SceneFile::write(const ModelScene& scene, const QString& path)
{
    switch (writeFileReplacing(path, toXml(scene))) {
    case FileWriteResult::Written:
        return true;
    case FileWriteResult::OpenFailed:
        LOG_ERROR() << "Failed to create scene file" << path;
        return false;
    case FileWriteResult::WriteFailed:
        LOG_ERROR() << "Failed to write scene file" << path;
        return false;
    }
    return false;
}

} // namespace tl
