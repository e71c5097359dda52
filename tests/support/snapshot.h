#pragma once

#include "tests/support/testprinters.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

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

// Where `child`, a widget inside `root` or `root` itself, lies in the
// picture of `root`.
inline QRect areaOf(const QWidget* root, const QWidget* child)
{
    return QRect(child == root ? QPoint() : child->mapTo(root, QPoint()), child->size());
}

// The colour most pixels inside `area` have: its background.
inline QRgb mostCommonColor(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    return background;
}

// True when the two colours differ clearly: ink against its background,
// its faint antialiased edges aside.
inline bool differsClearly(QRgb color, QRgb background)
{
    return std::max({std::abs(qRed(color) - qRed(background)), std::abs(qGreen(color) - qGreen(background)),
                     std::abs(qBlue(color) - qBlue(background))}) > 40;
}

// How many pixels inside `area` differ clearly from its most common colour
// (its background): the text, lines and marks drawn there.
inline int inkPixels(const QImage& image, const QRect& area)
{
    const QRgb background = mostCommonColor(image, area);
    const QRect inside = area.intersected(image.rect());
    int ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += differsClearly(image.pixel(x, y), background) ? 1 : 0;
    return ink;
}

// The smallest rectangle inside `area` that holds every pixel differing
// clearly from `background`: where what is drawn there lies.
inline QRect inkBounds(const QImage& image, const QRect& area, QRgb background)
{
    QRect bounds;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (differsClearly(image.pixel(x, y), background))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many vivid pixels lie inside `area`: the lit part of a meter there.
inline int vividPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += isVivid(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The labels, buttons, line edits and spin boxes inside `root` that are
// visible and show text but left no ink where they lie in its picture: a
// picture taken before the widgets were laid out or shown, or with
// something drawn over them, names them. Each by its object name, or its
// text when it has none.
inline QStringList textsNotDrawn(const QImage& image, const QWidget* root)
{
    QStringList missing;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            text = edit->text();
        else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
            text = spin->text();
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(root))
            continue;
        if (inkPixels(image, areaOf(root, widget)) == 0)
            missing << (widget->objectName().isEmpty() ? text : widget->objectName());
    }
    return missing;
}
