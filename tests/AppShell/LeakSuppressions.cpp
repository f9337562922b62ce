// The font library keeps its caches for the life of the process; the leak
// checker of sanitized builds is told to leave them alone.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
