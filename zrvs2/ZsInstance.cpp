#include "zrvs2/ZsInstance.h"

#include "zrvs2/ZsBank.h"

#include <new>

struct ZsInstance {
    void* programInstance = nullptr;
    int activation = 0;
};

ZsInstance* ZsInstanceCreate(void* programInstance, unsigned flags) {
    if (flags != 0) return nullptr;
    ZsInstance* instance = new (std::nothrow) ZsInstance;
    if (!instance) return nullptr;
    instance->programInstance = programInstance;
    return instance;
}

void ZsInstanceFree(ZsInstance* instance) {
    ZsBanksFree(instance);
    delete instance;
}

void ZsInstanceActivate(ZsInstance* instance, int value) {
    if (instance) instance->activation = value;
}

int ZsInstanceActivation(const ZsInstance* instance) {
    return instance ? instance->activation : 0;
}
