// The program's one handling of the signals that end it.
//
// SIGTERM, SIGINT and SIGHUP are caught in one place. The handler kills the process groups of
// the child processes still running (ProcessHelper.h registers them), runs the clean-up actions
// that parts of the program have registered (removing a temporary file, writing what a run has
// so far; in no particular order, each once), and then ends the program by the same signal with its
// default action, so that the parent sees the signal as the cause. A signal that was ignored when
// the chain was installed (nohup, a background job) stays ignored.
//
// A termination signal sent by one of those children (a routine under test calling
// kill(getppid(), SIGTERM)) is not obeyed: the child's code does not get to end this program.
//
// SIGPIPE and SIGXFSZ are ignored: a reader of standard output that has gone, a child whose pipe
// has closed, or a file-size limit make the write fail with EPIPE or EFBIG, which the writer
// reports, instead of ending the program without a word.
//
// SIGKILL cannot be caught; children then end by PR_SET_PDEATHSIG (see ProcessHelper.h).
#pragma once

#include <sys/types.h>

// Installs the handlers; call once early in main, before other threads start. Calling it again
// changes nothing.
void InstallSignalChain();

// A clean-up action. It runs inside a signal handler, on whatever thread the signal reached,
// while the rest of the program may be anywhere: it may only use async-signal-safe calls
// (unlink, write, close, kill, ...) and data it reads atomically or that is complete before it
// is published. Context is the pointer given at registration.
using TCleanupAction = void (*)(void* Context);

// Registers Action; returns a handle for RemoveCleanupAction, or -1 when the table (64 actions)
// is full. Actions may be added and removed at any time, from any thread.
int AddCleanupAction(TCleanupAction Action, void* Context);
void RemoveCleanupAction(int Handle);

// Child process groups that the handler kills (SIGKILL to the group) before the program ends
// by the signal; the group's leader pid, which is also the group's id. Up to 1024 at a time;
// beyond that a child still dies with this process through PR_SET_PDEATHSIG.
void AddChildGroup(pid_t Group);
void RemoveChildGroup(pid_t Group);

// For a process forked from this one that does not exec: the handlers go back to the default
// actions and the tables are emptied, since this process's files and children are not the
// child's to clean up. Async-signal-safe.
void LeaveSignalChain();

// Runs what the handler runs before the signal is raised again: kills the registered groups
// and runs the actions (at most once per process). For tests and for a program that must end
// at once by another way.
void RunSignalChainCleanup();
