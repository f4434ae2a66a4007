// The load and unload entries a Windows VST 3 host calls around the factory
// (listed in exports.def beside this file).  Nothing here needs them: the
// factory is made on first use, and resources are found from the module's
// own address.
extern "C" {

bool InitDll() { return true; }

bool ExitDll() { return true; }

}  // extern "C"
