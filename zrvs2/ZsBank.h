#pragma once
// The instance's banks of images and fonts (zrvs2/ZsImageBank.h, zrvs2/ZsFont.h). Items are
// numbered from 1 and counted by references: an adder makes an item with one reference, and the
// item goes at its last release. A number that names no item is refused by every call.
#include "zrvs2/ZsInstance.h"

// A batch of bank changes (a frame change). Nothing is deferred: items still go at their last
// release, so a batch only nests. The second argument names the banks (-1: all) and is kept for
// the callers' sake.
void ZsBanksBeginUpdate(ZsInstance* instance, int banks);
void ZsBanksEndUpdate(ZsInstance* instance, int banks);

// Frees every bank item of the instance; ZsInstanceFree calls it.
void ZsBanksFree(ZsInstance* instance);
