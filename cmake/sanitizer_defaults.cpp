// Linked into every program of a sanitizer build, so that the settings hold
// however a program is started: by CTest, by a test script or by hand.

extern "C" {

// intercept_tls_get_addr=0: LeakSanitizer otherwise reads the dynamic
// thread-local storage of libraries that Qt loads at run time through
// __tls_get_addr, and with some glibc and library versions it follows a
// bogus range there and crashes at exit (whether it does depends on where
// the libraries land in memory).
const char* __asan_default_options()
{
    return "detect_leaks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1"; }

// Leaks of system libraries, not ours: D-Bus keeps a buffer for the session
// bus connection until the process ends; x265 (libheif's HEIC encoder, which
// the tests make their files with) keeps some of each encoder's memory;
// libx264 keeps the parameters it copied when its encoder refuses to open (a
// size over 16384); OpenCV (in the focus module) keeps each thread's scratch
// buffers in its thread-local storage until the library is unloaded, and the
// module stays loaded until the process ends.
const char* __lsan_default_options() { return "print_suppressions=0"; }

const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libx265.so\nleak:libx264.so\nleak:libopencv_core.so\n"; }

} // extern "C"
