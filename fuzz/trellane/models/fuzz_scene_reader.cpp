// Feeds arbitrary bytes to the scene-file reader. Whatever it accepts must
// be usable through the model's accessors, and once saved must reopen and
// save again to the same document: what was read is kept.
#include "fuzz/support/quietlog.h"
#include "tests/trellane/models/xmlcompare.h"
#include "trellane/models/modeldevice.h"
#include "trellane/models/modelgroup.h"
#include "trellane/models/modelrack.h"
#include "trellane/models/modelscene.h"
#include "trellane/models/scenefile.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Views are built from these whatever the file held.
void checkViewRect(const QRectF& rect)
{
    const qreal limit = tl::StoredRect::viewLimit;
    for (const qreal value : {rect.x(), rect.y(), rect.width(), rect.height()})
        if (value < -limit || value > limit)
            std::abort();
}

void touchEntries(const tl::ModelScene& scene)
{
    checkViewRect(scene.sceneRect());
    for (const auto& rack : scene.racks()) {
        checkViewRect(rack->rect());
        for (const auto& device : rack->devices())
            if (const auto found = scene.findDevice(device->id()); !found || found->id() != device->id())
                std::abort();
    }
    for (const auto& group : scene.groups()) {
        checkViewRect(group->rect());
        // Users ask for channels 0 and 1 whatever the file held.
        for (int i = 0; i < 2 || i < group->channelsCount(); ++i)
            if ((group->channel(i) != nullptr) != (i < group->channelsCount()))
                std::abort();
        for (const QString& id : group->deviceIds())
            if (const auto device = scene.findDevice(id); device && device->id() != id)
                std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceLog();
    const auto scene = tl::SceneFile::fromXml(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!scene)
        return 0;
    touchEntries(*scene);
    const QByteArray first = tl::SceneFile::toXml(*scene);
    const auto again = tl::SceneFile::fromXml(first);
    if (!again)
        std::abort();
    if (!xmlcompare::difference(first, tl::SceneFile::toXml(*again)).isEmpty())
        std::abort();
    return 0;
}
