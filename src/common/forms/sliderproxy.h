#pragma once

#include <QProxyStyle>

// The application's style with a thick slider groove and a long handle, for
// the gain faders.
class SliderProxy : public QProxyStyle
{
public:
    SliderProxy() = default;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
