#include "zrvs2/ZsBank.h"

#include "zrvs2/ZsBankStore.h"
#include "zrvs2/ZsText.h"

#include <new>
#include <unordered_map>

namespace {

// Banks by instance. The instance record belongs to ZsInstance.cpp; its banks live here and go
// with it (ZsInstanceFree calls ZsBanksFree). User-interface thread only, as every bank call.
std::unordered_map<const ZsInstance*, std::unique_ptr<ZsBankStore>>& Stores() {
    static auto* stores = new std::unordered_map<const ZsInstance*, std::unique_ptr<ZsBankStore>>;
    return *stores;
}

} // namespace

ZsBankStore* ZsBankStoreOf(ZsInstance* instance) {
    if (!instance) return nullptr;
    auto& stores = Stores();
    auto found = stores.find(instance);
    if (found != stores.end()) return found->second.get();
    std::unique_ptr<ZsBankStore> store(new (std::nothrow) ZsBankStore);
    if (!store) return nullptr;
    return stores.emplace(instance, std::move(store)).first->second.get();
}

void ZsBanksFree(ZsInstance* instance) {
    Stores().erase(instance);
}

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
