/*
 * Builds the crossover view as a plain PEQView with nothing added.
 */
#include "common/forms/xoverview.h"

XOverView::XOverView(QWidget* parent)
    : PEQView(parent)
{
}
