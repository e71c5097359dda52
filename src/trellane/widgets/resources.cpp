/*
 * The function-local static makes registration happen only on the first call.
 */
#include "trellane/widgets/resources.h"

#include <QtGlobal>

void initTrellaneResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(trellane);
        return true;
    }();
    Q_UNUSED(registered);
}
