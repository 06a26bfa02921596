// ThreadSanitizer's defaults for the test programs and the soak of the
// ThreadSanitizer build. Qt comes uninstrumented from the distribution, so the
// sanitizer sees Qt's memory calls but not the locks and atomics that order
// them:
// - ignore_noninstrumented_modules: calls that Qt's own code makes into the
//   sanitizer's interceptors (malloc, free, memmove) are not checked;
// - the hand-offs through Qt's event queue, whose lock is invisible here: a
//   functor queued with QMetaObject::invokeMethod and an event posted with
//   QCoreApplication::postEvent are built on the posting thread and read on the
//   receiving thread only after the queue passed them on; what they carry is
//   their own, so a race on it cannot happen.
extern "C" const char *__tsan_default_options()
{
    return "halt_on_error=1:ignore_noninstrumented_modules=1";
}

extern "C" const char *__tsan_default_suppressions()
{
    return "race:qt6/QtCore/qobjectdefs_impl.h\n"
           "race:vexlo::PrivMsgEvent\n"
           "race:vexlo::ConnectResultEvent\n"
           "race:LoginAttemptEvent\n";
}
