// The CLAP GUI of the decoder: the editor embedded in the host's X11 window,
// driven by the host's timer and file-descriptor support, or in its HWND on
// Windows, driven by the window's own timer.
#pragma once

namespace brisomel {
namespace clapformat {

class ClapDecoder;
class ClapEditorHost;

// The vtable for a GUI-related extension id (gui, timer or posix-fd), else null.
const void* guiExtension(const char* id);
// Closes and frees the instance's editor, if one is open.
void destroyEditor(ClapDecoder& decoder);

}  // namespace clapformat
}  // namespace brisomel
