#pragma once

#include <sys/types.h>

#include <initializer_list>

namespace testsupport {

// The kernel's id of the calling thread, for WaitUntilThreadWaitsIn.
pid_t CurrentThreadId();

// True once the thread of this process waits in one of the system calls
// (SYS_futex for a lock, a condition or a join; SYS_nanosleep for a
// sleep), seen twice a millisecond apart in the same call at the same
// place: a thread that stays there, not one passing through. False when
// the thread is gone or the hang guard of a minute ran out. The latch for
// "the thread has come to its wait" where the code offers none.
bool WaitUntilThreadWaitsIn(pid_t thread, std::initializer_list<long> calls);

}  // namespace testsupport
