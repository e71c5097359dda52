/*
 * Checks the static workspace helpers against a minimal tagged object that records the visibility
 * last set on it. Workspaces are the distinct tags in first-seen order, with an empty tag merged
 * into "Default" and null entries skipped. Showing a workspace makes visible exactly its objects
 * and hides every other.
 */
#include "tests/support/testprinters.h"
#include "trellane/models/itaggedobject.h"
#include "trellane/models/workspacesmanager.h"

#include <gtest/gtest.h>

using tl::parts::WorkspacesManager;

namespace
{
// Keeps its tag and the last visibility set. Visibility starts false, so only showWorkspace makes
// an object visible.
class TaggedObject : public tl::ITaggedObject
{
public:
    explicit TaggedObject(const QString& tag) : m_tag(tag) {}
    void setTag(const QString& tag) override { m_tag = tag; }
    QString tag() const override { return m_tag; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool visible() const { return m_visible; }

private:
    QString m_tag;
    bool m_visible = false;
};
} // namespace

TEST(Workspaces, AreTheDistinctTagsWithEmptyCountingAsDefault)
{
    TaggedObject rackA("A"), rackUntagged(""), rackA2("A"), rackDefault("Default"), groupB("B");
    const std::vector<tl::ITaggedObject*> objects = {&rackA, &rackUntagged, nullptr, &rackA2, &rackDefault, &groupB};
    // A comes first, the untagged object adds "Default", the null entry and the second A add
    // nothing, the literal "Default" merges with it, then B follows.
    EXPECT_EQ(WorkspacesManager::workspaces(objects), (QStringList{"A", "Default", "B"}));
    EXPECT_TRUE(WorkspacesManager::workspaces({}).isEmpty());

    WorkspacesManager::showWorkspace("Default", objects);
    EXPECT_FALSE(rackA.visible());
    // The untagged object is shown with "Default".
    EXPECT_TRUE(rackUntagged.visible());
    EXPECT_TRUE(rackDefault.visible());
    EXPECT_FALSE(groupB.visible());
    WorkspacesManager::showWorkspace("A", objects);
    EXPECT_TRUE(rackA.visible() && rackA2.visible());
    EXPECT_FALSE(rackUntagged.visible() || rackDefault.visible() || groupB.visible());

    // Closing "Default" removes what is tagged so, not the untagged objects.
    EXPECT_TRUE(WorkspacesManager::hasTag("Default", &rackDefault));
    EXPECT_FALSE(WorkspacesManager::hasTag("Default", &rackUntagged));
    // Tags compare case-sensitively, and a null object has no tag.
    EXPECT_FALSE(WorkspacesManager::hasTag("a", &rackA));
    EXPECT_FALSE(WorkspacesManager::hasTag("A", nullptr));
}
