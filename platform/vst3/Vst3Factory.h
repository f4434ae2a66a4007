// A plug-in factory from a table of classes, and the module's exported entry
// points.  A plug-in module defines vst3::moduleFactoryDescription(); the
// entry object (Vst3Entry.cpp) hands the factory to hosts.
#pragma once

#include "Vst3Interfaces.h"

namespace vst3 {

struct ClassDescription {
    Tuid cid;
    const char* category;       // kAudioModuleClass or kComponentControllerClass
    const char* name;
    const char* subCategories;  // "Fx|Spatial", ...
    uint32_t classFlags;
    FUnknown* (*create)();      // a new object holding one reference, or null
};

struct FactoryDescription {
    const char* vendor;
    const char* url;
    const char* email;
    const char* version;  // "1.0.0"
    const ClassDescription* classes;
    int32_t classCount;
};

// Defined by the plug-in module.
const FactoryDescription& moduleFactoryDescription();

class Factory final : public IPluginFactory3 {
public:
    explicit Factory(const FactoryDescription& description) : description_(description) {}

    tresult queryInterface(const char* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32_t countClasses() override;
    tresult getClassInfo(int32_t index, PClassInfo* info) override;
    tresult createInstance(const char* cid, const char* iid, void** obj) override;
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

private:
    const ClassDescription* find(int32_t index) const;
    const FactoryDescription& description_;
    // The factory lives as long as the module; the count is kept only to be
    // honest to hosts that read it.
    uint32_t references_ = 0;
};

// The answer of a queryInterface for one interface of `object`: stores the
// pointer and counts a reference when `iid` names I.
template <class I, class Object>
bool offerInterface(const char* iid, Object* object, void** obj) {
    if (!sameTuid(iid, I::kIid)) return false;
    I* face = static_cast<I*>(object);
    face->addRef();
    *obj = face;
    return true;
}

}  // namespace vst3
