#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Where a test writes the pictures it renders, so that anyone can look at
// them: $KL_TEST_OUTPUT/<folder>, or a folder under the system's temporary
// folder when that is unset. The folder is made.
inline QString testOutputFolder(const QString& folder)
{
    QString root = qEnvironmentVariable("KL_TEST_OUTPUT");
    if (root.isEmpty())
        root = QDir::temp().filePath(QStringLiteral("kl-test-output"));
    const QString path = QDir(root).filePath(folder);
    QDir().mkpath(path);
    return path;
}

// Renders the widget offscreen as it stands, saves the picture as
// <folder>/<name>.png under the test output and returns it, so that the test
// can check what it shows.
inline QImage saveSnapshot(QWidget* widget, const QString& folder, const QString& name)
{
    const QImage image = widget->grab().toImage();
    const QString path = QDir(testOutputFolder(folder)).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

// The colour of the picture of `root` at `offset` from the top-left corner
// of `child`, a widget inside `root`.
inline QColor colorAt(const QImage& image, const QWidget* root, const QWidget* child, const QPoint& offset)
{
    return image.pixelColor(child == root ? offset : child->mapTo(root, offset));
}

// True for a strong colour: the lit part of a level meter, a progress bar's
// chunk, a highlighted row; the unlit segments, frames and backgrounds of
// our forms are grey.
inline bool isVivid(const QColor& color)
{
    return color.hsvSaturation() > 100 && color.value() > 60;
}

// How many pixels inside `area` are dark (light), such as text drawn on a
// light (dark) background.
inline int pixelsByValue(const QImage& image, const QRect& area, bool dark)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int value = image.pixelColor(x, y).value();
            if (dark ? value < 100 : value > 180)
                ++count;
        }
    return count;
}
inline int darkPixels(const QImage& image, const QRect& area) { return pixelsByValue(image, area, true); }
// The value (HSV) of the brightest pixel inside `area`: that of a text drawn
// on a darker background.
inline int brightestValue(const QImage& image, const QRect& area)
{
    int most = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            most = std::max(most, image.pixelColor(x, y).value());
    return most;
}
// The area of `child` in the picture of `root`, a widget that holds it.
inline QRect areaOf(const QWidget* root, const QWidget* child)
{
    return QRect(child == root ? QPoint(0, 0) : child->mapTo(root, QPoint(0, 0)), child->size());
}
inline int lightPixels(const QImage& image, const QRect& area) { return pixelsByValue(image, area, false); }

// How many vivid pixels of the picture have the hue of `color`, within a
// few degrees: the lines drawn in that colour, blended at their edges.
inline int pixelsLike(const QImage& image, const QColor& color)
{
    const int hue = color.hsvHue();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.hsvHue() - hue);
            if (isVivid(pixel) && std::min(distance, 360 - distance) <= 12)
                ++count;
        }
    }
    return count;
}
