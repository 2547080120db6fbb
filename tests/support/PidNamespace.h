// A PID namespace of a test's own, in which the test chooses the pid of a new process: for the
// tests that show a process group is killed only while its id still belongs to it. A freed pid
// is given to the next process on a busy machine only by chance; here the test takes it at once.
#pragma once

#include <functional>
#include <sys/types.h>

// Runs Body in a forked process that is the first process (pid 1) of a new PID namespace owned
// by a new user namespace, and gives Body's return value (0 .. 125). -1 when this machine does
// not let an ordinary user create those namespaces. Body must not use the test framework's
// assertions (they would be lost with its process); it says what it found by its value.
int RunInOwnPidNamespace(const std::function<int()>& Body);

// Inside such a namespace: starts a process with exactly Pid, leader of a process group of its
// own, that waits until a signal ends it. -1 with errno set when it cannot: EEXIST while Pid is
// still held, by a process or by a zombie not yet reaped.
pid_t StartProcessWithPid(pid_t Pid);

// Ends a process StartProcessWithPid started with SIGTERM and reaps it; the signal that ended
// it: SIGTERM, or SIGKILL when someone else had killed it before.
int EndProcessWithPid(pid_t Pid);
