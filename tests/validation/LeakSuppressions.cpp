// Fontconfig keeps its configuration, loaded once when the editor first
// lays out text, where LeakSanitizer cannot see it until FcFini, which a
// plug-in must never call inside a host.  Nothing else is suppressed.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
