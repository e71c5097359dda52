#pragma once

#include <QString>

namespace tl
{

// Collects the problems found in one scene file, by its reader and by the
// racks that show it (a device that gets no row). The first problems are
// logged at error level, each on its own line; the rest are only counted,
// so that a hostile file cannot flood the log, and finish() logs how many
// were left out. One object per file read or rack shown, on its thread.
class SceneReadLog
{
public:
    static constexpr int listedProblems = 20;

    void problem(const QString& text);
    // Logs the count of problems that were not listed, if any.
    void finish();
    int count() const { return m_count; }

private:
    int m_count = 0;
};

} // namespace tl
