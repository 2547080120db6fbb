// Namespaces of their own for the workers that run own routines: a user namespace (the worker's
// user and group mapped to themselves), with a network namespace that holds nothing (no
// interface is up, not even the loopback), an IPC namespace and a PID namespace, so that a
// routine reaches no port of this machine, no message queue or shared memory of another program
// and no process outside its namespace by its number (the program, other runs' workers),
// whatever its constructor does before the system-call filter is loaded (RoutineSandbox.h). They
// are made when the worker is started (ProcessHelper.h, TChildOptions::Namespaces), before any code
// of its own runs.
//
// Where the system refuses unprivileged user namespaces, workers start without them and the
// program says so once on standard error: the filter then holds alone.
#pragma once

#include <string>
#include <sys/types.h>

// Whether a child can enter the namespaces here: tried once in a short-lived child and kept.
// The first time it finds them unavailable it writes one warning line on standard error,
// naming the reason.
bool WorkerNamespacesAvailable();
// The warning, without the program's name ("user namespaces are not available (...): ...").
std::string WorkerNamespacesMissing();

// In a child between fork and its own code (async-signal-safe): enters new user, network and IPC
// namespaces, mapping Uid and Gid to themselves. Returns the error number when refused, else 0.
int EnterWorkerNamespaces(uid_t Uid, gid_t Gid);

// Then, in the same child: makes a PID namespace and returns in a process of it, the worker,
// whose parent is the namespace's init (a worker that were init itself would not be reached
// by its own signals, abort included). The child it was called in stays outside, waits and ends
// as the worker ends (its exit code, or the signal that ended it), as the init reports it; all
// three stay in the child's process group and die with their parents. No descriptor stays open
// but in the worker. Returns the error number when refused, else 0 (in the worker).
int EnterWorkerPidNamespace();
