#include "common/forms/programstyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

ProgramStyle::ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion")))
{
    setObjectName(baseStyle()->objectName());
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    const bool buttonPanel = element == PE_PanelButtonCommand || element == PE_PanelButtonTool;
    if (!buttonPanel || !(option->state & State_On)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The option's palette is in the widget's colour group, so a disabled
    // checked button is drawn from the disabled colours. A style sheet that
    // gives the checked button a colour of its own (the routing matrix)
    // hands it over as the option's button colour: that face is kept as the
    // style sheet asks, only framed.
    const QPalette& palette = option->palette;
    const QColor face = palette.color(QPalette::Button);
    const bool ownColour = widget && widget->palette().color(palette.currentColorGroup(), QPalette::Button) != face;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (ownColour) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        painter->setBrush(Qt::NoBrush);
    } else {
        painter->setBrush(face.darker(170));
    }
    painter->setPen(QPen(palette.color(QPalette::Highlight), 1.0));
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.0, 2.0);
    painter->restore();
}
