#pragma once
// A small stand-in for the service, on loopback over HTTP and HTTPS. Tests start it in-process,
// program the answer for each method and path, and read back every request it received exactly
// as it arrived. The demo loads its answers from JSON files.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sampleservice {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Answer {
  int status = 200;
  Headers headers;
  std::string body;

  // A JSON text with "Content-Type: application/json; charset=utf-8".
  static Answer json(std::string text, int status = 200);
};

struct RecordedRequest {
  std::string method;
  std::string scheme;  // "http" or "https"
  std::string path;    // as sent (not decoded)
  std::string query;   // as sent (not decoded), without the '?'
  Headers headers;     // as sent, Cookie included (ordered by name)
  std::string body;    // the bytes as sent: not unzipped, not split into parts

  std::optional<std::string> header(std::string_view name) const;
};

using Handler = std::function<Answer(const RecordedRequest&)>;

struct Options {
  std::string host = "127.0.0.1";
  int httpPort = 0;   // 0: any free port
  int httpsPort = 0;  // 0: any free port
  // Where the HTTPS certificates live (an existing valid set is reused); empty: a fresh temporary
  // folder for this instance, removed with it.
  std::filesystem::path certDir;
  // Answers to load at start (every *.json file); empty: none.
  std::filesystem::path dataDir;
  // How many of the latest requests the log keeps (0: all). Answers that wait for an earlier request
  // remember its arrival on their own, so a short log does not change them.
  size_t keptRequests = 0;
};

class SampleService {
 public:
  explicit SampleService(Options options = {});
  ~SampleService();
  SampleService(const SampleService&) = delete;
  SampleService& operator=(const SampleService&) = delete;

  // Listens on both ports; false (see lastError()) when it cannot.
  bool start();
  // Releases stalled requests and stops listening; returns when every connection is done.
  void stop();
  bool isRunning() const;
  const std::string& lastError() const;

  int httpPort() const;
  int httpsPort() const;
  // "http://127.0.0.1:PORT" and "https://127.0.0.1:PORT" (an IPv6 host in brackets: "http://[::1]:PORT").
  std::string httpBase() const;
  std::string httpsBase() const;
  // The CA certificate that clients must trust for the HTTPS port.
  std::filesystem::path caFile() const;

  // The answer for a method and path (later calls replace earlier ones). HEAD uses GET's.
  void on(std::string method, std::string path, Answer answer);
  void on(std::string method, std::string path, Handler handler);
  // Requests for the method and path are received and recorded, then get nothing until
  // releaseStalled() (they then get their normal answer) or stop(). However many are held, the other
  // requests are served as before.
  void stall(std::string method, std::string path);
  void releaseStalled();
  // How many requests are being held now (a client may have given up on one meanwhile).
  size_t heldRequests() const;
  // Waits (in real time, at most `timeout`) until the service has looked `count` times in all
  // whether the clients of held requests are still there, or holds none any more; whether it looked
  // that often.
  bool waitForClientChecks(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Whether a request for the method and path would be held now.
  bool holds(const std::string& method, const std::string& path) const;

  // Loads every *.json file of `folder`: an answer object or a list of them, each
  // {"method": "GET", "path": "/...", "status": 200, "headers": {"Name": "value" or ["v1", "v2"]},
  //  "body": <JSON value or text>}. Method defaults to GET, status to 200. A JSON body goes out as its
  // text with a JSON content type, a text body as plain text, unless the headers name a type. In place
  // of "body", "file" names a file of the same folder whose bytes are the body. An answer with
  // "query": "text" holds only for requests whose query contains that text, "form": "text" only for
  // those whose body does; the first such answer that matches wins, else the one without either. An
  // answer with "times": N serves only its first N matching requests, so a route can be scripted
  // (say, "still processing" twice, then done). An answer with "after": {"method": "POST",
  // "path": "/...", "body": "text"} holds only once such a request (its body containing the text, if
  // given) has arrived, and only for requests that match its own "query" and "form" texts; of several,
  // the one whose request came last. An answer with "cookie": "text"
  // holds only for requests whose Cookie header contains that text (a sample account's session):
  // where a route has such answers for a request's session, only they are considered for it, and
  // answers without "cookie" serve every other session. Returns the number of answers, or none (see
  // lastError()) when a file cannot be read.
  std::optional<size_t> loadAnswers(const std::filesystem::path& folder);

  // The requests the log keeps (every one, or the latest Options::keptRequests), in arrival order.
  std::vector<RecordedRequest> requests() const;
  // How many requests have arrived since the start or the last clearRequests(), kept or not.
  size_t requestCount() const;
  // Empties the log and forgets every earlier request (answers that wait for one wait again).
  void clearRequests();
  // Waits (in real time, at most `timeout`) until `count` requests have arrived; the count-th one
  // (none when the log no longer keeps it).
  std::optional<RecordedRequest> waitForRequest(
      size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The folder of the packaged sample answers.
std::filesystem::path defaultDataDir();

// gzip-compressed bytes (for answers sent with "Content-Encoding: gzip").
std::string gzip(std::string_view data);

}  // namespace sampleservice
