#pragma once

#include "tests/support/snapshot.h"

#include <QLayout>
#include <QString>
#include <QWidget>

// Shows the form with its layout settled, renders it offscreen into
// <subfolder>/<name>.png under the test output and returns the picture for
// checks of what it shows.
inline QImage saveFormSnapshot(QWidget* widget, const QString& name, const QString& subfolder = QStringLiteral("forms"))
{
    widget->show();
    if (widget->layout())
        widget->layout()->activate();
    return saveSnapshot(widget, subfolder, name);
}
