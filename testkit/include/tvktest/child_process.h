#pragma once

// The one way the tests run a built program: as a child process, with its standard output and
// standard error collected as it writes them (or sent to a terminal), optionally in a folder of
// its own, with an environment of its own and something on its standard input. A child still
// running at the end of the object's scope is killed, and so is one whose starter ends any other
// way (an abort, a sanitizer's report, a kill by the test runner): the kernel kills it when the
// thread that started it ends, so a child that must outlive a thread is started elsewhere.
// RunProgram (run_program.h) runs one to its end.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tvktest {

struct ChildOptions {
    std::string folder;                                   // the working folder; empty: this one's
    std::optional<std::vector<std::string>> environment;  // "NAME=value" each; none: this one's
    std::optional<std::string> input;  // fed to standard input, which then ends; none: inherited
    // A terminal (such as a pseudo-terminal's port side) that the child opens as its standard
    // output and standard error, which are then not collected; empty: both collected.
    std::string terminal;
};

class ChildProcess {
  public:
    // Runs command[0], a path, with the rest as its arguments.
    explicit ChildProcess(const std::vector<std::string>& command,
                          const ChildOptions& options = {}) {
        const bool collected = options.terminal.empty();
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        int in[2] = {-1, -1};
        if (collected && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)) std::abort();
        if (options.input && pipe2(in, O_CLOEXEC) != 0) std::abort();
        std::vector<char*> argv = Pointers(command);
        std::vector<char*> envp;
        if (options.environment) envp = Pointers(*options.environment);
        // The child says through this pipe why it could not start; it closes on the exec.
        int failed[2] = {-1, -1};
        if (pipe2(failed, O_CLOEXEC) != 0) std::abort();
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only calls that are safe between a fork and an exec from here on.
            const int stdoutFd =
                collected ? out[1] : open(options.terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            const bool ready = StartsWithParent(parent) && stdoutFd >= 0 &&
                               dup2(stdoutFd, STDOUT_FILENO) >= 0 &&
                               dup2(collected ? err[1] : STDOUT_FILENO, STDERR_FILENO) >= 0 &&
                               (!options.input || dup2(in[0], STDIN_FILENO) >= 0) &&
                               (options.folder.empty() || chdir(options.folder.c_str()) == 0);
            if (ready) execve(argv[0], argv.data(), options.environment ? envp.data() : environ);
            const int error = errno;
            [[maybe_unused]] const ssize_t said = write(failed[1], &error, sizeof error);
            _exit(127);
        }
        close(failed[1]);
        if (pid_ > 0) {
            int error = 0;
            ssize_t got;
            while ((got = read(failed[0], &error, sizeof error)) < 0 && errno == EINTR) {
            }
            if (got > 0) {
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
            }
        }
        close(failed[0]);
        if (collected) {
            close(out[1]);
            close(err[1]);
            outReader_ = std::thread([this, fd = out[0]] { Collect(fd, out_); });
            errReader_ = std::thread([this, fd = err[0]] { Collect(fd, err_); });
        } else {
            pipesAtEnd_ = 2;
        }
        if (options.input) {
            close(in[0]);
            // From a thread of its own: a child that reads slowly, or not at all, blocks no one.
            inWriter_ = std::thread([fd = in[1], input = *options.input] { Feed(fd, input); });
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(5));
        }
        JoinStreams();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The first line of standard output without its newline; empty if none comes in `patience`.
    std::string FirstLine(std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        const std::vector<std::string> lines = FirstLines(1, patience);
        return lines.empty() ? std::string() : lines.front();
    }

    // The first `count` lines of standard output without their newlines; fewer if the rest do
    // not come in `patience`.
    std::vector<std::string> FirstLines(
        std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        const auto whole = [&] {
            return static_cast<std::size_t>(std::count(out_.begin(), out_.end(), '\n'));
        };
        changed_.wait_for(lock, patience, [&] { return whole() >= count; });
        std::vector<std::string> lines;
        for (std::size_t start = 0; lines.size() < count;) {
            const auto end = out_.find('\n', start);
            if (end == std::string::npos) break;
            lines.push_back(out_.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    void Signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }

    // The wait status (see waitpid), or none if the child is still running after `patience`.
    // Once it has ended, Output() and Errors() hold all it wrote.
    std::optional<int> Wait(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (pid_ > 0 && !status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            } else if (std::chrono::steady_clock::now() >= deadline) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (status_) JoinStreams();
        return status_;
    }

    // Everything the child has written so far; once it has ended, everything it wrote (the
    // pipes are read to their end first). Always empty when it writes to a terminal.
    std::string Output() {
        std::unique_lock lock(mutex_);
        AwaitPipesIfEnded(lock);
        return out_;
    }
    std::string Errors() {
        std::unique_lock lock(mutex_);
        AwaitPipesIfEnded(lock);
        return err_;
    }

    // Waits up to `patience` for the child to end and for all it wrote; its exit code, or none
    // when it is still running (it is then killed) or was ended by a signal.
    std::optional<int> RunToEnd(std::chrono::milliseconds patience) {
        const std::optional<int> status = Wait(patience);
        if (!status) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(5));
        }
        if (!status || !WIFEXITED(*status)) return std::nullopt;
        return WEXITSTATUS(*status);
    }

  private:
    // In the child: asks the kernel to kill it when the thread that started it ends, so that
    // nothing a test started outlives it, even when the test aborts or is killed; false when
    // that parent has already gone.
    static bool StartsWithParent(pid_t parent) {
        return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == parent;
    }

    void JoinStreams() {
        for (std::thread* stream : {&inWriter_, &outReader_, &errReader_}) {
            if (stream->joinable()) stream->join();
        }
    }

    static std::vector<char*> Pointers(const std::vector<std::string>& strings) {
        std::vector<char*> pointers;
        for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    }

    static void Feed(int fd, const std::string& input) {
        // A child that has ended or closed its input makes the write fail with EPIPE; that
        // signal must not end the test program.
        signal(SIGPIPE, SIG_IGN);
        std::size_t written = 0;
        while (written < input.size()) {
            const ssize_t got = write(fd, input.data() + written, input.size() - written);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            written += static_cast<std::size_t>(got);
        }
        close(fd);
    }

    void Collect(int fd, std::string& into) {
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof(chunk))) > 0 || (got < 0 && errno == EINTR)) {
            if (got <= 0) continue;
            std::lock_guard lock(mutex_);
            into.append(chunk, static_cast<std::size_t>(got));
            changed_.notify_all();
        }
        close(fd);
        std::lock_guard lock(mutex_);
        ++pipesAtEnd_;
        changed_.notify_all();
    }

    // A child that has ended may still have output in its pipes that the readers have not taken.
    // (A grandchild holding a pipe open would keep it from ending: the wait is bounded.)
    void AwaitPipesIfEnded(std::unique_lock<std::mutex>& lock) {
        if (!status_) return;
        changed_.wait_for(lock, std::chrono::seconds(5), [this] { return pipesAtEnd_ == 2; });
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string out_;
    std::string err_;
    int pipesAtEnd_ = 0;
    std::thread outReader_;
    std::thread errReader_;
    std::thread inWriter_;
};

}  // namespace tvktest
