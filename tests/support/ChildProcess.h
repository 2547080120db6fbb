// A program run as a child process for tests of what only a whole process shows (signals,
// limits, concurrent runs): its standard input and output are pipes, standard error is kept,
// and it is killed if it outlives its time.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TChildProcess {
public:
    // Starts Arguments[0] with Arguments in Folder ("" for the current one). FileSizeLimit > 0
    // sets RLIMIT_FSIZE in the child only.
    explicit TChildProcess(const std::vector<std::string>& Arguments,
                           const std::string& Folder = "", rlim_t FileSizeLimit = 0) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            if (!Folder.empty() && ::chdir(Folder.c_str()) != 0)
                ::_exit(126);
            if (FileSizeLimit > 0) {
                rlimit limit{FileSizeLimit, FileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            // The test process may ignore signals; the child starts as a program normally does.
            for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP})
                std::signal(signal, SIG_DFL);
            std::vector<char*> argv;
            for (const std::string& argument : Arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        FIn = in[1];
        FOut = out[0];
        FErr = err[0];
    }
    ~TChildProcess() {
        if (FPid > 0 && !FEnded) {
            ::kill(FPid, SIGKILL);
            int status;
            ::waitpid(FPid, &status, 0);
        }
        for (int descriptor : {FIn, FOut, FErr})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // One line of its standard output without the line feed; "" after Seconds or at its end.
    std::string ReadLine(double Seconds = 30) {
        std::string line;
        const auto deadline = Deadline(Seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wanted{FOut, POLLIN, 0};
            if (::poll(&wanted, 1, 50) <= 0)
                continue;
            char c;
            if (::read(FOut, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }

    void WriteLine(const std::string& Line) {
        const std::string text = Line + "\n";
        if (::write(FIn, text.data(), text.size()) < 0)
            std::perror("write to child");
    }

    // Closes the reading end of its standard output, as `| head -1` does after its line.
    void CloseOutput() {
        ::close(FOut);
        FOut = -1;
    }

    // Waits up to Seconds for the end (0: looks once); false if it has not ended by then.
    bool Wait(double Seconds = 60) {
        const auto deadline = Deadline(Seconds);
        for (;;) {
            DrainErrors();
            if (FEnded || ::waitpid(FPid, &FStatus, WNOHANG) == FPid) {
                FEnded = true;
                DrainErrors();
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool ExitedWith(int Code) const {
        return FEnded && WIFEXITED(FStatus) && WEXITSTATUS(FStatus) == Code;
    }
    bool EndedBySignal(int Signal) const {
        return FEnded && WIFSIGNALED(FStatus) && WTERMSIG(FStatus) == Signal;
    }
    // How it ended, for failure messages.
    std::string Ending() const {
        if (!FEnded)
            return "still running";
        if (WIFEXITED(FStatus))
            return "exit code " + std::to_string(WEXITSTATUS(FStatus));
        return "signal " + std::to_string(WTERMSIG(FStatus));
    }
    const std::string& Errors() const { return FErrors; }

private:
    static std::chrono::steady_clock::time_point Deadline(double Seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::milliseconds(static_cast<long>(Seconds * 1000));
    }
    void DrainErrors() {
        for (;;) {
            pollfd wanted{FErr, POLLIN, 0};
            if (::poll(&wanted, 1, 0) <= 0)
                return;
            char buffer[4096];
            const ssize_t n = ::read(FErr, buffer, sizeof buffer);
            if (n <= 0)
                return;
            FErrors.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t FPid = -1;
    int FIn = -1, FOut = -1, FErr = -1;
    int FStatus = 0;
    bool FEnded = false;
    std::string FErrors;
};
