// ThreadSanitizer's defaults for the test programs, the disc work they start and the soak of the
// ThreadSanitizer build. Qt comes uninstrumented from the distribution, so the
// sanitizer sees Qt's memory calls but not the locks and atomics that order
// them.
//
// ignore_noninstrumented_modules: calls that Qt's own code makes into the
// sanitizer's interceptors (malloc, free, memmove) are not checked.
//
// Nothing is suppressed. A value that a worker hands to the UI thread through
// Qt's event queue shows the sanitizer its hand-over itself: the queued calls
// (PostQueued, also the message boxes of workers) and the main window's private
// messages release where the value is complete and acquire where the UI thread
// takes it (platform/hand_over.h); the dialog worker and the video surface's
// latest picture hand over under locks of their own.
extern "C" const char *__tsan_default_options()
{
    return "halt_on_error=1:ignore_noninstrumented_modules=1";
}
