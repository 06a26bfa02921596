// ThreadSanitizer's defaults for the test programs and the soak of the
// ThreadSanitizer build. Qt comes uninstrumented from the distribution, so the
// sanitizer sees Qt's memory calls but not the locks and atomics that order
// them.
//
// ignore_noninstrumented_modules: calls that Qt's own code makes into the
// sanitizer's interceptors (malloc, free, memmove) are not checked.
//
// Suppressed, each for one reason: a value that a worker builds and Qt's event
// queue alone carries to the UI thread. The queue's lock orders the hand-over,
// but that lock is inside Qt, where the sanitizer cannot see it; the value
// belongs to the event, so no other thread touches it. Hand-overs that do not
// need this go through a lock of their own (the dialog worker's run slot, the
// UI call queue of the message boxes, the video surface's latest picture).
// - qobjectdefs_impl.h: the functor that QMetaObject::invokeMethod queues from
//   a worker (the main window's, the channel strip's, the camera bar's and the
//   setup sheet's repaints and state changes);
// - PrivMsgEvent: the kernel messages posted to the main window with their two
//   values.
extern "C" const char *__tsan_default_options()
{
    return "halt_on_error=1:ignore_noninstrumented_modules=1";
}

extern "C" const char *__tsan_default_suppressions()
{
    return "race:qt6/QtCore/qobjectdefs_impl.h\n"
           "race:vexlo::PrivMsgEvent\n";
}
