// The table-driven factory.
#include "Vst3Factory.h"

#include <cstring>

namespace vst3 {

namespace {

// What every class record starts with: cleared, then the id, the
// cardinality and the category (the name's text type differs per record).
template <class Info>
void fillClassBase(Info* info, const ClassDescription& c) {
    // This wipes the whole record, so it must run before the callers fill in their own fields.
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, c.cid.bytes, 16);
    info->cardinality = kManyInstances;
    copyText(info->category, sizeof info->category, c.category);
}

}  // namespace

// The interfaces form one inheritance chain, so each cast yields the same address. A match has
// already counted the caller's reference; a null or unknown iid leaves *obj null.
tresult Factory::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offerInterface<IPluginFactory3>(iid, this, obj) || offerInterface<IPluginFactory2>(iid, this, obj) ||
        offerInterface<IPluginFactory>(iid, this, obj) || offerInterface<FUnknown>(iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32_t Factory::addRef() { return __atomic_add_fetch(&references_, 1u, __ATOMIC_RELAXED); }

// Lowers the count but stops at 0, so surplus releases cannot wrap it around. A failed exchange
// reloads `now` and tries again. Nothing is deleted at 0, since the factory is a static object of
// the module.
uint32_t Factory::release() {
    uint32_t now = __atomic_load_n(&references_, __ATOMIC_RELAXED);
    while (now > 0 && !__atomic_compare_exchange_n(&references_, &now, now - 1, false, __ATOMIC_RELAXED,
                                                   __ATOMIC_RELAXED)) {
    }
    return now > 0 ? now - 1 : 0;
}

tresult Factory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    copyText(info->vendor, sizeof info->vendor, description_.vendor);
    copyText(info->url, sizeof info->url, description_.url);
    copyText(info->email, sizeof info->email, description_.email);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

int32_t Factory::countClasses() { return description_.classCount; }

// The bounds check shared by the class info methods. The result points into the module's table and
// is not owned by the caller.
const ClassDescription* Factory::find(int32_t index) const {
    if (index < 0 || index >= description_.classCount) return nullptr;
    return &description_.classes[index];
}

tresult Factory::getClassInfo(int32_t index, PClassInfo* info) {
    const ClassDescription* c = find(index);
    if (!info || !c) return kInvalidArgument;
    fillClassBase(info, *c);
    copyText(info->name, sizeof info->name, c->name);
    return kResultOk;
}

// Name, flags and subcategories come from the class's table row; vendor and version are those of
// the whole module.
tresult Factory::getClassInfo2(int32_t index, PClassInfo2* info) {
    const ClassDescription* c = find(index);
    if (!info || !c) return kInvalidArgument;
    fillClassBase(info, *c);
    copyText(info->name, sizeof info->name, c->name);
    info->classFlags = c->classFlags;
    copyText(info->subCategories, sizeof info->subCategories, c->subCategories);
    copyText(info->vendor, sizeof info->vendor, description_.vendor);
    copyText(info->version, sizeof info->version, description_.version);
    copyText(info->sdkVersion, sizeof info->sdkVersion, "VST 3.7.14");
    return kResultOk;
}

tresult Factory::getClassInfoUnicode(int32_t index, PClassInfoW* info) {
    const ClassDescription* c = find(index);
    if (!info || !c) return kInvalidArgument;
    fillClassBase(info, *c);
    // 64 counts UTF-16 units; sizeof would give 128 bytes and overrun the field.
    copyUtf8ToUtf16(info->name, 64, c->name);
    info->classFlags = c->classFlags;
    copyText(info->subCategories, sizeof info->subCategories, c->subCategories);
    copyUtf8ToUtf16(info->vendor, 64, description_.vendor);
    copyUtf8ToUtf16(info->version, 64, description_.version);
    copyUtf8ToUtf16(info->sdkVersion, 64, "VST 3.7.14");
    return kResultOk;
}

// *obj is cleared before the other arguments are checked, so every failure past the first test
// leaves it null.
tresult Factory::createInstance(const char* cid, const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    // The first row with a matching id decides, so a later duplicate would never be created.
    for (int32_t i = 0; i < description_.classCount; ++i) {
        const ClassDescription& c = description_.classes[i];
        if (!sameTuid(cid, c.cid)) continue;
        // The new object arrives with one reference. A successful query raises that to 2 and the
        // release brings it to 1, the caller's. After a failed query the release drops the last
        // reference, which is what disposes of the object.
        FUnknown* object = c.create ? c.create() : nullptr;
        if (!object) return kOutOfMemory;
        const tresult result = object->queryInterface(iid, obj);
        object->release();  // the creation reference; the query holds its own
        // Whatever error the object gave, the host sees kNoInterface.
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kInvalidArgument;
}

// The context is neither stored nor referenced, so created objects cannot get it from here.
tresult Factory::setHostContext(FUnknown*) { return kResultOk; }

}  // namespace vst3
