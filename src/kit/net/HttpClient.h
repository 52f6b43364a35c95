#pragma once
// The engine behind HttpRequest: runs exchanges over libcurl on the calling thread, keeping a few
// idle transfer handles (and their open connections) for the next exchange.

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

class HttpRequest;

class HttpClient {
 public:
  static HttpClient& shared();

  // Closes the connections kept open for reuse.
  void closeIdleConnections();

  // With no network (the simulator's switch), every exchange fails at once with a connection error
  // and nothing is sent, as on a phone without a route out.
  void setOffline(bool offline);
  bool isOffline() const { return offline_; }
  // The exchanges under way now, each as the method and address it was last sent to (a tool that
  // holds answers back tells from them which work waits only for an answer it holds).
  struct Exchange {
    std::string method;
    std::string url;
    bool overdue = false;  // its time-out has passed: it is about to end
  };
  std::vector<Exchange> exchangesInFlight() const;

  ~HttpClient();

 private:
  friend class HttpRequest;

  HttpClient();
  // Runs one whole exchange of `request` (redirects included) on the calling thread and fills its
  // outputs. With `reportProgress`, upload progress goes to the request's callback on the main queue.
  void perform(HttpRequest& request, bool reportProgress);

  struct Session;
  Session* borrow();
  void giveBack(Session* session);

  mutable std::mutex mutex_;
  std::vector<Session*> idle_;
  struct Listed {
    Exchange exchange;
    std::function<bool()> overdue;
  };
  std::list<Listed> inFlight_;
  std::atomic<bool> offline_{false};
};

}  // namespace kit
