// The module's factory table: the processor and its separate controller.
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Identity.h"
#include "Vst3Processor.h"

namespace vst3 {

// Hands the module's factory its two classes, each with the function that creates it; both tables
// are static, so the returned reference stays valid.
const FactoryDescription& moduleFactoryDescription() {
    using namespace brisomel::vst3format;
    static const ClassDescription classes[] = {
        {kProcessorClassId, kAudioModuleClass, kPluginName, kSubCategories, 0, &Processor::create},
        {kControllerClassId, kComponentControllerClass, kControllerName, "", 0, &Controller::create},
    };
    // The 2 is the length of classes and must change with it.
    static const FactoryDescription description{kVendor, "", "", kVersion,
                                                classes, 2};
    return description;
}

}  // namespace vst3
