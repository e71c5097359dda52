/*
 * Only groove thickness and handle length change; every other metric comes from the base style.
 */
#include "common/forms/sliderproxy.h"

int SliderProxy::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_SliderThickness:
        return 32;
    case PM_SliderLength:
        return 48;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
