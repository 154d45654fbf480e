// A small HTTP/1.1 server on 127.0.0.1 for the real curl to talk to: each
// path answers with a fixed reply, one connection per request. A reply may be
// chunked, without a length, and its body may be generated while it is sent.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrolin::test {

struct HttpReply {
    int status = 200;
    std::string body;
    int64_t content_length = -1;  // announced length; -1: the body's own
    size_t chunk = 0;             // above 0: the body goes out in pieces of this size,
    int pause_ms = 0;             // with this pause before each
    bool chunked = false;         // no length announced: each piece goes out as one HTTP chunk
    // 0 or more: the body sent is this many bytes of body (not empty) over and
    // over, made while it goes out, so a huge one costs no memory.
    int64_t repeat_to = -1;
};

// A chunked answer, without a length, of size bytes of pattern repeated.
inline HttpReply chunked_reply(const std::string& pattern, int64_t size) {
    HttpReply reply{200, pattern};
    reply.chunked = true;
    reply.repeat_to = size;
    return reply;
}

// The body such an answer carries.
inline std::string repeated_body(const std::string& pattern, int64_t size) {
    std::string body;
    while (static_cast<int64_t>(body.size()) < size) body += pattern;
    body.resize(static_cast<size_t>(size));
    return body;
}

class HttpServer {
public:
    HttpServer() {
        listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listen_fd_, 16) != 0 || getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~HttpServer() {
        stopping_ = true;
        if (listen_fd_ >= 0) shutdown(listen_fd_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        if (listen_fd_ >= 0) close(listen_fd_);
        // Joined without the lock: a worker takes it as its answer ends.
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& t : workers) t.join();
    }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void route(const std::string& path, HttpReply reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::make_shared<const HttpReply>(std::move(reply));
    }
    // The heads of the requests seen so far, in order.
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    // For each answer that has ended, in the order they ended, how many bytes
    // of its body the client took (or the system buffered for it).
    std::vector<int64_t> bodies_sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bodies_sent_;
    }

private:
    void accept_loop() {
        while (!stopping_) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (stopping_) break;
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, fd] { answer(fd); });
        }
    }

    bool send_all(int fd, const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    void answer(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        const size_t space = head.find(' ');
        const size_t end = space == std::string::npos ? space : head.find(' ', space + 1);
        const std::string path = end == std::string::npos ? "" : head.substr(space + 1, end - space - 1);
        std::shared_ptr<const HttpReply> reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head.substr(0, head.find("\r\n\r\n")));
            auto found = routes_.find(path);
            if (found != routes_.end()) reply = found->second;
        }
        static const HttpReply missing{404, "no such file\n"};
        const HttpReply& r = reply ? *reply : missing;
        const bool repeated = r.repeat_to >= 0 && !r.body.empty();
        const int64_t size = repeated ? r.repeat_to : static_cast<int64_t>(r.body.size());
        const int64_t length = r.content_length >= 0 ? r.content_length : size;
        std::string top =
            "HTTP/1.1 " + std::to_string(r.status) + (r.status < 400 ? " OK" : " Failed") +
            "\r\nContent-Type: application/octet-stream\r\n" +
            (r.chunked ? std::string("Transfer-Encoding: chunked") : "Content-Length: " + std::to_string(length)) +
            "\r\nConnection: close\r\n\r\n";
        int64_t sent = 0;
        if (send_all(fd, top.data(), top.size())) {
            const size_t piece = r.chunk > 0 ? r.chunk : repeated ? 65536 : r.body.size();
            // Enough of the repeated body that a piece can start at any offset in it.
            std::string pattern;
            while (repeated && pattern.size() < piece + r.body.size()) pattern += r.body;
            while (sent < size && !stopping_) {
                if (r.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.pause_ms));
                const size_t n = size - sent < static_cast<int64_t>(piece) ? static_cast<size_t>(size - sent) : piece;
                const char* data =
                    repeated ? pattern.data() + static_cast<size_t>(sent) % r.body.size() : r.body.data() + sent;
                char frame[32];
                std::snprintf(frame, sizeof frame, "%zx\r\n", n);
                if (r.chunked && !send_all(fd, frame, std::strlen(frame))) break;
                if (!send_all(fd, data, n)) break;
                sent += static_cast<int64_t>(n);
                if (r.chunked && !send_all(fd, "\r\n", 2)) break;
            }
            if (r.chunked && sent == size) send_all(fd, "0\r\n\r\n", 5);
        }
        shutdown(fd, SHUT_WR);
        // Waits for curl to hang up, so it never sees a reset.
        while (recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        bodies_sent_.push_back(sent);
    }

    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const HttpReply>> routes_;
    std::vector<std::string> requests_;
    std::vector<int64_t> bodies_sent_;
    std::vector<std::thread> workers_;
};

}  // namespace ferrolin::test
