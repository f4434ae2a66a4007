// What every operating system's module resources share.
#include "ModuleResources.h"

namespace moduleresources {

bool isPlainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name[0] != '.';
}

}  // namespace moduleresources
