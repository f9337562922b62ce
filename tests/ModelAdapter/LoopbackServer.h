/*
 * One thread does all the serving: it accepts a connection, reads a single request, stores it
 * under the mutex, sends the response and closes before it accepts the next. The constructor
 * returns with the port already listening, so url() can be used at once. Waits are short and look
 * at stop_ in between, which lets the destructor set the flag and join. A request is stored before
 * its response is sent, so a client that has its answer will find the request in received().
 */
#pragma once

// A tiny HTTP server on 127.0.0.1 for the tests: it answers each connection
// with one canned response (or holds it open without answering) and keeps
// the requests it received.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindlecove::testing {

// The head stops before the blank line, so the last header comes without its line end.
struct ReceivedRequest {
    std::string head;  // request line and headers
    std::string body;
};

class LoopbackServer {
public:
    // `status` 0: never answer, hold the connection until the server stops.
    LoopbackServer(int status, std::string body) : status_(status), body_(std::move(body)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname reads back below. Several
        // servers can therefore run side by side.
        address.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the socket is listening and fd_ is final, because the thread reads
        // fd_ straight away.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // The order matters: the thread polls fd_ until it sees the flag, so the socket may be
        // closed only after the join.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    // The thread holds this and the object owns a socket, so a copy would share both.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path = "/api/chat") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<ReceivedRequest> received() const {
        // Returns a copy made under the lock, so the caller can read it while the thread goes on
        // adding requests.
        std::lock_guard lock(mutex_);
        return received_;
    }

    // A loopback port that nothing listens on (bound, then released).
    static int closedPort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    bool waitReadable(int fd) const {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms timeout bounds how long a stop goes unnoticed. A closed connection also
            // counts as readable, and the read that follows then returns 0.
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (waitReadable(fd_)) {
            int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            handle(client);
            ::close(client);
        }
    }

    void handle(int client) {
        std::string data;
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        char buffer[4096];
        while (waitReadable(client)) {
            ssize_t n = ::read(client, buffer, sizeof buffer);
            // The client hung up or the read failed before the request was complete, so nothing is
            // stored.
            if (n <= 0) return;
            data.append(buffer, static_cast<std::size_t>(n));
            // Searches all the data so far, since the blank line can be split between two reads.
            // Once it is found, the length is read a single time.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                // The name is matched in exactly this spelling, and 16 is its length with the
                // colon and space. A match inside the body is ignored, and without the header the
                // body counts as empty.
                auto at = data.find("Content-Length: ");
                wanted = at != std::string::npos && at < headEnd
                             ? std::strtoul(data.c_str() + at + 16, nullptr, 10)
                             : 0;
            }
            // The 4 is the blank line's \r\n\r\n: a head of 100 bytes and a body of 20 are
            // complete at 124.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
        }
        if (headEnd == std::string::npos) return;
        {
            std::lock_guard lock(mutex_);
            received_.push_back({data.substr(0, headEnd), data.substr(headEnd + 4, wanted)});
        }
        // Waiting here blocks the only serving thread, so no other connection is answered
        // meanwhile. The caller closes the client afterwards.
        if (status_ == 0) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        std::string response = "HTTP/1.1 " + std::to_string(status_) +
                               " Canned\r\nContent-Type: application/json\r\n"
                               "Content-Length: " +
                               std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
        std::size_t sent = 0;
        while (sent < response.size()) {
            // send may take only a part, hence the loop. MSG_NOSIGNAL makes a client that has gone
            // an error here instead of a SIGPIPE that would end the test program.
            ssize_t n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int status_;
    std::string body_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
    std::thread thread_;
};

}  // namespace brindlecove::testing
