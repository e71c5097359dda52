#pragma once

#include <QDir>
#include <QLayout>
#include <QString>
#include <QWidget>

// Renders a widget offscreen into $KL_TEST_OUTPUT/<subfolder>/<name>.png so
// that its look can be checked by eye; returns false when the picture was
// not written (no output folder set counts as written nowhere, not as
// failure).
inline bool saveFormSnapshot(QWidget* widget, const QString& name, const QString& subfolder = QStringLiteral("forms"))
{
    const QString root = qEnvironmentVariable("KL_TEST_OUTPUT");
    if (root.isEmpty())
        return true;
    const QString folder = root + QLatin1Char('/') + subfolder;
    QDir().mkpath(folder);
    widget->show();
    if (widget->layout())
        widget->layout()->activate();
    return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
