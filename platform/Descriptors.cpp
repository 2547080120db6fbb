/*
 * Moves bytes through file descriptors completely despite short transfers and signal
 * interruptions. The plain loops block for as long as the descriptor does, while the deadline
 * variants wait in poll before each read and report why they stopped. A deadline is a fixed point
 * on the steady clock, so the pieces of one transfer share a single time budget instead of each
 * getting a new one.
 */
#include "platform/Descriptors.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

TDeadline DeadlineIn(std::chrono::milliseconds Limit) {
    return std::chrono::steady_clock::now() + Limit;
}

bool WriteAll(int Fd, const void* Data, std::size_t Size) {
    const char* p = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t n = ::write(Fd, p, Size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        Size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int Fd, std::string_view Text) {
    return WriteAll(Fd, Text.data(), Text.size());
}

bool ReadAll(int Fd, void* Data, std::size_t Size) {
    char* p = static_cast<char*>(Data);
    while (Size > 0) {
        const ssize_t n = ::read(Fd, p, Size);
        if (n < 0 && errno == EINTR)
            continue;
        // read leaves errno alone at end of input, so clearing it lets a caller tell an early end
        // (0) from an error.
        if (n == 0)
            errno = 0;
        if (n <= 0)
            return false;
        p += n;
        Size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Milliseconds left until Deadline for poll, rounded up so that a wait never ends early.
int PollTimeout(TDeadline Deadline) {
    const auto left = Deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap keeps the value within int. With 90 s left, poll waits 60000 ms, returns 0, and
    // AwaitReadable goes round again with about 30000.
    return static_cast<int>(std::min<long long>(ms, 60000));
}

// Waits for Fd; TimedOut, Failed, or Done when it is readable.
TReadStatus AwaitReadable(int Fd, TDeadline Deadline) {
    for (;;) {
        pollfd wanted{Fd, POLLIN, 0};
        const int timeout = PollTimeout(Deadline);
        const int ready = ::poll(&wanted, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return TReadStatus::Failed;
        }
        if (ready > 0)
            return TReadStatus::Done; // readable, at its end, or failed: the read says which
        // Only a wait that began with no time left counts as timed out, so even a passed deadline
        // gets one poll and data already there is still read.
        if (timeout == 0)
            return TReadStatus::TimedOut;
    }
}

// Reads what Fd has, up to Size bytes, once it is readable before Deadline: Done with Got > 0,
// or why not.
TReadStatus ReadSomeBefore(int Fd, char* Data, std::size_t Size, TDeadline Deadline,
                           std::size_t& Got) {
    for (;;) {
        if (const TReadStatus waited = AwaitReadable(Fd, Deadline); waited != TReadStatus::Done)
            return waited;
        const ssize_t n = ::read(Fd, Data, Size);
        if (n < 0) {
            // On a non-blocking descriptor the data may be gone again after poll; wait anew under
            // the same deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return TReadStatus::Failed;
        }
        if (n == 0)
            return TReadStatus::Ended;
        Got = static_cast<std::size_t>(n);
        return TReadStatus::Done;
    }
}

} // namespace

bool WaitReadable(int Fd, TDeadline Deadline) {
    return AwaitReadable(Fd, Deadline) == TReadStatus::Done;
}

// On any status but Done, the bytes read so far are in Data but their number is not reported.
TReadStatus ReadAllBefore(int Fd, void* Data, std::size_t Size, TDeadline Deadline) {
    char* p = static_cast<char*>(Data);
    while (Size > 0) {
        std::size_t got = 0;
        if (const TReadStatus read = ReadSomeBefore(Fd, p, Size, Deadline, got);
            read != TReadStatus::Done)
            return read;
        p += got;
        Size -= got;
    }
    return TReadStatus::Done;
}

// Never returns Done: Ended is the success, and after TimedOut or Failed Text keeps what had
// arrived.
TReadStatus ReadToEndBefore(int Fd, std::string& Text, TDeadline Deadline) {
    char chunk[4096];
    for (;;) {
        std::size_t got = 0;
        if (const TReadStatus read = ReadSomeBefore(Fd, chunk, sizeof chunk, Deadline, got);
            read != TReadStatus::Done)
            return read;
        Text.append(chunk, got);
    }
}

// Needs a non-blocking descriptor, since only EAGAIN ends the loop with true; otherwise the read
// after the last data would block. False means end or error, with earlier bytes already in Buffer.
bool ReadAvailable(int Fd, std::string& Buffer) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(Fd, chunk, sizeof chunk);
        if (n > 0) {
            Buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}
