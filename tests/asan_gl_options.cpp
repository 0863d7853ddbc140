// Linked, in the sanitizer build only, into every process that holds a Mesa
// GL context: the program and the frame tests. Mesa's driver (swrast_dri.so)
// leaves a few blocks allocated at exit and is unloaded before LeakSanitizer
// looks, so its frames show as "<unknown module>" and no suppression can
// name them; our own code allocates nothing there. Leak checking is
// therefore off in those processes (ASAN_OPTIONS can still turn it on);
// every other AddressSanitizer check stays on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
