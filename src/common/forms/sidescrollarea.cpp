#include "common/forms/sidescrollarea.h"

#include <QEvent>
#include <QScrollBar>

SideScrollArea::SideScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SideScrollArea::minimumSizeHint() const
{
    return QSize(QScrollArea::minimumSizeHint().width(), fittingHeight());
}

QSize SideScrollArea::sizeHint() const
{
    return QSize(QScrollArea::sizeHint().width(), fittingHeight());
}

bool SideScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area watches the widget it holds: a change of its layout
    // changes the height this area asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

int SideScrollArea::fittingHeight() const
{
    // The room of the scroll bar is kept whether it shows or not, so the
    // height does not change as the window is made wider or narrower.
    // Empty contents take no room at all.
    const QWidget* contents = widget();
    const int height = contents ? contents->minimumSizeHint().height() : 0;
    if (height <= 0)
        return 0;
    return height + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth();
}
