// A request belongs to the session it was made in: it carries that session's ticket and never a
// later one's, work handed to a worker keeps the session it was handed over in, and an answer of an
// ended session stores nothing, its cookies included.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApiTestSupport.h"
#include "api/AccountRequests.h"
#include "api/ApiHosts.h"
#include "api/KestrovaRequest.h"
#include "api/SessionMark.h"
#include "api/TradingRequests.h"
#include "kit/dispatch/Queue.h"
#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/RunLoop.h"
#include "kit/net/CookieStorage.h"

using apitest::ApiServiceTest;
using apitest::cookieNames;
using apitest::sendOffMain;
using kestrova::KestrovaRequest;
using sampleservice::Answer;

namespace {

// A read of the account's on the API address ("/probe"), or one that serves no account.
class ReadRequest : public KestrovaRequest {
 public:
  explicit ReadRequest(bool servesNoAccount = false) : servesNoAccount_(servesNoAccount) {}
  std::string requestURL() const override { return kestrova::apiAddress() + "/probe"; }
  int requestMethod() const override { return 1; }
  std::optional<kestrova::RequestParams> requestParams() const override { return std::nullopt; }
  bool requestServesNoAccount() const override { return servesNoAccount_; }

 private:
  bool servesNoAccount_;
};

// A payment of the account's: "/_u/" needs a session.
class PayRequest : public KestrovaRequest {
 public:
  std::string requestURL() const override { return kestrova::apiAddress() + "/_u/pay"; }
  int requestMethod() const override { return 0; }
  std::optional<kestrova::RequestParams> requestParams() const override { return kestrova::RequestParams{}; }
};

class SessionRequestTest : public ApiServiceTest {
 protected:
  void SetUp() override {
    ApiServiceTest::SetUp();
    kit::CookieStorage::shared().clear();
  }
  void TearDown() override {
    service.releaseStalled();
    kit::CookieStorage::shared().clear();
    ApiServiceTest::TearDown();
  }
  // Another user logs in, as the session owner records it: a new ticket and a new session.
  void logInAs(const std::string& ticket) {
    kestrova::endSession(false);
    setTicket(ticket);
    kestrova::beginSession();
  }
  std::vector<std::string> storedTickets() const {
    std::vector<std::string> out;
    for (const auto& cookie : kit::CookieStorage::shared().allCookies()) {
      if (cookie.name == kestrova::kSessionCookieName) out.push_back(cookie.value);
    }
    return out;
  }
};

// The first user's read is answered, with a ticket of its own, only after the next user logged in:
// the next user's payment goes out with the next user's ticket alone.
TEST_F(SessionRequestTest, AnAnswerOfAnEndedSessionStoresNoTicketForTheNextUser) {
  Answer late = Answer::json(R"({"ret":"0"})");
  late.headers.emplace_back("Set-Cookie", "VRUSS=FIRST-SET; Path=/; Secure");
  service.stall("GET", "/probe");
  service.on("GET", "/probe", late);
  service.on("POST", "/_u/pay", Answer::json(R"({"ret":"0"})"));
  logInAs("T-FIRST");
  ReadRequest ofTheFirstUser;
  std::thread first([&] { ofTheFirstUser.sendHttpRequest(); });
  ASSERT_TRUE(service.waitForRequest(1));
  logInAs("T-NEXT");
  service.releaseStalled();
  first.join();
  EXPECT_EQ(ofTheFirstUser.resultCode(), kestrova::KTResultCodeSessionEnded);
  EXPECT_TRUE(storedTickets().empty());

  PayRequest ofTheNextUser;
  sendOffMain(ofTheNextUser);
  ASSERT_EQ(ofTheNextUser.resultCode(), 0);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(cookieNames(requests[0]), std::vector<std::string>{"VRUSS=T-FIRST"});
  EXPECT_EQ(cookieNames(requests[1]), std::vector<std::string>{"VRUSS=T-NEXT"});
}

// A ticket the service set in one session is that session's: the next login starts without it, and
// a ticket stored by hand for another user never rides a request of this one.
TEST_F(SessionRequestTest, ATicketStoredInOneSessionGoesWithIt) {
  Answer setting = Answer::json(R"({"ret":"0"})");
  setting.headers.emplace_back("Set-Cookie", "VRUSS=REFRESHED; Path=/; Secure");
  service.on("GET", "/probe", setting);
  logInAs("T-FIRST");
  ReadRequest read;
  sendOffMain(read);
  ASSERT_EQ(storedTickets(), std::vector<std::string>{"REFRESHED"});
  ReadRequest again;
  sendOffMain(again);
  logInAs("T-NEXT");
  EXPECT_TRUE(storedTickets().empty());
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  ReadRequest ofTheNextUser;
  sendOffMain(ofTheNextUser);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(cookieNames(requests[1]), std::vector<std::string>{"VRUSS=REFRESHED"});
  EXPECT_EQ(cookieNames(requests[2]), std::vector<std::string>{"VRUSS=T-NEXT"});
}

// Made in one session and sent in the next: a read of the account's is not sent at all; one that
// serves no account goes without any ticket, neither its own session's nor the new one's.
TEST_F(SessionRequestTest, ARequestMadeBeforeALoginCarriesNoTicketOfIt) {
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  logInAs("T-FIRST");
  ReadRequest ofTheAccount;
  ReadRequest publicRead(true);
  logInAs("T-NEXT");
  sendOffMain(ofTheAccount);
  EXPECT_EQ(ofTheAccount.resultCode(), kestrova::KTResultCodeSessionEnded);
  sendOffMain(publicRead);
  EXPECT_EQ(publicRead.resultCode(), 0);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(cookieNames(requests[0]), std::vector<std::string>{});
}

// An order's state query is no "/_u/" address, but it reads the account's order: made in a session,
// it belongs to it like any read that serves the account.
TEST_F(SessionRequestTest, AnOrderStateQueryOfAnEndedSessionIsNotSent) {
  service.on("GET", "/app/0/query_trans_state/0", Answer::json(R"({"ret":"60035"})"));
  logInAs("T-FIRST");
  kestrova::KestrovaTransactionStateRequest state;
  state.orderID = "O-1";
  state.serviceType = 1;
  kestrova::endSession(false);
  logOut();
  sendOffMain(state);
  EXPECT_EQ(state.resultCode(), kestrova::KTResultCodeSessionEnded);
  EXPECT_TRUE(service.requests().empty());
}

// Work handed to the global queue in one session and run after another login makes its requests
// for the session it was handed over in: nothing goes out with the new user's ticket.
TEST_F(SessionRequestTest, WorkHandedToAWorkerKeepsItsSession) {
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  logInAs("T-FIRST");
  std::promise<void> loggedIn;
  std::shared_future<void> gate = loggedIn.get_future().share();
  std::promise<std::pair<int32_t, int32_t>> codes;
  kit::globalQueue().async([gate, &codes] {
    gate.wait();
    ReadRequest ofTheAccount;
    ofTheAccount.sendHttpRequest();
    ReadRequest publicRead(true);
    publicRead.sendHttpRequest();
    codes.set_value({ofTheAccount.resultCode(), publicRead.resultCode()});
  });
  logInAs("T-NEXT");
  loggedIn.set_value();
  const auto [account, publicCode] = codes.get_future().get();
  EXPECT_EQ(account, kestrova::KTResultCodeSessionEnded);
  EXPECT_EQ(publicCode, 0);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(cookieNames(requests[0]), std::vector<std::string>{});

  // Handed over in the new session, the same work is the new user's.
  std::promise<int32_t> now;
  kit::globalQueue().async([&now] {
    ReadRequest ofTheAccount;
    ofTheAccount.sendHttpRequest();
    now.set_value(ofTheAccount.resultCode());
  });
  EXPECT_EQ(now.get_future().get(), 0);
  ASSERT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(cookieNames(service.requests()[1]), std::vector<std::string>{"VRUSS=T-NEXT"});
}

// A reply taken up on the main thread after the session ended reads nothing of the answer, also
// through the managers' read helper.
TEST_F(SessionRequestTest, AManagersReadOfAnEndedSessionGetsTheSessionResult) {
  testsupport::ManualTime time;
  service.stall("GET", "/probe");
  service.on("GET", "/probe", Answer::json(R"({"ret":"0","name":"x"})"));
  logInAs("T-FIRST");
  std::optional<kit::Error> error;
  bool read = false;
  bool done = false;
  std::function<void(std::optional<kit::Error>, bool)> block = [&](std::optional<kit::Error> e, bool r) {
    error = std::move(e);
    read = r;
    done = true;
  };
  kestrova::sendAndRead(std::make_shared<ReadRequest>(), block, [](ReadRequest&) { return true; });
  ASSERT_TRUE(service.waitForRequest(1));
  // The answer arrives while the session is still on; the session ends before the main thread
  // takes it up.
  service.releaseStalled();
  // Waits, without running the main loop, for the reply to be queued there.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (kit::RunLoop::main().pendingTaskCount() == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::yield();
  ASSERT_GT(kit::RunLoop::main().pendingTaskCount(), 0u);
  logInAs("T-NEXT");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return done; }));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kestrova::KTResultCodeSessionEnded);
  EXPECT_FALSE(read);
}

// An answer of the first user's read is taken up after the session ended and the next user logged
// in. Whatever its handling starts (a request at once, one through the main queue, one after a
// delay, one on a worker) belongs to the first session: the payment is refused and nothing goes out
// with the next user's ticket. The same handling of an answer of the session still on goes out.
TEST_F(SessionRequestTest, WhatAnAnswerStartsBelongsToTheSessionThatAsked) {
  using Report = std::shared_ptr<std::optional<int32_t>>;
  using FollowOn = std::function<void(Report)>;
  // What the replies are owned by, alive throughout.
  const auto owner = std::make_shared<int>();
  // The payment, sent through sendAsync; its result code goes to `report`.
  const auto pay = [owner](Report report) {
    kestrova::sendAsync(std::make_shared<PayRequest>(), owner,
                        [report](int&, PayRequest& sent) { *report = sent.resultCode(); });
  };
  struct Case {
    const char* name;
    FollowOn followOn;
  };
  const Case cases[] = {
      {"at once", pay},
      {"through the main queue", [pay](Report report) { kit::mainQueue().async([pay, report] { pay(report); }); }},
      {"after a delay",
       [pay](Report report) {
         kit::dispatchAfter(std::chrono::seconds(1), kit::mainQueue(), [pay, report] { pay(report); });
       }},
      {"on a worker",
       [](Report report) {
         kit::globalQueue().async([report] {
           PayRequest sent;
           sent.sendHttpRequest();
           kit::mainQueue().async([report, code = sent.resultCode()] { *report = code; });
         });
       }},
  };
  testsupport::ManualTime time;
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  service.on("POST", "/_u/pay", Answer::json(R"({"ret":"0"})"));
  const auto payTickets = [&] {
    std::vector<std::vector<std::string>> tickets;
    for (const auto& r : service.requests())
      if (r.path == "/_u/pay") tickets.push_back(cookieNames(r));
    return tickets;
  };
  // The read's answer, and what its handling starts, until that has reported.
  const auto answerTheRead = [&](const FollowOn& followOn, bool nextUserLogsInMeanwhile) {
    auto report = std::make_shared<std::optional<int32_t>>();
    service.stall("GET", "/probe");
    kestrova::sendAsync(std::make_shared<ReadRequest>(), owner,
                        [followOn, report](int&, ReadRequest&) { followOn(report); });
    EXPECT_TRUE(service.waitForRequest(1));
    if (nextUserLogsInMeanwhile) logInAs("T-NEXT");
    service.releaseStalled();
    for (int step = 0; step < 8 && !*report; ++step) {
      kit::RunLoop::main().runUntil([&] { return report->has_value(); }, std::chrono::seconds(2));
      time.fastForward(0.5);
    }
    return *report;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearRequests();
    logInAs("T-FIRST");
    EXPECT_EQ(answerTheRead(c.followOn, true), std::optional<int32_t>(kestrova::KTResultCodeSessionEnded));
    EXPECT_TRUE(payTickets().empty()) << "nothing paid for the first session";

    service.clearRequests();
    logInAs("T-FIRST");
    EXPECT_EQ(answerTheRead(c.followOn, false), std::optional<int32_t>(0));
    EXPECT_EQ(payTickets(), std::vector<std::vector<std::string>>{{"VRUSS=T-FIRST"}});
  }
}

// A login that an answer reports begins the session the rest of that answer's handling belongs to:
// it is not put back into the session from before it.
TEST_F(SessionRequestTest, ALoginAnAnswerReportsIsTheSessionOfWhatFollowsIt) {
  testsupport::ManualTime time;
  service.on("GET", "/probe", Answer::json(R"({"ret":"0"})"));
  service.on("POST", "/_u/pay", Answer::json(R"({"ret":"0"})"));
  logInAs("T-FIRST");
  std::optional<int32_t> paid;
  const auto owner = std::make_shared<int>();
  kestrova::sendAsync(std::make_shared<ReadRequest>(), owner, [&](int&, ReadRequest&) {
    logInAs("T-NEXT");
    kestrova::sendAsync(std::make_shared<PayRequest>(), owner,
                        [&](int&, PayRequest& sent) { paid = sent.resultCode(); });
  });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return paid.has_value(); }));
  EXPECT_EQ(paid, std::optional<int32_t>(0));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(cookieNames(requests[1]), std::vector<std::string>{"VRUSS=T-NEXT"});
}

// What an ID-card upload reports to its screen.
struct UploadScreen : kestrova::KestrovaUploadRequestDelegate {
  void returnByKestrovaUploadRequest(kestrova::KestrovaUploadRequest& request) override {
    ++calls;
    code = request.resultCode();
    success = request.successUpload();
    imageId = request.imageId();
  }
  int calls = 0;
  int32_t code = -1;
  bool success = false;
  std::optional<std::string> imageId;
};

// An ID-card photo made in one session, with the next login before its answer: sent before that
// login, the service's answer (an accepted photo, a ticket of its own) is dropped; sent after it, the
// photo is refused and goes nowhere, and its screen hears so a turn of the main loop later. Either
// way the screen hears the session result once.
TEST_F(SessionRequestTest, AnIdCardUploadOfAnEndedSessionIsDroppedOrRefused) {
  testsupport::ManualTime time;
  const std::string path = "/_u/app/auth/id_img_upload";
  Answer accepted = Answer::json(R"({"ret":"0","is_upload_success":"1","img_id":"IMG-1"})");
  accepted.headers.emplace_back("Set-Cookie", "VRUSS=FIRST-SET; Path=/; Secure");
  service.on("POST", path, accepted);
  for (const bool sentBeforeTheLogin : {true, false}) {
    SCOPED_TRACE(sentBeforeTheLogin ? "answered after the next login" : "sent after the next login");
    service.clearRequests();
    logInAs("T-FIRST");
    auto screen = std::make_shared<UploadScreen>();
    auto upload = std::make_shared<kestrova::KestrovaUploadRequest>();
    upload->imageData = kit::Bytes(64 * 1024, 0xd8);
    upload->cardFace = "1";
    upload->delegate = screen;
    if (sentBeforeTheLogin) {
      service.stall("POST", path);
      upload->sendHttpRequest();
      ASSERT_TRUE(service.waitForRequest(1));
      logInAs("T-NEXT");
      service.releaseStalled();
    } else {
      logInAs("T-NEXT");
      upload->sendHttpRequest();
      EXPECT_EQ(screen->calls, 0);
    }
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return screen->calls > 0; }));
    kit::RunLoop::main().fastForward();
    EXPECT_EQ(screen->calls, 1);
    EXPECT_EQ(screen->code, kestrova::KTResultCodeSessionEnded);
    EXPECT_FALSE(screen->success);
    EXPECT_EQ(screen->imageId, std::nullopt);
    EXPECT_TRUE(storedTickets().empty());
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), sentBeforeTheLogin ? 1u : 0u);
    if (sentBeforeTheLogin) {
      EXPECT_EQ(cookieNames(sent[0]), std::vector<std::string>{"VRUSS=T-FIRST"});
    }
  }
}

}  // namespace
