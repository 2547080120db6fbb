// Namespaces of their own for the workers that run own routines: a user namespace (the worker's
// user and group mapped to themselves), with a network namespace that holds nothing (no
// interface is up, not even the loopback), an IPC namespace, a PID namespace and a mount
// namespace, so that a routine reaches no port of this machine, no message queue or shared
// memory of another program, no process outside its namespace by its number (the program, other
// runs' workers) and no file but the few it is shown, whatever its constructor does before the
// system-call filter is loaded (RoutineSandbox.h). They are made when the worker is started
// (ProcessHelper.h, TChildOptions::Namespaces), before any code of its own runs.
//
// The mount namespace's root is an empty read-only tmpfs that shows, read-only and at their own
// paths, only the system's libraries (/usr and the /lib folders or their links), the dynamic
// loader's configuration (/etc/ld.so.*), the character devices null, zero, full, random and
// urandom, the running program's file, the shared objects of the own routines
// (ShowInWorkers) and a /proc of the worker's PID namespace; /tmp is a small private tmpfs, the
// one writable folder and the working directory, gone with the worker.
//
// Outside the namespaces, the process that started them stays the worker's supervisor: it
// passes the worker's standard error on as it arrives and, past WorkerErrorsCap bytes, kills the
// worker and says so to the parent on a descriptor the worker never holds.
//
// Where the system refuses unprivileged user namespaces, workers start without them (but with
// their supervisor) and the program says so once on standard error: the filter then holds alone.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

// How much of a confined worker's standard error is passed on; past it the worker is killed.
constexpr std::size_t WorkerErrorsCap = std::size_t{1} << 20;
// The byte the supervisor writes on its report descriptor when it killed the worker for that.
constexpr char ErrorsCappedMark = 'C';

// Makes File (an absolute path) visible, read-only, in the mount namespace of every worker
// started from now on: the own routines' shared objects.
void ShowInWorkers(const std::string& File);

// What a confined worker may not write itself, its supervisor writes from a record: a line of the
// worker's standard error that begins with Prefix is passed on as any other and also appended to
// the file Path() names (once per process, in the parent; "" for none), opened there without
// following a link and without blocking, a regular file only: the guarded memory manager's event
// log. Prefix and Path must stay valid for the process (set at start-up, before allocating).
void KeepWorkerRecords(const char* Prefix, std::string (*Path)());
// Whether this process is a confined worker, whose records its supervisor keeps.
bool InSupervisedWorker();
// The environment entry that tells a started program it is one.
extern const char* const SupervisedWorkerEnvironment; // "MERIDIAN_SUPERVISED_WORKER=1"

// Whether a child can enter the namespaces here: tried once in a short-lived child and kept.
// The first time it finds them unavailable it writes one warning line on standard error,
// naming the reason.
bool WorkerNamespacesAvailable();
// The warning, without the program's name ("user namespaces are not available (...): ...").
std::string WorkerNamespacesMissing();

// In a child between fork and its own code (async-signal-safe): enters new user, network and IPC
// namespaces, mapping Uid and Gid to themselves. Returns the error number when refused, else 0.
int EnterWorkerNamespaces(uid_t Uid, gid_t Gid);

// What a confined worker's start needs, made in the parent before the fork (the child may not
// allocate): the mount namespace's plan.
class TWorkerMounts;
struct TWorkerStart {
    bool Namespaces = false;               // PID and mount namespaces (after EnterWorkerNamespaces)
    const TWorkerMounts* Mounts = nullptr; // made by PrepareWorkerMounts
    int Errors = 2;                        // where the worker's standard error is passed on
    int Report = -1;                       // the supervisor's report to the parent (write end)
    const char* RecordPrefix = nullptr;    // KeepWorkerRecords, as WorkerRecordFile gives it
    const char* RecordFile = nullptr;
};
// The file of KeepWorkerRecords, worked out in the parent once ("" for none), and its prefix.
const std::string& WorkerRecordFile();
const char* WorkerRecordPrefix();
// The plan of the mount namespace for workers started now; kept for the process. Null after
// SetWorkerMountNamespace(false), which only the measurement of its cost (perf/sandbox) uses.
const TWorkerMounts* PrepareWorkerMounts();
void SetWorkerMountNamespace(bool On);

// Then, in the same child (async-signal-safe): returns in a new process, the worker, whose
// standard error is to be *WorkerErrors; the child it was called in stays outside as the
// supervisor described above and ends as the worker ends (its exit code, or the signal that ended
// it). With Namespaces the worker is in a PID namespace, its parent the namespace's init (a
// worker that were init itself would not be reached by its own signals, abort included), and in
// its mount namespace. All stay in the child's process group and die with their parents. No
// descriptor of the supervisor's stays open in the worker. Returns the error number when refused,
// else 0 (in the worker).
int EnterConfinedWorker(const TWorkerStart& Start, int* WorkerErrors);
