// The module's factory table: the processor and its separate controller.
#include "Identity.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Identity.h"
#include "Vst3Processor.h"

namespace vst3 {

// Gives the module's factory its two class entries, each pairing a class id with the function that
// creates the object. Both tables are static because the returned reference, and the description's
// use of `classes`, must outlive the call.
const FactoryDescription& moduleFactoryDescription() {
    using namespace brisomel::vst3format;
    namespace id = brisomel::identity;
    static const ClassDescription classes[] = {
        {kProcessorClassId, kAudioModuleClass, id::kProductName, id::kVst3SubCategories, 0, &Processor::create},
        {kControllerClassId, kComponentControllerClass, id::kVst3ControllerName, "", 0, &Controller::create},
    };
    // The final 2 is the number of entries in `classes` and must change with it.
    static const FactoryDescription description{id::kVendor, "", "", id::kVersion, classes, 2};
    return description;
}

}  // namespace vst3
