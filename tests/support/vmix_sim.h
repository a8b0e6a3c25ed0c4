#pragma once

// vmix-sim as a child process on free loopback ports, as a test script starts it, with its
// control routes: the one launcher and binary lookup of every subsystem's tests. Header-only.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/http_client.h"

namespace cuvelo::testing {

using namespace std::chrono_literals;
using net::HttpRequest;
using net::HttpResponse;

// The vmix-sim program: CUVELO_VMIX_SIM in the environment when set (another build of it), else
// the one this build made (the test support library names it).
inline std::string vmixSimBinary() {
  if (const char* path = std::getenv("CUVELO_VMIX_SIM"); path != nullptr && *path != '\0') {
    return path;
  }
  return CUVELO_VMIX_SIM_BINARY;
}

class SimProcess {
 public:
  SimProcess() : SimProcess(vmixSimBinary()) {}
  explicit SimProcess(const std::string& binary) {
    std::vector<std::string> args = {binary, "--http-port", "0", "--tcp-port", "0"};
    // Built before fork(): the child of a threaded process may only make system calls.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    std::smatch m;
    if (std::regex_search(text, m,
                          std::regex(R"(http=127\.0\.0\.1:(\d+) tcp=127\.0\.0\.1:(\d+))"))) {
      http_port_ = std::stoi(m[1]);
      tcp_port_ = std::stoi(m[2]);
    } else {
      ADD_FAILURE() << "vmix-sim (" << binary << ") printed no listening line: " << text;
    }
  }

  ~SimProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(20ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool started() const { return http_port_ > 0; }
  int httpPort() const { return http_port_; }
  int tcpPort() const { return tcp_port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(http_port_) + path;
  }

  net::HttpResponse send(const std::string& method, const std::string& path,
                         const std::string& body = {}) const {
    net::HttpRequest request;
    request.method = method;
    request.url = url(path);
    request.body = body;
    request.timeout = 5s;
    auto answer = net::httpRequest(request);
    if (!answer) {
      ADD_FAILURE() << method << " " << path << ": " << answer.error().message();
      return {};
    }
    return *answer;
  }
  // A vMix function through /api; true when vmix-sim carried it out.
  bool call(const std::string& query) const { return send("GET", "/api/?" + query).status == 200; }
  std::string document() const { return send("GET", "/api").body; }
  void fault(const nlohmann::json& faults) const {
    EXPECT_EQ(send("POST", "/sim/fault", faults.dump()).status, 200) << faults.dump();
  }
  void clearFaults() const { send("DELETE", "/sim/fault"); }
  void loadScenario(const std::string& text) const {
    const auto answer = send("PUT", "/sim/scenario", text);
    EXPECT_EQ(answer.status, 200) << answer.body;
  }
  // How many state documents were read through /api so far; with `only_path`, those read by
  // that exact path ("/api" is the backend's readers', "/api/" the page's and the thumbnail
  // server's).
  int documentReads(std::string_view only_path = {}) const {
    int count = 0;
    for (const auto& r : nlohmann::json::parse(send("GET", "/sim/requests").body)) {
      const auto path = r.value("path", "");
      if (r.value("method", "") != "GET" || r.contains("function") || !path.starts_with("/api")) {
        continue;
      }
      if (only_path.empty() || path == only_path) ++count;
    }
    return count;
  }

 private:
  pid_t pid_ = -1;
  int http_port_ = 0;
  int tcp_port_ = 0;
};

// Polls `condition` until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

}  // namespace cuvelo::testing
