#include "sample-service/SampleService.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "sample-service/Certificates.h"

namespace sampleservice {

namespace {

using Key = std::pair<std::string, std::string>;

long portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// Where the client of a connection this service is serving stands. Gone, whatever way it went: the
// connection is in none of the kernel's tables any more (reset, or gone with its process), or the
// client closed its socket (this side then waits in CLOSE_WAIT) and that socket, on this machine, is
// no process's any more (a closed socket stays in the tables a while, its inode 0) or has left the
// tables. Half-closed: it only shut its sending side, and still reads. Read from the kernel's tables
// of connections, IPv4 and IPv6, as the server library does not hand a handler its socket. While
// neither table can be read, nothing is known and the client counts as there.
enum class Client { there, halfClosed, gone };

Client clientState(int localPort, int remotePort) {
  const auto portIn = [](const std::string& address) {
    const auto colon = address.rfind(':');
    return colon == std::string::npos ? -1L : std::strtol(address.c_str() + colon + 1, nullptr, 16);
  };
  std::optional<std::string> ourState, theirInode;
  bool readable = false;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream table(path);
    if (!table) continue;
    readable = true;
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const long from = portIn(local), to = portIn(remote);
      if (from == localPort && to == remotePort) ourState = state;
      if (from == remotePort && to == localPort) theirInode = inode;
    }
  }
  if (!readable) return Client::there;
  if (!ourState) return Client::gone;
  constexpr const char* kCloseWait = "08";
  if (*ourState != kCloseWait) return Client::there;
  return theirInode && *theirInode != "0" ? Client::halfClosed : Client::gone;
}

// This process's socket of the connection between these ports, on the side whose own port is
// `localPort`; -1 when there is none.
int socketOf(int localPort, int remotePort) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage local{}, remote{};
    socklen_t localSize = sizeof local, remoteSize = sizeof remote;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) == 0 &&
        portOf(local) == localPort && portOf(remote) == remotePort) {
      return fd;
    }
  }
  return -1;
}

// Writes an answer to a half-closed client, which the server library takes for gone and writes
// nothing to, then ends the connection's sending side so that nothing else follows it.
void answerHalfClosed(const httplib::Request& request, const Answer& answer) {
  std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " \r\n";
  for (const auto& [name, value] : answer.headers) bytes += name + ": " + value + "\r\n";
  bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
  if (request.method != "HEAD") bytes += answer.body;
  if (auto* ssl = const_cast<SSL*>(request.ssl)) {
    SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
    SSL_shutdown(ssl);
    ::shutdown(SSL_get_fd(ssl), SHUT_WR);
    return;
  }
  const int fd = socketOf(request.local_port, request.remote_port);
  if (fd < 0) return;
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) break;
    sent += static_cast<size_t>(wrote);
  }
  ::shutdown(fd, SHUT_WR);
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The request headers as they arrived. The library reads bodies itself (unzipping them, splitting
// multipart forms); hiding the headers that trigger that lets the record keep the bytes as sent.
// Routing and the handler run on the same worker thread, one request after the other.
thread_local httplib::Headers arrivedHeaders;

httplib::Server::HandlerResponse hideBodyHeaders(const httplib::Request& request, httplib::Response&) {
  // The request object belongs to the server's worker and is not const there.
  auto& mutableRequest = const_cast<httplib::Request&>(request);
  arrivedHeaders = mutableRequest.headers;
  mutableRequest.headers.erase("Content-Type");
  mutableRequest.headers.erase("Content-Encoding");
  // Answers are sent exactly as programmed, never compressed by the library.
  mutableRequest.headers.erase("Accept-Encoding");
  return httplib::Server::HandlerResponse::Unhandled;
}

// The serving threads of one listener: kServingThreads of them for the answers, and one more for each
// answer held meanwhile. A held answer keeps its thread until it is released (or its client goes),
// so however many are held, the other requests find as many threads as ever.
class ServingThreads final : public httplib::TaskQueue {
 public:
  static constexpr size_t kServingThreads = 8;

  ServingThreads() {
    std::lock_guard<std::mutex> guard(mutex_);
    while (live_ < wanted_) startLocked();
  }
  ~ServingThreads() override { shutdown(); }
  ServingThreads(const ServingThreads&) = delete;
  ServingThreads& operator=(const ServingThreads&) = delete;

  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      jobs_.push_back(std::move(job));
    }
    changed_.notify_one();
  }

  // Runs the jobs already queued, then ends every thread.
  void shutdown() override {
    std::map<std::thread::id, std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      stopping_ = true;
      threads = std::move(threads_);
      threads_.clear();
    }
    changed_.notify_all();
    for (auto& [id, thread] : threads) thread.join();
  }

  // While one lives on a serving thread, that thread holds an answer and another serves in its place.
  class Holding {
   public:
    Holding() : threads_(current) {
      if (threads_) threads_->changeWanted(true);
    }
    ~Holding() {
      if (threads_) threads_->changeWanted(false);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

   private:
    ServingThreads* threads_;
  };

 private:
  void changeWanted(bool more) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (more) {
        ++wanted_;
        while (live_ < wanted_ && !stopping_) startLocked();
        return;
      }
      --wanted_;
    }
    // One thread too many now: the first to be idle ends.
    changed_.notify_all();
  }

  // Under the mutex. Threads that ended are joined first, so that none is left unjoined for long.
  void startLocked() {
    for (const auto& id : ended_) {
      auto found = threads_.find(id);
      if (found == threads_.end()) continue;
      found->second.join();
      threads_.erase(found);
    }
    ended_.clear();
    ++live_;
    std::thread thread([this] { work(); });
    const auto id = thread.get_id();
    threads_.emplace(id, std::move(thread));
  }

  void work() {
    current = this;
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !jobs_.empty() || stopping_ || live_ > wanted_; });
        if (jobs_.empty()) {
          --live_;
          if (!stopping_) ended_.push_back(std::this_thread::get_id());
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  // The listener whose thread this is, on its serving threads.
  static thread_local ServingThreads* current;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread::id> ended_;  // threads that ended, not joined yet
  size_t live_ = 0;
  size_t wanted_ = kServingThreads;
  bool stopping_ = false;
};

thread_local ServingThreads* ServingThreads::current = nullptr;

std::filesystem::path freshTempFolder() {
  std::random_device random;
  auto folder = std::filesystem::temp_directory_path() /
                ("kestrova-sample-service-" + std::to_string(random()) + std::to_string(random()));
  return folder;
}

}  // namespace

Answer Answer::json(std::string text, int status) {
  return Answer{status, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(text)};
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

// A request that answers wait for ("after"): when one like it last arrived (0: not since the start or
// the last clear). Arrivals are numbered from 1.
struct Trigger {
  std::string method;
  std::string path;
  std::string bodyContains;
  uint64_t lastArrival = 0;
  bool matches(const RecordedRequest& request) const {
    return request.method == method && request.path == path &&
           request.body.find(bodyContains) != std::string::npos;
  }
};

struct SampleService::Impl {
  Options options;
  std::filesystem::path certDir;
  bool ownsCertDir = false;
  CertificateFiles certificates;

  std::unique_ptr<httplib::Server> http;
  std::unique_ptr<httplib::SSLServer> https;
  std::thread httpThread;
  std::thread httpsThread;
  int httpPort = 0;
  int httpsPort = 0;
  bool running = false;
  std::string lastError;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<Key, std::shared_ptr<Handler>> routes;
  std::set<Key> stalls;
  uint64_t releases = 0;
  size_t holding = 0;  // requests waiting for releaseStalled()
  uint64_t clientChecks = 0;  // looks at whether held requests' clients are there
  bool stopping = false;
  // The latest requests (Options::keptRequests of them, or all), and how many arrived in all.
  std::deque<RecordedRequest> requests;
  uint64_t arrivals = 0;
  std::vector<std::shared_ptr<Trigger>> triggers;

  // Under the mutex: logs one arrival and notes it for the answers waiting for one like it.
  void record(const RecordedRequest& request) {
    ++arrivals;
    for (const auto& trigger : triggers) {
      if (trigger->matches(request)) trigger->lastArrival = arrivals;
    }
    requests.push_back(request);
    if (options.keptRequests > 0) {
      while (requests.size() > options.keptRequests) requests.pop_front();
    }
  }

  // Under the mutex: a trigger for `after`, shared by every answer that waits for the same request;
  // the log kept so far counts.
  std::shared_ptr<Trigger> trigger(const std::string& method, const std::string& path, const std::string& body) {
    for (const auto& known : triggers) {
      if (known->method == method && known->path == path && known->bodyContains == body) return known;
    }
    auto made = std::make_shared<Trigger>(Trigger{method, path, body, 0});
    const uint64_t first = arrivals - requests.size() + 1;
    for (size_t i = 0; i < requests.size(); ++i) {
      if (made->matches(requests[i])) made->lastArrival = first + i;
    }
    triggers.push_back(made);
    return made;
  }

  void install(httplib::Server& server, const std::string& scheme) {
    // One request per connection: an idle kept connection would hold stop() up for seconds.
    server.set_keep_alive_max_count(1);
    server.new_task_queue = [] { return new ServingThreads(); };
    server.set_pre_routing_handler(hideBodyHeaders);
    auto handler = [this, scheme](const httplib::Request& request, httplib::Response& response) {
      serve(request, response, scheme);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
  }

  // Under the mutex.
  bool isStalled(const std::string& method, const std::string& path) const {
    return stalls.count(Key{method, path}) || (method == "HEAD" && stalls.count(Key{"GET", path}));
  }

  void serve(const httplib::Request& request, httplib::Response& response, const std::string& scheme) {
    RecordedRequest record;
    record.method = request.method;
    record.scheme = scheme;
    const size_t question = request.target.find('?');
    record.path = request.target.substr(0, question);
    record.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    for (const auto& [name, value] : arrivedHeaders) record.headers.emplace_back(name, value);
    record.body = request.body;

    std::shared_ptr<Handler> handler;
    bool held = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      this->record(record);
      changed.notify_all();
      if (isStalled(record.method, record.path)) {
        const uint64_t seen = releases;
        ++holding;
        // A held answer keeps its serving thread, and another thread serves meanwhile. Once its
        // client has gone (given up, timed out) it is not held any longer, so answers held for
        // clients that keep asking do not pile up threads.
        const ServingThreads::Holding holdingThread;
        Client client = Client::there;
        while (!changed.wait_for(lock, std::chrono::milliseconds(100),
                                 [&] { return stopping || releases != seen; })) {
          lock.unlock();
          client = clientState(request.local_port, request.remote_port);
          lock.lock();
          ++clientChecks;
          changed.notify_all();
          if (client == Client::gone) break;
        }
        --holding;
        changed.notify_all();
        if (stopping || client == Client::gone) {
          response.status = 503;
          return;
        }
        held = true;
      }
      auto found = routes.find(Key{record.method, record.path});
      if (found == routes.end() && record.method == "HEAD") found = routes.find(Key{"GET", record.path});
      if (found != routes.end()) handler = found->second;
    }
    Answer answer = handler ? (*handler)(record)
                            : Answer{404,
                                     {{"Content-Type", "text/plain; charset=utf-8"}},
                                     "no answer for " + record.method + " " + record.path + "\n"};
    // A client held long enough may have shut its sending side meanwhile, and still read.
    if (held && clientState(request.local_port, request.remote_port) == Client::halfClosed)
      answerHalfClosed(request, answer);
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    response.body = std::move(answer.body);
  }
};

SampleService::SampleService(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.certDir.empty()) {
    impl_->certDir = freshTempFolder();
    impl_->ownsCertDir = true;
  } else {
    impl_->certDir = impl_->options.certDir;
  }
}

SampleService::~SampleService() {
  stop();
  if (impl_->ownsCertDir) {
    std::error_code ec;
    std::filesystem::remove_all(impl_->certDir, ec);
  }
}

bool SampleService::start() {
  Impl& d = *impl_;
  if (d.running) return true;
  // A held answer released after its client gave up goes to a closed socket: the write fails, the
  // process (a test program, the simulator) lives on.
  ::signal(SIGPIPE, SIG_IGN);
  auto certificates = prepareCertificates(d.certDir, d.lastError);
  if (!certificates) return false;
  d.certificates = *certificates;
  if (!d.options.dataDir.empty() && !loadAnswers(d.options.dataDir)) return false;

  d.http = std::make_unique<httplib::Server>();
  d.https =
      std::make_unique<httplib::SSLServer>(d.certificates.certFile.c_str(), d.certificates.keyFile.c_str());
  if (!d.https->is_valid()) {
    d.lastError = "cannot load the HTTPS certificate";
    d.http.reset();
    d.https.reset();
    return false;
  }
  d.install(*d.http, "http");
  d.install(*d.https, "https");

  auto bind = [&](httplib::Server& server, int wanted) {
    if (wanted != 0) return server.bind_to_port(d.options.host, wanted) ? wanted : -1;
    return server.bind_to_any_port(d.options.host);
  };
  d.httpPort = bind(*d.http, d.options.httpPort);
  d.httpsPort = d.httpPort > 0 ? bind(*d.https, d.options.httpsPort) : -1;
  if (d.httpPort <= 0 || d.httpsPort <= 0) {
    d.lastError = "cannot listen on " + d.options.host;
    d.http.reset();
    d.https.reset();
    d.httpPort = d.httpsPort = 0;
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(d.mutex);
    d.stopping = false;
  }
  d.httpThread = std::thread([server = d.http.get()] { server->listen_after_bind(); });
  d.httpsThread = std::thread([server = d.https.get()] { server->listen_after_bind(); });
  d.running = true;
  // stop() only reaches a server whose loop has begun (the port already queues connections).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!d.http->is_running() || !d.https->is_running()) {
    if (std::chrono::steady_clock::now() > giveUp) {
      d.lastError = "the listeners did not start";
      stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void SampleService::stop() {
  Impl& d = *impl_;
  if (!d.running) return;
  {
    std::lock_guard<std::mutex> guard(d.mutex);
    d.stopping = true;
  }
  d.changed.notify_all();
  d.http->stop();
  d.https->stop();
  d.httpThread.join();
  d.httpsThread.join();
  d.http.reset();
  d.https.reset();
  d.running = false;
}

bool SampleService::isRunning() const { return impl_->running; }
const std::string& SampleService::lastError() const { return impl_->lastError; }
int SampleService::httpPort() const { return impl_->httpPort; }
int SampleService::httpsPort() const { return impl_->httpsPort; }

namespace {

// A host as it stands in a URL: an IPv6 address in brackets.
std::string urlHost(const std::string& host) {
  return host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
}

}  // namespace

std::string SampleService::httpBase() const {
  return "http://" + urlHost(impl_->options.host) + ":" + std::to_string(impl_->httpPort);
}

std::string SampleService::httpsBase() const {
  return "https://" + urlHost(impl_->options.host) + ":" + std::to_string(impl_->httpsPort);
}

std::filesystem::path SampleService::caFile() const { return impl_->certificates.caFile; }

void SampleService::on(std::string method, std::string path, Answer answer) {
  on(std::move(method), std::move(path),
     [answer = std::move(answer)](const RecordedRequest&) { return answer; });
}

void SampleService::on(std::string method, std::string path, Handler handler) {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->routes[{upper(std::move(method)), std::move(path)}] = std::make_shared<Handler>(std::move(handler));
}

void SampleService::stall(std::string method, std::string path) {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->stalls.insert({upper(std::move(method)), std::move(path)});
}

size_t SampleService::heldRequests() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->holding;
}

bool SampleService::holds(const std::string& method, const std::string& path) const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->isStalled(upper(method), path);
}

void SampleService::releaseStalled() {
  {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    impl_->stalls.clear();
    ++impl_->releases;
  }
  impl_->changed.notify_all();
}

std::optional<size_t> SampleService::loadAnswers(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  if (ec) {
    impl_->lastError = "cannot read " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  std::sort(files.begin(), files.end());
  // Answers by method and path, in file order; an answer may hold only for queries containing a text,
  // or only once an earlier request has arrived (the service's state after it).
  struct Choice {
    std::optional<std::string> queryContains;
    std::optional<std::string> formContains;  // the same for the request body (a posted form)
    std::optional<std::string> cookieContains;  // the same for the Cookie header (a sample account)
    std::shared_ptr<Trigger> after;
    Answer answer;
    int times = 0;  // > 0: holds for that many matching requests only
    bool forAccountOf(const RecordedRequest& request) const {
      if (!cookieContains) return false;
      const auto cookie = request.header("Cookie");
      return cookie && cookie->find(*cookieContains) != std::string::npos;
    }
    bool matches(const RecordedRequest& request) const {
      return (!queryContains || request.query.find(*queryContains) != std::string::npos) &&
             (!formContains || request.body.find(*formContains) != std::string::npos);
    }
  };
  std::map<std::pair<std::string, std::string>, std::vector<Choice>> routes;
  size_t count = 0;
  for (const auto& file : files) {
    std::ifstream in(file);
    nlohmann::json document = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !(document.is_object() || document.is_array())) {
      impl_->lastError = file.string() + " is not a JSON object or list";
      return std::nullopt;
    }
    const nlohmann::json entries = document.is_array() ? document : nlohmann::json::array({document});
    for (const auto& entry : entries) {
      if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) {
        impl_->lastError = file.string() + ": every answer needs a \"path\"";
        return std::nullopt;
      }
      Answer answer;
      const std::string method = entry.value("method", std::string("GET"));
      answer.status = entry.value("status", 200);
      bool hasContentType = false;
      if (auto headers = entry.find("headers"); headers != entry.end() && headers->is_object()) {
        for (const auto& [name, value] : headers->items()) {
          // A list sends one header line per element (several Set-Cookie, say).
          const nlohmann::json values = value.is_array() ? value : nlohmann::json::array({value});
          for (const auto& one : values) {
            answer.headers.emplace_back(name, one.is_string() ? one.get<std::string>() : one.dump());
          }
          hasContentType = hasContentType || strcasecmp(name.c_str(), "Content-Type") == 0;
        }
      }
      if (auto body = entry.find("body"); body != entry.end()) {
        const bool text = body->is_string();
        answer.body = text ? body->get<std::string>() : body->dump();
        if (!hasContentType) {
          answer.headers.emplace_back("Content-Type",
                                      text ? "text/plain; charset=utf-8" : "application/json; charset=utf-8");
        }
      } else if (auto name = entry.find("file"); name != entry.end()) {
        // The bytes of a file beside the answers (pictures); a plain file name only.
        const std::string fileName = name->is_string() ? name->get<std::string>() : std::string();
        std::ifstream data(folder / fileName, std::ios::binary);
        if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find("..") != std::string::npos ||
            !data) {
          impl_->lastError = file.string() + ": cannot read the answer file \"" + fileName + "\"";
          return std::nullopt;
        }
        answer.body.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
      }
      std::optional<std::string> condition;
      if (auto query = entry.find("query"); query != entry.end() && query->is_string()) condition = query->get<std::string>();
      std::optional<std::string> formCondition;
      if (auto form = entry.find("form"); form != entry.end() && form->is_string()) formCondition = form->get<std::string>();
      std::optional<std::string> cookieCondition;
      if (auto cookie = entry.find("cookie"); cookie != entry.end()) {
        if (!cookie->is_string() || cookie->get<std::string>().empty()) {
          impl_->lastError = file.string() + ": \"cookie\" needs a text";
          return std::nullopt;
        }
        cookieCondition = cookie->get<std::string>();
      }
      std::shared_ptr<Trigger> after;
      if (auto earlier = entry.find("after"); earlier != entry.end()) {
        if (!earlier->is_object() || !earlier->contains("path") || !(*earlier)["path"].is_string()) {
          impl_->lastError = file.string() + ": \"after\" needs a \"path\"";
          return std::nullopt;
        }
        std::lock_guard<std::mutex> guard(impl_->mutex);
        after = impl_->trigger(upper(earlier->value("method", std::string("GET"))),
                               (*earlier)["path"].get<std::string>(), earlier->value("body", std::string()));
      }
      routes[{upper(method), entry["path"].get<std::string>()}].push_back(
          {condition, formCondition, cookieCondition, after, std::move(answer), entry.value("times", 0)});
      ++count;
    }
  }
  for (auto& entry : routes) {
    // Plain names, not a structured binding: the lambda below captures them by copy.
    const auto& route = entry.first;
    const auto& choices = entry.second;
    const bool conditional = std::any_of(choices.begin(), choices.end(), [](const Choice& c) {
      return c.queryContains || c.formContains || c.cookieContains || c.after || c.times > 0;
    });
    if (!conditional) {
      on(route.first, route.second, choices.back().answer);  // a later answer replaces an earlier one
      continue;
    }
    // How many requests each counted answer has served.
    struct Used {
      std::mutex mutex;
      std::vector<int> counts;
    };
    auto used = std::make_shared<Used>();
    used->counts.assign(choices.size(), 0);
    on(route.first, route.second, [this, choices, used](const RecordedRequest& request) {
      // A sample account's own answers for the route, when it has any, stand in for all the
      // others; the rest serve every other session.
      const bool ownAnswers = std::any_of(choices.begin(), choices.end(),
                                          [&](const Choice& c) { return c.forAccountOf(request); });
      auto considered = [&](const Choice& c) {
        return ownAnswers ? c.forAccountOf(request) : !c.cookieContains;
      };
      // Of the answers that wait for an earlier request, the one whose request came last holds.
      std::lock_guard<std::mutex> guard(used->mutex);
      const Choice* latest = nullptr;
      uint64_t latestAt = 0;
      {
        std::lock_guard<std::mutex> log(impl_->mutex);
        for (const auto& choice : choices) {
          // Its own query and form texts still have to match: the state after a request may
          // hold for one project only.
          if (!choice.after || !considered(choice) || !choice.matches(request)) continue;
          if (choice.after->lastArrival > latestAt) {
            latest = &choice;
            latestAt = choice.after->lastArrival;
          }
        }
      }
      if (latest) return latest->answer;
      // Else, in file order, the first answer whose texts are in the query and body and, when
      // counted, has requests left; else the last plain answer.
      const Choice* fallback = nullptr;
      for (size_t i = 0; i < choices.size(); ++i) {
        const auto& choice = choices[i];
        if (choice.after || !considered(choice)) continue;
        if (!choice.queryContains && !choice.formContains && choice.times <= 0) {
          fallback = &choice;
          continue;
        }
        if (!choice.matches(request)) continue;
        if (choice.times > 0) {
          if (used->counts[i] >= choice.times) continue;
          ++used->counts[i];
        }
        return choice.answer;
      }
      return fallback ? fallback->answer : Answer{404, {}, ""};
    });
  }
  return count;
}

std::vector<RecordedRequest> SampleService::requests() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return {impl_->requests.begin(), impl_->requests.end()};
}

size_t SampleService::requestCount() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->arrivals;
}

void SampleService::clearRequests() {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->requests.clear();
  impl_->arrivals = 0;
  for (const auto& trigger : impl_->triggers) trigger->lastArrival = 0;
}

bool SampleService::waitForClientChecks(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  impl_->changed.wait_for(lock, timeout,
                          [&] { return impl_->clientChecks >= count || impl_->holding == 0; });
  return impl_->clientChecks >= count;
}

std::optional<RecordedRequest> SampleService::waitForRequest(size_t count,
                                                             std::chrono::milliseconds timeout) const {
  if (count == 0) return std::nullopt;
  std::unique_lock<std::mutex> lock(impl_->mutex);
  if (!impl_->changed.wait_for(lock, timeout, [&] { return impl_->arrivals >= count; })) return std::nullopt;
  const uint64_t first = impl_->arrivals - impl_->requests.size() + 1;
  if (count < first) return std::nullopt;
  return impl_->requests[count - first];
}

std::filesystem::path defaultDataDir() { return KESTROVA_SAMPLE_SERVICE_DATA_DIR; }

std::string gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace sampleservice
