// The load and unload entries a Linux VST 3 host calls around the factory.
extern "C" {

// The host passes the dlopen handle of this module; nothing here needs it
// (files are found from the module's own address).
__attribute__((visibility("default"))) bool ModuleEntry(void*) { return true; }

__attribute__((visibility("default"))) bool ModuleExit() { return true; }

}  // extern "C"
