// Linked into the program only in the sanitizer build. Mesa's driver
// (swrast_dri.so) leaves a few blocks allocated at exit and is unloaded before
// LeakSanitizer looks, so its frames show as "<unknown module>" and no
// suppression can name them; the program itself allocates nothing. Leak
// checking is therefore off in the program's process (ASAN_OPTIONS can still
// turn it on); every other AddressSanitizer check stays on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
