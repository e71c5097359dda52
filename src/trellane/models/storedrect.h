#pragma once

#include <QRect>
#include <QString>

namespace tl
{

// A rectangle as a scene file stores it: left, top, width and height, each
// whatever int the file holds. The models keep it as read, so that a scene
// saves back what it was opened with; frames and views are built from
// toRect(), which limits the values they can take.
struct StoredRect
{
    // Farther out than this a frame or view is not built: within it no
    // rectangle arithmetic of ours or of the widgets overflows.
    static constexpr int viewLimit = 1000000;

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // Left, top, width = right - left + 1 and height = bottom - top + 1, so
    // a null rectangle gives 0;0;0;0.
    static StoredRect fromRect(const QRect& rect);

    // The rectangle a frame or view is built from: each value limited to
    // plus or minus viewLimit. 0;0;0;0 gives a null rectangle.
    QRect toRect() const;
    // "left;top;width;height".
    QString toText() const;

    bool operator==(const StoredRect& other) const
    {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
};

} // namespace tl
