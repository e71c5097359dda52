#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tl
{

class ModelScene;

// The scene file ("*.tlsc"): one UTF-8 XML document without declaration,
// indented by one space per level, root element "scene". Reading builds a
// new scene or fails, so a caller replaces its open scene only with a good
// one; writing goes through a temporary file. Failures are logged, never
// thrown. GUI thread (or any one thread per call).
class SceneFile
{
public:
    // Files larger than this are refused before they are parsed.
    static constexpr int maxFileSize = 8 * 1024 * 1024;
    // Deepest element nesting taken; the format itself needs five levels.
    static constexpr int maxDepth = 32;
    // Most elements and attributes taken together: the document tree costs
    // memory and time for each (about 6 us, so this bounds the parse to a
    // few seconds). A scene of 256 devices in 64 groups of two 64-band
    // channels has about 100000.
    static constexpr int maxNodes = 400000;

    // The scene in the bytes, or empty when they are not a scene: too large,
    // not well-formed XML, a document type declaration (scene files have
    // none, and its entities could expand without bound), nesting deeper
    // than maxDepth, more than maxNodes elements and attributes, or a root
    // element other than "scene". What a good document holds is kept as it
    // is (ModelScene), so toXml of the result gives the same scene.
    static std::shared_ptr<ModelScene> fromXml(const QByteArray& xml);
    static QByteArray toXml(const ModelScene& scene);
    // What toXml writes of the user's work: the same document without how
    // the scene was looked at (the page and row columns shown, the setup
    // view's geometry and scroll position), without the frames' sizes
    // (they follow the rows, the user only moves frames) and without the
    // group members' preset indexes (the devices report them, and keep
    // them). Two scenes whose contents are equal differ in nothing a user
    // made, so a scene whose content is that of its last save holds no
    // unsaved work.
    static QByteArray userContent(const ModelScene& scene);

    // Reads and parses the file; empty when it cannot be read or is not a
    // scene.
    static std::shared_ptr<ModelScene> read(const QString& path);
    // Writes the scene to a temporary file beside path and renames it over
    // path only when every byte was written; false (and the old file kept)
    // otherwise.
    static bool write(const ModelScene& scene, const QString& path);
};

} // namespace tl
