// The files a plug-in module carries with it (its editor's images), read by
// name from the module that contains this code, wherever the module was
// moved.  Each operating system has its own folder: linux/ reads the
// bundle's Contents/Resources/ beside the module (found with dladdr),
// windows/ the resources linked into the DLL.
#pragma once

#include <string>
#include <vector>

namespace moduleresources {

// The bytes of the resource `name`, a plain file name such as
// "red_knob.png"; false, with `bytes` empty, when the module carries none
// of that name (or the name is no plain file name).
bool read(const std::string& name, std::vector<unsigned char>& bytes);

// The module's own file, resolved; empty when it cannot be found.
std::string modulePath();

// Where read() looks, for messages and for code that reads files: the
// bundle's resource folder on Linux (empty when the module sits in no
// bundle), the module's own file on Windows.
std::string location();

// A plain file name: no folders, nothing hidden.
bool isPlainName(const std::string& name);

}  // namespace moduleresources
