/*
 * Counts every problem of one read but logs only the first listedProblems of them, leaving the
 * rest for finish() to report as one line.
 */
#include "trellane/models/scenereadlog.h"

#include "common/logging/logger.h"

namespace tl
{

void SceneReadLog::problem(const QString& text)
{
    if (++m_count <= listedProblems)
        LOG_ERROR() << "Scene file:" << text;
}

void SceneReadLog::finish()
{
    if (m_count > listedProblems)
        LOG_ERROR() << "Scene file:" << (m_count - listedProblems) << "further problems not listed";
}

} // namespace tl
