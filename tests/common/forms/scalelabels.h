#pragma once

#include "common/forms/gainscalewidget.h"
#include "common/models/tables.h"
#include "tests/support/snapshot.h"
#include "tests/support/testprinters.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QStringList>
#include <QWidget>

// The labels of the gain scales beside the faders, held to their room.
namespace scalelabels {

// The size of the ink of `text` drawn with nothing in its way in the
// scale's font and colours.
inline QSize wholeText(const GainScaleWidget& scale, const QString& text, QRgb background)
{
    const QFontMetrics metrics(scale.font());
    const QSize room(metrics.horizontalAdvance(text) + 16, metrics.height() + 16);
    QImage image(room, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(scale.font());
    painter.setPen(scale.palette().color(QPalette::WindowText));
    painter.drawText(QRect(QPoint(8, 8), room), Qt::AlignLeft | Qt::AlignTop, text);
    painter.end();
    return inkBounds(image, image.rect(), background).size();
}

// The labels of the visible gain scales inside `root` (or `root` itself)
// that are not drawn whole: each label's ink, in the rows where its text
// stands (from 6 pixels above its tick down by the font's height) and left
// of the tick, is compared with that of the same text drawn freely. A
// label whose sign or digits are cut, at the side or at the bottom, is
// narrower or lower than that.
inline QStringList labelsCut(QWidget& root)
{
    QStringList cut;
    QList<GainScaleWidget*> scales = root.findChildren<GainScaleWidget*>();
    if (auto* self = qobject_cast<GainScaleWidget*>(&root))
        scales << self;
    for (GainScaleWidget* scale : scales) {
        if (!scale->isVisibleTo(&root))
            continue;
        const QImage picture = scale->grab().toImage();
        const QRgb background = mostCommonColor(picture, picture.rect());
        const QFontMetrics metrics(scale->font());
        const int width = scale->width();
        const int height = scale->height();
        for (const ScaleLabel& row : gainScaleLabels) {
            const int y = static_cast<int>(height - row.position * height);
            const QRect rows(0, y - 6 - 2, width - 6, metrics.height() + 4);
            const QSize drawn = inkBounds(picture, rows, background).size();
            const QSize whole = wholeText(*scale, row.label, background);
            if (drawn.width() + 1 < whole.width() || drawn.height() + 1 < whole.height())
                cut << QStringLiteral("\"%1\" in %2: %3 x %4 pixels of %5 x %6")
                           .arg(row.label, scale->parentWidget() ? scale->parentWidget()->objectName() : QString())
                           .arg(drawn.width())
                           .arg(drawn.height())
                           .arg(whole.width())
                           .arg(whole.height());
        }
    }
    return cut;
}

}  // namespace scalelabels
