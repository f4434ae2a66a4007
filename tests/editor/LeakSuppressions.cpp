// Sanitizer builds: fontconfig keeps its configuration where LeakSanitizer
// cannot see it until FcFini, which a plug-in must never call inside a host.
// That memory is fontconfig's own; everything else is still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
