// Clean-up actions run when a termination signal ends the program.
//
// SIGTERM, SIGINT and SIGHUP are caught in one place (InstallResultFileSignalHandlers). Before
// the handler removes a result file's temporary and ends the program by the same signal, it runs
// the actions that parts of the program have registered here (writing what a run has finished,
// removing a temporary of their own), each once, in no particular order.
#pragma once

// A clean-up action. It runs inside a signal handler, on whatever thread the signal reached,
// while the rest of the program may be anywhere: it may only use async-signal-safe calls
// (unlink, write, close, rename, ...) and data that is complete before it is published. Context
// is the pointer given at registration.
using TCleanupAction = void (*)(void* Context);

// Registers Action; returns a handle for RemoveCleanupAction, or -1 when the table (16 actions)
// is full. Actions may be added and removed at any time, from any thread.
int AddCleanupAction(TCleanupAction Action, void* Context);
void RemoveCleanupAction(int Handle);

// Runs the registered actions (at most once per process), as the handler does before the signal
// is raised again; for a program that must end at once by another way (a closed pipe).
void RunSignalChainCleanup();
