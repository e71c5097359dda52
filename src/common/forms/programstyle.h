#pragma once

#include <QProxyStyle>

// The style both programs draw with: "fusion", except that a checked button
// (a toggle of the routing matrix, a view mode, a mute) is framed in the
// highlight colour and, unless a style sheet colours it, sunk in a deep
// fill. Fusion draws it only a shade darker than an unchecked one, which
// the dark palette's grey buttons make invisible.
// Named "fusion" like the style it draws with, so that a style built from
// the application's style name (the faders' SliderProxy) is that one.
class ProgramStyle : public QProxyStyle
{
public:
    ProgramStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
