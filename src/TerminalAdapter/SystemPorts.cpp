#include "TerminalAdapter/SystemPorts.h"
#include <signal.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "Kernel/Escaped.h"

namespace brindlecove {

bool SystemSignals::send(std::int32_t pid, int signal) noexcept {
    return ::kill(pid, signal) == 0;
}

bool SystemSignals::exists(std::int32_t pid) noexcept {
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

void SystemSignals::sleep(std::chrono::microseconds duration) noexcept {
    std::this_thread::sleep_for(duration);
}

void XdgOpen::open(const std::string& url) noexcept {
    try {
        LaunchRequest request;
        request.program = "setsid";
        request.arguments = {"-w", program_, url};
        request.environment = Launcher::currentEnvironment();
        request.deadline = deadline;
        std::thread([request = std::move(request), url, answered = answered_] {
            const bool handedOver = !Launcher().run(request).failedInTime();
            if (answered) answered(url, handedOver);
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the opener is not started.
    } catch (const std::bad_alloc&) {
        // No thread: the opener is not started.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

void runDetached(LaunchRequest request) noexcept {
    try {
        std::thread([request = std::move(request)] { Launcher().run(request); }).detach();
    } catch (const std::system_error&) {
        // No thread: the child is not started.
    } catch (const std::bad_alloc&) {
        // No thread: the child is not started.
    } catch (...) {
        BC_ESCAPED();
        // Anything else is a fault: told once, with the same answer.
    }
}

}  // namespace brindlecove
