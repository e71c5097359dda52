#include "xoverview.h"

XOverView::XOverView(QWidget* parent)
    : PEQView(parent)
{
}
