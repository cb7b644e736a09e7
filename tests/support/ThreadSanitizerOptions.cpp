// Built into threaded tests under ThreadSanitizer. Qt and GLib are not built
// with it, so the hand-overs inside them (the HTTP client's own thread, the
// event dispatcher) are invisible to it and would be reported as races of
// theirs; only accesses made from our own, instrumented code are checked.
// A test may start a helper program: QProcess forks a process that replaces
// itself with that program at once, which is safe with threads running.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1:die_after_fork=0";
}
