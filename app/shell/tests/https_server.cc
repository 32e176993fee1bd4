/*
 * Serves fixed answers over TLS on the loopback address, one connection at a time, from its own
 * thread. The constructor makes the certificate, the TLS context and the listening socket, then
 * starts the thread; a failure on the way leaves ok() false and no thread running. A mutex guards
 * the answers and recorded paths, so set() and paths() may be called while it serves. The loop
 * ends on the stop flag, the request limit or the deadline.
 */
#include "https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/process.h"

namespace vellumor::shell::testing {

HttpsServer::HttpsServer(const std::string& certDir, size_t maxRequests, std::chrono::seconds lifetime)
    : cert_(certDir + "/cert.pem"), key_(certDir + "/key.pem"), maxRequests_(maxRequests) {
  deadline_ = std::chrono::steady_clock::now() + lifetime;
  base::ProcessResult made = base::runProcess(
      {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", key_, "-out", cert_, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
       "subjectAltName=IP:127.0.0.1"},
      nullptr, true);
  if (!made.started || made.exitCode != 0) return;

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_file(ctx, cert_.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key_.c_str(), SSL_FILETYPE_PEM) != 1) {
    if (ctx) SSL_CTX_free(ctx);
    return;
  }
  ctx_ = ctx;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads the choice back for port_.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  port_ = ntohs(addr.sin_port);
  ok_ = true;
  // Started last, because serve() uses ctx_ and listenFd_ without a lock.
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  // The join comes before the socket and context are released, as serve() uses both until it
  // returns.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void HttpsServer::set(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::make_shared<const Answer>(std::move(answer));
}

std::vector<std::string> HttpsServer::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

void HttpsServer::serve() {
  // Writing to a connection the client has closed raises SIGPIPE, which by default ends the whole
  // process; with it blocked in this thread the write just fails.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  while (!stop_ && requests_ < maxRequests_ && std::chrono::steady_clock::now() < deadline_) {
    pollfd pfd{listenFd_, POLLIN, 0};
    // Wakes at least every 50 ms while idle, so that stop_ and the deadline are noticed without a
    // client.
    if (poll(&pfd, 1, 50) <= 0) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      std::string path;
      if (request.rfind("GET ", 0) == 0) {
        size_t end = request.find(' ', 4);
        // For "GET /a HTTP/1.1" end is 6, so two characters from index 4 give "/a". Other methods
        // leave the path empty but are still counted and recorded.
        path = request.substr(4, end == std::string::npos ? std::string::npos : end - 4);
      }
      ++requests_;
      static const auto notFound = std::make_shared<const Answer>(Answer{404, ""});
      std::shared_ptr<const Answer> found = notFound;
      {
        // Only the pointer is copied under the lock; a set() during the send replaces the map
        // entry while this answer stays alive.
        std::lock_guard lock(mutex_);
        paths_.push_back(path);
        if (auto it = answers_.find(path); it != answers_.end()) found = it->second;
      }
      const Answer& answer = *found;
      std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                         std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
      // Head and body apart: a large body is never copied.
      for (const std::string* part : std::initializer_list<const std::string*>{&head, &answer.body}) {
        size_t off = 0;
        while (off < part->size() && !stop_) {
          // At most 1 MiB per call keeps the length within int and lets stop_ be checked between
          // pieces.
          int n = SSL_write(ssl, part->data() + off, static_cast<int>(std::min<size_t>(part->size() - off, 1 << 20)));
          if (n <= 0) break;
          off += static_cast<size_t>(n);
        }
      }
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }
}

}  // namespace vellumor::shell::testing
