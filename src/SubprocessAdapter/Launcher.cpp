#include "SubprocessAdapter/Launcher.h"

#include <fcntl.h>
#include <new>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "Kernel/Descriptor.h"
#include "Kernel/Escaped.h"
#include "SubprocessAdapter/CommandPath.h"
#include "SubprocessAdapter/DescriptorLimit.h"

extern char** environ;

namespace brindlecove {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// How long we keep reading after the child has exited: a grandchild that
// inherited a pipe must not hold the caller forever.
constexpr std::chrono::milliseconds kDrainAfterExit{1000};
// Without a pidfd the child's exit is checked this often.
constexpr int kExitCheckMillis = 10;
constexpr std::size_t kChunk = 64 * 1024;

// The search path when the request's environment has no PATH.
constexpr std::string_view kDefaultPath = "/usr/bin:/bin";

// Moves a descriptor above the standard three, so that wiring the child's
// 0, 1 and 2 never overwrites another of our pipes. Keeps close-on-exec.
bool liftAboveStdio(Descriptor& d) {
    if (d.get() > 2) return true;
    int lifted = ::fcntl(d.get(), F_DUPFD_CLOEXEC, 3);
    if (lifted < 0) return false;
    d.reset(lifted);
    return true;
}

struct Pipe {
    Descriptor read;
    Descriptor write;

    bool make() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read.reset(fds[0]);
        write.reset(fds[1]);
        return liftAboveStdio(read) && liftAboveStdio(write);
    }
};

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// What the child does between the clone and its exec, prepared in full by the parent. The
// child shares our memory until it execs (we wait meanwhile), so it calls only
// async-signal-safe functions and writes nothing but `error`.
struct ChildPlan {
    const char* file = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingFolder = "/";
    // Dup'ed onto 0, 1 and 2; -1: /dev/null.
    int input = -1;
    int output = -1;
    int errors = -1;
    // The child's limit on open descriptors, when it is to differ from ours.
    bool setLimit = false;
    rlimit limit{};
    // Where the kernel cannot close a range at once, descriptors below this are closed one by one.
    long closeBelow = 0;
    // The errno of the step that failed; 0 while none has.
    std::atomic<int> error{0};
};

[[noreturn]] void childFailed(ChildPlan& plan) {
    plan.error.store(errno != 0 ? errno : EINVAL);
    ::_exit(127);
}

// `fd` onto `target`, or /dev/null opened with `mode` when there is none.
bool wire(int fd, int target, int mode) {
    if (fd >= 0) return ::dup2(fd, target) == target;
    const int opened = ::open("/dev/null", mode);
    if (opened < 0) return false;
    if (opened == target) return true;
    const bool moved = ::dup2(opened, target) == target;
    ::close(opened);
    return moved;
}

void closeFromThree(const ChildPlan& plan) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0) return;
#endif
    for (long fd = 3; fd < plan.closeBelow; ++fd) ::close(static_cast<int>(fd));
}

// The child's side: default dispositions (no handler of ours may run here, and what we ignore
// the child must not), a process group of its own, the standard three wired, the working
// folder, nothing else open, the descriptor limit it is to have, an empty mask, the program.
int childMain(void* argument) {
    ChildPlan& plan = *static_cast<ChildPlan*>(argument);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // The C library refuses its own two signals, which nothing sends to the child.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &byDefault, nullptr);
    if (::setpgid(0, 0) != 0) childFailed(plan);
    if (!wire(plan.input, 0, O_RDONLY) || !wire(plan.output, 1, O_WRONLY) || !wire(plan.errors, 2, O_WRONLY))
        childFailed(plan);
    if (::chdir(plan.workingFolder) != 0) childFailed(plan);
    closeFromThree(plan);
    if (plan.setLimit && ::setrlimit(RLIMIT_NOFILE, &plan.limit) != 0) childFailed(plan);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.file, plan.argv, plan.envp);
    childFailed(plan);
}

// Every signal blocked on this thread, the C library's own among them, from before the clone
// until the child has exec'd: a handler of ours must never run in the child, on our memory.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        held_ = ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &previous_, _NSIG / 8) == 0;
    }
    ~SignalsHeld() {
        if (held_) ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previous_, nullptr, _NSIG / 8);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
    bool held_ = false;
};

// The stack the child runs on until its exec.
class ChildStack {
public:
    static constexpr std::size_t kSize = 256 * 1024;
    ChildStack() {
        base_ = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    }
    ~ChildStack() {
        if (base_ != MAP_FAILED) ::munmap(base_, kSize);
    }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;

    bool ok() const noexcept { return base_ != MAP_FAILED; }
    void* top() const noexcept { return static_cast<char*>(base_) + kSize; }

private:
    void* base_ = MAP_FAILED;
};

// The child's soft limit: the one asked for, else the one this program was given, never above
// our hard limit; none when it would be ours anyway.
std::optional<rlimit> childLimit(const LaunchRequest& request, long& ourSoft) {
    rlimit ours{};
    if (::getrlimit(RLIMIT_NOFILE, &ours) != 0) return std::nullopt;
    ourSoft = ours.rlim_cur == RLIM_INFINITY ? 0 : static_cast<long>(std::min<rlim_t>(ours.rlim_cur, LONG_MAX));
    const std::optional<std::uint64_t> wanted =
        request.descriptorLimit ? request.descriptorLimit : descriptorLimit::given();
    if (!wanted) return std::nullopt;
    rlimit child = ours;
    child.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(*wanted), ours.rlim_max);
    if (child.rlim_cur == ours.rlim_cur) return std::nullopt;
    return child;
}

// Starts the child as the plan says; its pid, or -1 with `failure` set.
pid_t startChild(ChildPlan& plan, int& failure) {
    ChildStack stack;
    if (!stack.ok()) {
        failure = errno;
        return -1;
    }
    pid_t pid = -1;
    {
        SignalsHeld held;
        // CLONE_VFORK: we go on once the child has exec'd or ended.
        pid = ::clone(childMain, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
        failure = pid < 0 ? errno : 0;
    }
    if (pid < 0) return -1;
    if (const int error = plan.error.load(); error != 0) {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        failure = error;
        return -1;
    }
    return pid;
}

// Blocks SIGPIPE on this thread while we write to the child, so that a child
// that exits without reading its input gives EPIPE instead of ending us. A
// SIGPIPE we raised ourselves is taken back before the mask is restored.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~SigpipeBlock() {
        if (!wasPending_) {
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                timespec zero{};
                ::sigtimedwait(&pipeSet_, nullptr, &zero);
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

private:
    sigset_t pipeSet_{};
    sigset_t previous_{};
    bool wasPending_ = false;
};

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

struct Capture {
    Descriptor fd;
    std::string* into = nullptr;
    std::size_t limit = 0;
    bool truncated = false;

    // Reads what is there; closes at end of file or on an error.
    void drain() {
        char buffer[kChunk];
        while (fd.open()) {
            ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                std::size_t room = limit > into->size() ? limit - into->size() : 0;
                std::size_t keep = std::min(room, static_cast<std::size_t>(n));
                into->append(buffer, keep);
                if (keep < static_cast<std::size_t>(n)) truncated = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            fd.reset();
        }
    }
};

int millisUntil(TimePoint when, TimePoint now) {
    if (when <= now) return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    return static_cast<int>(std::min<long long>(ms, 60 * 60 * 1000));
}

void signalGroup(pid_t pid, int sig) {
    if (::kill(-pid, sig) != 0) ::kill(pid, sig);
}

LaunchResult failed(std::string why) {
    LaunchResult r;
    r.failure = std::move(why);
    return r;
}

std::string errnoText(int code) { return std::strerror(code); }

// The program, its argument vector and its environment as the exec takes them, checked and
// built in full before the clone: the child only reads them. The arrays point into the strings
// here and into the request, so neither may move while the child starts.
struct ChildCommand {
    std::string file;
    std::vector<std::string> envText;
    std::vector<char*> argv;
    std::vector<char*> envp;

    ChildCommand() = default;
    ChildCommand(const ChildCommand&) = delete;
    ChildCommand& operator=(const ChildCommand&) = delete;

    // Fills the command in; none when the request can run, else why it cannot.
    std::optional<std::string> prepare(const LaunchRequest& request) {
        if (request.program.empty()) return "no program given";
        if (holdsNul(request.program) || holdsNul(request.workingFolder))
            return "program or working folder holds a NUL byte";
        for (const auto& a : request.arguments)
            if (holdsNul(a)) return "an argument holds a NUL byte";
        if (!resolve(request)) return "command not found: " + request.program;
        envText.reserve(request.environment.size());
        for (const auto& [key, value] : request.environment) {
            if (key.empty() || key.find('=') != std::string::npos || holdsNul(key) || holdsNul(value))
                return "environment variable with an invalid name or value: " + key;
            envText.push_back(key + "=" + value);
        }
        argv.push_back(const_cast<char*>(request.program.c_str()));
        for (const auto& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        return std::nullopt;
    }

private:
    // The file to run: the program as given when it names a path, else found on the request's
    // own PATH (or the default one).
    bool resolve(const LaunchRequest& request) {
        file = request.program;
        if (file.find('/') != std::string::npos) return true;
        auto path = request.environment.find("PATH");
        auto found =
            findOnPath(file, path != request.environment.end() ? std::string_view(path->second) : kDefaultPath);
        if (!found) return false;
        file = *found;
        return true;
    }
};

// A pipe for each of the child's standard three that the request feeds or captures; the
// others get /dev/null in the child.
struct ChildPipes {
    Pipe in;
    Pipe out;
    Pipe err;

    // False, with errno set, when a pipe cannot be made.
    bool make(const LaunchRequest& request) {
        return (!request.input || in.make()) && (request.output != OutputMode::capture || out.make()) &&
               (request.errors != OutputMode::capture || err.make());
    }
    // Once the child has its ends, the parent keeps only its own.
    void dropChildEnds() noexcept {
        in.read.reset();
        out.write.reset();
        err.write.reset();
    }
};

// The plan for `request`, pointing into `command` and `pipes`, which outlive the child's start.
void planChild(ChildPlan& plan, const LaunchRequest& request, const ChildCommand& command, const ChildPipes& pipes) {
    plan.file = command.file.c_str();
    plan.argv = command.argv.data();
    plan.envp = command.envp.data();
    plan.workingFolder = request.workingFolder.c_str();
    plan.input = request.input ? pipes.in.read.get() : -1;
    plan.output = request.output == OutputMode::capture ? pipes.out.write.get() : -1;
    plan.errors = request.errors == OutputMode::capture ? pipes.err.write.get() : -1;
    if (auto limit = childLimit(request, plan.closeBelow)) {
        plan.setLimit = true;
        plan.limit = *limit;
    }
}

TimePoint after(TimePoint from, double seconds) {
    return from + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// The parent's side of a started child: writes its input, reads what it captures, ends its
// process group once the deadline and then the grace have passed, and reaps it. Should
// anything throw meanwhile, the child is killed and reaped rather than left running.
class Exchange {
public:
    // Takes the parent's ends of `pipes`; the captures go into `result`.
    Exchange(const LaunchRequest& request, pid_t pid, ChildPipes& pipes, LaunchResult& result)
        : request_(request),
          pid_(pid),
          result_(result),
          input_(std::move(pipes.in.write)),
          out_{std::move(pipes.out.read), &result.output, request.captureLimit},
          err_{std::move(pipes.err.read), &result.errors, request.captureLimit},
          exitFd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
        if (input_.open()) setNonBlocking(input_.get());
        if (out_.fd.open()) setNonBlocking(out_.fd.get());
        if (err_.fd.open()) setNonBlocking(err_.fd.get());
        if (request.input) toWrite_ = *request.input;
        if (toWrite_.empty()) input_.reset();
        if (request.deadline) termAt_ = after(SteadyClock::now(), std::min(std::max(0.0, *request.deadline), 1e9));
    }
    ~Exchange() {
        if (childDone_) return;
        signalGroup(pid_, SIGKILL);
        int ignored = 0;
        while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Runs until the child has ended and its output is read (or the time to drain it is up),
    // then tells the result how it ended.
    void run() {
        for (;;) {
            const TimePoint now = SteadyClock::now();
            if (!childDone_) enforceDeadline(now);
            else if (drained(now)) break;
            waitOnce(now);
        }
        while (!childDone_) {
            const pid_t w = ::waitpid(pid_, &status_, 0);
            if (w == pid_) childDone_ = true;
            else if (w < 0 && errno != EINTR) break;
        }
        result_.truncated = out_.truncated || err_.truncated;
        if (childDone_) {
            if (WIFEXITED(status_)) result_.exitCode = WEXITSTATUS(status_);
            else if (WIFSIGNALED(status_)) result_.signal = WTERMSIG(status_);
        }
    }

private:
    // SIGTERM to the group once the deadline has passed, SIGKILL once the grace has too.
    void enforceDeadline(TimePoint now) {
        if (termAt_ && !termSent_ && now >= *termAt_) {
            signalGroup(pid_, SIGTERM);
            termSent_ = true;
            result_.timedOut = true;
            input_.reset();
            killAt_ = after(now, std::clamp(request_.grace, 0.0, 3600.0));
        }
        if (killAt_ && !killSent_ && now >= *killAt_) {
            signalGroup(pid_, SIGKILL);
            killSent_ = true;
        }
    }

    // After the exit: whether both captures are closed or the time to drain them is up.
    bool drained(TimePoint now) {
        if (!out_.fd.open() && !err_.fd.open()) return true;
        if (!drainUntil_) drainUntil_ = now + kDrainAfterExit;
        return now >= *drainUntil_;
    }

    // How long one wait may take: until the next signal is due, the next exit check without a
    // pidfd, or the end of the drain; -1 for as long as it takes.
    int timeout(TimePoint now) const {
        int wait = -1;
        auto soonest = [&](TimePoint when) {
            const int ms = millisUntil(when, now);
            wait = wait < 0 ? ms : std::min(wait, ms);
        };
        if (!childDone_) {
            if (termAt_ && !termSent_) soonest(*termAt_);
            if (killAt_ && !killSent_) soonest(*killAt_);
            if (!exitFd_.open()) soonest(now + std::chrono::milliseconds(kExitCheckMillis));
        } else if (drainUntil_) {
            soonest(*drainUntil_);
        }
        return wait;
    }

    // One wait on the open descriptors, and what is ready handled.
    void waitOnce(TimePoint now) {
        pollfd fds[4];
        nfds_t count = 0;
        auto watch = [&](bool wanted, int fd, short events) {
            if (!wanted) return -1;
            fds[count] = pollfd{fd, events, 0};
            return static_cast<int>(count++);
        };
        const int inputSlot = watch(input_.open(), input_.get(), POLLOUT);
        const int outSlot = watch(out_.fd.open(), out_.fd.get(), POLLIN);
        const int errSlot = watch(err_.fd.open(), err_.fd.get(), POLLIN);
        const int exitSlot = watch(!childDone_ && exitFd_.open(), exitFd_.get(), POLLIN);
        auto ready = [&](int slot) { return slot >= 0 && fds[slot].revents != 0; };

        const int readyCount = ::poll(fds, count, timeout(now));
        if (readyCount < 0 && errno != EINTR) {
            // Nothing sensible left to wait on: stop feeding and reading.
            input_.reset();
            out_.fd.reset();
            err_.fd.reset();
            exitFd_.reset();
        }
        if (readyCount > 0) {
            if (ready(inputSlot)) feedInput();
            if (ready(outSlot)) out_.drain();
            if (ready(errSlot)) err_.drain();
            if (ready(exitSlot)) checkChild();
        }
        if (!exitFd_.open()) checkChild();
    }

    // Writes what the pipe takes; closes it once all is written or the child stopped reading.
    void feedInput() {
        while (input_.open() && !toWrite_.empty()) {
            const ssize_t n = ::write(input_.get(), toWrite_.data(), std::min(toWrite_.size(), kChunk));
            if (n > 0) {
                toWrite_.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            input_.reset();  // EPIPE: the child stopped reading
        }
        if (toWrite_.empty()) input_.reset();
    }

    void checkChild() {
        if (childDone_) return;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            childDone_ = true;
            input_.reset();
        }
    }

    const LaunchRequest& request_;
    const pid_t pid_;
    LaunchResult& result_;
    Descriptor input_;
    Capture out_;
    Capture err_;
    Descriptor exitFd_;
    // A child that exits without reading its input gives EPIPE instead of ending us.
    SigpipeBlock sigpipe_;
    std::string_view toWrite_;
    std::optional<TimePoint> termAt_;
    std::optional<TimePoint> killAt_;
    std::optional<TimePoint> drainUntil_;
    bool termSent_ = false;
    bool killSent_ = false;
    bool childDone_ = false;
    int status_ = 0;
};

LaunchResult runChild(const LaunchRequest& request) {
    ChildCommand command;
    if (auto refused = command.prepare(request)) return failed(std::move(*refused));
    ChildPipes pipes;
    if (!pipes.make(request)) return failed("cannot make a pipe: " + errnoText(errno));
    ChildPlan plan;
    planChild(plan, request, command, pipes);
    int failure = 0;
    const pid_t pid = startChild(plan, failure);
    if (pid < 0) return failed("cannot run " + request.program + ": " + errnoText(failure));

    LaunchResult result;
    result.started = true;
    pipes.dropChildEnds();
    Exchange exchange(request, pid, pipes, result);
    exchange.run();
    return result;
}

}  // namespace

LaunchResult Launcher::run(const LaunchRequest& request) const noexcept {
    try {
        return runChild(request);
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once; the run counts as failed.
        return failed("an internal error");
    }
}

Environment Launcher::currentEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

}  // namespace brindlecove
