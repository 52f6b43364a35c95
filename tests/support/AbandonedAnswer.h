#pragma once
// A client that gives up on an answer while the service is still writing it: it asks over TLS, reads
// the first bytes, then drops the connection with a reset. The service's next writes go to a closed
// connection, as when the app gives up on an answer that was held back.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// True when the answer had started to arrive before the connection was dropped.
inline bool abandonTlsAnswer(int port, const std::string& path) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool started = false;
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
      const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
      char buffer[4096];
      started = SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0 &&
                SSL_read(ssl, buffer, sizeof buffer) > 0;
    }
    // No close_notify: the connection is dropped, unread answer bytes and all.
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
    SSL_free(ssl);
  } else if (fd >= 0) {
    ::close(fd);
  }
  SSL_CTX_free(context);
  return started;
}

}  // namespace testsupport
