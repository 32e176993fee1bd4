// A small HTTPS server on 127.0.0.1 for the updater's tests: a self-signed certificate made
// with the openssl program (trusted only through the test's own CA file), fixed answers per
// path, a bounded number of requests and a deadline after which it stops by itself.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumor::shell::testing {

class HttpsServer {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  // certDir receives cert.pem and key.pem.
  HttpsServer(const std::string& certDir, size_t maxRequests = 50,
              std::chrono::seconds lifetime = std::chrono::seconds(60));
  ~HttpsServer();

  bool ok() const { return ok_; }
  int port() const { return port_; }
  std::string caFile() const { return cert_; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

  void set(const std::string& path, Answer answer);
  size_t requests() const { return requests_.load(); }
  std::vector<std::string> paths() const;

 private:
  void serve();

  bool ok_ = false;
  int port_ = 0;
  int listenFd_ = -1;
  std::string cert_, key_;
  size_t maxRequests_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> requests_{0};
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Answer>> answers_;  // shared: big bodies are not copied
  std::vector<std::string> paths_;
  void* ctx_ = nullptr;
  std::thread thread_;
};

}  // namespace vellumor::shell::testing
