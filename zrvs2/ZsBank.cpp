/*
 * Counts nested batches of bank changes in the instance's store, ignoring unmatched ends, and
 * deletes a font's handle with its item.
 */
#include "zrvs2/ZsBank.h"

#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsText.h"

void ZsBanksBeginUpdate(ZsInstance* instance, int) {
    if (ZsBankStore* store = ZsBankStoreOf(instance)) ++store->batchDepth;
}

void ZsBanksEndUpdate(ZsInstance* instance, int) {
    ZsBankStore* store = ZsBankStoreOf(instance);
    if (store && store->batchDepth > 0) --store->batchDepth;
}

ZsFontItem::~ZsFontItem() {
    ZsTextFontDelete(handle);
}
