#pragma once

// Registers the system program's compiled-in images (":/res/...",
// ":/icons/res/...") once per process; every widget that shows one calls
// it first, since a static library's resources are not registered by
// themselves. GUI thread.
void initTrellaneResources();
