/*
 * Tests the platform role and user modules against the sample service that PushWorld sets up. It
 * covers request bodies built by OrbitraRole, condition objects built by OrbitraQuery and
 * OrbitraUserQuery, and how PlatformRestCall::readReply classifies replies. It also runs full
 * create, remove, update, describe and user-list exchanges. Each exchange test starts a PushWorld,
 * sets an API key, scripts an answer for the role or user path, runs the call and spins the main
 * run loop until a Reported holds a result or failure. The checks cover the thread listeners run
 * on, cancelled handles and what debug output may print.
 */
#include <gtest/gtest.h>

#include <thread>

#include "PushTestSupport.h"
#include "kit/net/Reachability.h"
#include "platform/modules/roles/OrbitraRole.h"
#include "platform/modules/users/OrbitraUser.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/OrbitraImpl.h"

using orbitra::OrbitraACL;
using orbitra::OrbitraFetchRoleResponse;
using orbitra::OrbitraQuery;
using orbitra::OrbitraRole;
using orbitra::OrbitraUser;
using orbitra::OrbitraUserDetail;
using orbitra::OrbitraUserQuery;
using orbitra::PlatformRestCall;
using platformtest::PushWorld;
using sampleservice::Answer;

namespace {

constexpr const char* kRolePath = "/rest/2.0/platform/role";
constexpr const char* kUserPath = "/rest/2.0/platform/user";
// Expected message whenever a failure has no usable message: with code -1, or when error_msg is
// empty, as in the 31002 case.
constexpr const char* kGeneral = "General error, such as parameter invalid, unexpected exception and so on";

// What one operation reported, and on which thread.
struct Reported {
  // Set by a result listener; failure is set by a failure listener. done() becomes true once
  // either is set.
  std::optional<std::string> result;
  std::optional<std::pair<int, std::string>> failure;
  bool onMain = false;
  bool done() const { return result || failure; }
};

// Captures reported by reference, so every test keeps it alive until the run loop shows done() or
// the call has been cancelled.
orbitra::OrbitraFailureListener failureInto(Reported& reported) {
  return [&reported](int code, const std::string& message) {
    reported.onMain = kit::isMainThread();
    reported.failure = std::make_pair(code, message);
  };
}

orbitra::OrbitraRoleResultListener resultInto(Reported& reported) {
  return [&reported](const std::string& id) {
    reported.onMain = kit::isMainThread();
    reported.result = id;
  };
}

// Exchange tests need this key; the create test checks that it comes back in the ak header.
void initPlatform() { orbitra::Orbitra::initWithApiKey("platform-key-000000000001"); }

class DebugModeReset {
 public:
  // Restores the debug setting when the test's scope ends, even after an assertion returns early.
  ~DebugModeReset() { orbitra::CommonUtilitits::setDebugMode(std::nullopt); }
};

}  // namespace

TEST(Roles, RequestBodies) {
  OrbitraRole empty;
  EXPECT_EQ(empty.accounType(), orbitra::OrbitraAccount::kRole);
  OrbitraRole role("editors");
  EXPECT_EQ(role.accountName(), "editors");
  // getAccountId prefixes the account name with "role:".
  EXPECT_EQ(OrbitraACL::getAccountId(role), "role:editors");
  role.setAccountName("writers");
  EXPECT_EQ(role.accountId(), "writers");
  role.addUserId("12");
  role.addUserId("");
  role.addRole("admin");
  role.addRole("");
  role.addUserId("12");
  // Empty user ids and role names are skipped; duplicates are kept in insertion order.
  EXPECT_EQ(role.getMembers(), (std::vector<std::string>{"user:12", "role:admin", "user:12"}));
  OrbitraRole withAcl("readers");
  withAcl.acl().setPublicReadable(true);

  // Create bodies list members under "child" and update bodies under "set_child". _acl appears
  // only when the access list was changed, and public read shows as "role:*": 2. A role with no
  // name describes without role_id.
  const std::vector<std::pair<kit::Value, kit::Value>> cases = {
      {role.buildCreateBody(),
       {{"method", "create"}, {"role_id", "writers"}, {"child", {"user:12", "role:admin", "user:12"}}}},
      {OrbitraRole("solo").buildCreateBody(),
       {{"method", "create"}, {"role_id", "solo"}, {"child", kit::Value::array()}}},
      {withAcl.buildCreateBody(),
       {{"method", "create"},
        {"role_id", "readers"},
        {"child", kit::Value::array()},
        {"_acl", {{"role:*", 2}}}}},
      {withAcl.buildUpdateBody(),
       {{"method", "modify"},
        {"role_id", "readers"},
        {"set_child", kit::Value::array()},
        {"_acl", {{"role:*", 2}}}}},
      {role.buildDeleteBody(), {{"method", "remove"}, {"role_id", "writers"}}},
      {role.buildDescribeBody(), {{"method", "describe"}, {"role_id", "writers"}}},
      {empty.buildDescribeBody(), {{"method", "describe"}}},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(body, expected);
}

TEST(Queries, ConditionObjects) {
  OrbitraQuery other;
  other.equals("city", "sh");
  // On the same field a later operator replaces an earlier one, so greaterThan then lessThan
  // leaves only $lt. size 0, in with a non-array, an empty key and a null value are all dropped.
  const std::vector<std::pair<kit::Value, kit::Value>> cases = {
      {OrbitraQuery().getQuery(), kit::Value::object()},
      {OrbitraQuery().greaterThan("age", 3).lessThan("age", 9).getQuery(), {{"age", {{"$lt", 9}}}}},
      {OrbitraQuery().startsWith("name", "a.b").getQuery(), {{"name", {{"$regex", "^a.b"}}}}},
      {OrbitraQuery().endsWith("name", "z").getQuery(), {{"name", {{"$regex", "z$"}}}}},
      {OrbitraQuery().size("tags", 0).getQuery(), kit::Value::object()},
      {OrbitraQuery().size("tags", 3).getQuery(), {{"tags", {{"$size", 3}}}}},
      {OrbitraQuery().in("k", {1, 2}).notIn("j", {3}).in("bad", 4).getQuery(),
       {{"k", {{"$in", {1, 2}}}}, {"j", {{"$nin", {3}}}}}},
      {OrbitraQuery().notEqual("a", 1).greaterThanEqualTo("b", 2).lessThanEqualTo("c", 3).getQuery(),
       {{"a", {{"$ne", 1}}}, {"b", {{"$gte", 2}}}, {"c", {{"$lte", 3}}}}},
      {OrbitraQuery().equals("", 1).equals("x", nullptr).regExp("r", "^x+$").getQuery(),
       {{"r", {{"$regex", "^x+$"}}}}},
      {OrbitraQuery().equals("a", 1).andQueryWithSubqueries(OrbitraQuery()).getQuery(), {{"a", 1}}},
      {OrbitraQuery().equals("a", 1).andQueryWithSubqueries(other).equals("b", 2).getQuery(),
       {{"$and", {{{"a", 1}}, {{"city", "sh"}}}}, {"b", 2}}},
      {OrbitraQuery().equals("a", 1).orQueryWithSubqueries(other).getQuery(),
       {{"$or", {{{"a", 1}}, {{"city", "sh"}}}}}},
      {OrbitraUserQuery().equalsUserId("42").getQuery(), {{"user_id", 42}}},
      {OrbitraUserQuery().notEqualsUserId("42").getQuery(), {{"user_id", {{"$ne", "42"}}}}},
      {OrbitraUserQuery().equalsSex(3).equalsSex(-1).getQuery(), kit::Value::object()},
      {OrbitraUserQuery().equalsSex(2).notEqualsPlatform("weixin").equalsUserName("").getQuery(),
       {{"sex", "2"}, {"media_type", {{"$ne", "weixin"}}}}},
  };
  // A join with an empty subquery changes nothing. A join with conditions wraps the current
  // conditions and the other query in $and or $or, and later conditions sit beside it.
  // equalsUserId turns "42" into the number 42, but notEqualsUserId keeps the string. Sex values 3
  // and -1 are dropped, 2 is stored as "2", and an empty user name is dropped.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  OrbitraQuery sorted;
  sorted.addSort("age", 1);
  sorted.addSort("name", 0);
  sorted.addSort("", 1);
  // Direction 1 maps to -1 and 0 to 1; an empty field name is ignored.
  EXPECT_EQ(sorted.getSort(), kit::Value({{"age", -1}, {"name", 1}}));
  // With no query the body has no criteria key; an empty query still sends an empty criteria
  // object.
  EXPECT_EQ(OrbitraUser::buildListBody(std::nullopt), kit::Value({{"method", "list"}}));
  EXPECT_EQ(OrbitraUser::buildListBody(OrbitraQuery()),
            kit::Value({{"method", "list"}, {"criteria", kit::Value::object()}}));
}

TEST(Queries, AJoinHoldsTheOtherQueryItselfUntilItsNextJoin) {
  OrbitraQuery other;
  other.equals("city", "sh");
  OrbitraQuery joined;
  joined.equals("a", 1).orQueryWithSubqueries(other);
  // What the other query is given after the join is part of the joined one.
  other.greaterThan("age", 18);
  EXPECT_EQ(joined.getQuery(), kit::Value({{"$or", {{{"a", 1}}, {{"city", "sh"}, {"age", {{"$gt", 18}}}}}}}));
  // Its own next join starts a new object: that and later conditions stay its own.
  OrbitraQuery third;
  third.equals("c", 3);
  other.andQueryWithSubqueries(third).equals("late", true);
  EXPECT_EQ(joined.getQuery(), kit::Value({{"$or", {{{"a", 1}}, {{"city", "sh"}, {"age", {{"$gt", 18}}}}}}}));
  // Joined with itself, and a copy taking its own top-level conditions.
  OrbitraQuery self;
  self.equals("x", 1).andQueryWithSubqueries(self);
  EXPECT_EQ(self.getQuery(), kit::Value({{"$and", {{{"x", 1}}, {{"x", 1}}}}}));
  OrbitraQuery copy = joined;
  copy.equals("only", "copy");
  EXPECT_FALSE(joined.getQuery().contains("only"));
}

TEST(PlatformReplies, OnlyAnObjectWithASuccessfulCodeOrParametersSucceeds) {
  struct Case {
    const char* reply;
    int code;
    const char* message;
  };
  // Success needs code 0, as a number or a numeric string, or response_params with no error_code.
  // A code that is null, non-numeric, fractional, boolean or outside the 32-bit range gives -1
  // even with parameters. An empty error_msg becomes kGeneral. Non-objects and truncated JSON also
  // fail with -1.
  const Case cases[] = {
      {R"({"response_params":{}})", 0, ""},
      {R"({"error_code":0})", 0, ""},
      {R"({"error_code":"0","request_id":"r"})", 0, ""},
      {R"({"error_code":31001,"error_msg":"role exists"})", 31001, "role exists"},
      {R"({"error_code":"31002","error_msg":""})", 31002, kGeneral},
      {R"({"request_id":"r"})", -1, kGeneral},
      {R"({"error_code":null})", -1, kGeneral},
      {R"({"error_code":"ok"})", -1, kGeneral},
      // Odd codes are failures, never a code that happens to read as 0, with or without parameters.
      {R"({"error_code":0.5,"response_params":{}})", -1, kGeneral},
      {R"({"error_code":4294967296,"response_params":{}})", -1, kGeneral},
      {R"({"error_code":"4294967296"})", -1, kGeneral},
      {R"({"error_code":-4294967296})", -1, kGeneral},
      {R"({"error_code":"abc","response_params":{}})", -1, kGeneral},
      {R"({"error_code":true,"response_params":{}})", -1, kGeneral},
      {R"({"error_code":null,"response_params":{}})", -1, kGeneral},
      {"<html>busy</html>", -1, kGeneral},
      {"", -1, kGeneral},
      {"[1,2]", -1, kGeneral},
      {R"({"error_code":0)", -1, kGeneral},
  };
  for (const auto& c : cases) {
    const auto outcome = PlatformRestCall::readReply(c.reply);
    EXPECT_EQ(outcome.errorCode, c.code) << c.reply;
    EXPECT_EQ(outcome.errorMessage, c.message) << c.reply;
    EXPECT_EQ(outcome.succeeded(), c.code == 0) << c.reply;
  }
}

TEST(Roles, CreateSendsTheRoleAndTheUserRequesterAndAnswersOnTheMainQueue) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  push.service().on("POST", kRolePath, Answer::json(R"({"request_id":"r1","response_params":{}})"));
  auto user = std::make_shared<OrbitraUser>();
  // The &, = and space in the token must be percent-encoded in the requester query, as checked
  // below.
  user->accessToken = "tok&en=1 x";
  orbitra::Orbitra::setCurrentAccount(user);

  auto role = std::make_shared<OrbitraRole>("editors");
  role->addUserId("12");
  Reported reported;
  role->create(resultInto(reported), failureInto(reported));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return reported.done(); }));
  EXPECT_EQ(reported.result, "editors");
  EXPECT_TRUE(reported.onMain);

  const auto request = push.service().waitForRequest(1);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->path, kRolePath);
  EXPECT_EQ(request->scheme, "https");
  // The token cannot add members to the query.
  EXPECT_EQ(request->query, "requester=user:tok%26en%3D1%20x");
  EXPECT_EQ(request->header("Content-Type"), "application/json");
  EXPECT_EQ(request->header("ak"), "platform-key-000000000001");
  EXPECT_EQ(kit::Value::parse(request->body),
            kit::Value({{"method", "create"}, {"role_id", "editors"}, {"child", {"user:12"}}}));

  // A role as current account names itself.
  orbitra::Orbitra::setCurrentAccount(std::make_shared<OrbitraRole>("admins"));
  // The requester query starts with "?" when an account is set and is empty when none is.
  EXPECT_EQ(PlatformRestCall::requesterQuery(), "?requester=role:admins");
  orbitra::Orbitra::setCurrentAccount(nullptr);
  EXPECT_EQ(PlatformRestCall::requesterQuery(), "");

  // The call left a behaviour record.
  bool recorded = false;
  // The record may still be held in memory or may already have been uploaded to /pushlog, so
  // either place counts.
  for (const auto& action : orbitra::VPushStatisticsManager::sharedInstance()->actions())
    recorded =
        recorded || (action["action_name"] == "010801" && action["request_param"] == "role name editors");
  const auto sent = push.service().requests();
  for (const auto& r : sent) recorded = recorded || r.path == "/pushlog";
  EXPECT_TRUE(recorded);
}

TEST(Roles, UnreadableAndCodelessRepliesFailEveryOperation) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  // Three replies in turn: one that is not JSON, one with neither code nor parameters, and one
  // with a real code and message.
  const std::pair<const char*, std::pair<int, std::string>> replies[] = {
      {"<html>gateway</html>", {-1, kGeneral}},
      {R"({"request_id":"r"})", {-1, kGeneral}},
      {R"({"error_code":31003,"error_msg":"no such role"})", {31003, "no such role"}},
  };
  for (const auto& [reply, failure] : replies) {
    push.service().on("POST", kRolePath, Answer{200, {}, reply});
    push.service().on("POST", kUserPath, Answer{200, {}, reply});
    auto role = std::make_shared<OrbitraRole>("editors");
    Reported created, removed, updated, described, listed;
    role->create(resultInto(created), failureInto(created));
    role->remove(resultInto(removed), failureInto(removed));
    // update's success listener takes no argument, so the test fills the result itself.
    role->update([&] { updated.result = "updated"; }, failureInto(updated));
    role->describe([&](const OrbitraFetchRoleResponse&) { described.result = "described"; },
                   failureInto(described));
    OrbitraUser::findUser(
        OrbitraQuery(), [&](const std::vector<OrbitraUserDetail>&) { listed.result = "listed"; },
        failureInto(listed));
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
      return created.done() && removed.done() && updated.done() && described.done() && listed.done();
    }));
    // Every operation reports the same failure, with no result, and on the main thread.
    for (const Reported* r : {&created, &removed, &updated, &described, &listed}) {
      EXPECT_FALSE(r->result) << reply;
      EXPECT_EQ(r->failure, failure) << reply;
      EXPECT_TRUE(r->onMain);
    }
  }
}

TEST(Roles, DescribeReadsMembersAndAccessList) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  // The child list mixes kinds: an unknown prefix, an extra colon, a number and an empty user id.
  // Only "user:12" and "role:admin" survive. "role:*" in the access list is read as public access
  // 3.
  push.service().on("POST", kRolePath,
                    Answer::json(R"({"response_params":{"role_id":"editors","child":["user:12","role:admin",)"
                                 R"("group:x","a:b:c",7,"user:"],"_acl":{"role:*":3,"user:7":2}}})"));
  auto role = std::make_shared<OrbitraRole>("editors");
  std::optional<OrbitraFetchRoleResponse> response;
  // A null failure listener is accepted when only success is expected.
  role->describe([&](const OrbitraFetchRoleResponse& r) { response = r; }, nullptr);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return response.has_value(); }));
  ASSERT_TRUE(response->role);
  EXPECT_EQ(response->result.errorCode, 0);
  EXPECT_EQ(response->role->accountId(), "editors");
  EXPECT_EQ(response->role->getMembers(), (std::vector<std::string>{"user:12", "role:admin"}));
  EXPECT_EQ(response->role->acl().publicAccess(), 3);
  EXPECT_EQ(response->role->acl().toJSONObject(), kit::Value({{"role:*", 3}, {"user:7", 2}}));
  EXPECT_EQ(kit::Value::parse(push.service().requests().at(0).body),
            kit::Value({{"method", "describe"}, {"role_id", "editors"}}));
}

TEST(Users, TheListCarriesOnlyTheConditionsAndReadsUsersInOrder) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  // The third entry, 3, is not an object and is skipped. A numeric user_id is read back as the
  // decimal string "1234567890123".
  push.service().on(
      "POST", kUserPath,
      Answer::json(R"({"response_params":{"users":[)"
                   R"({"username":"ann","user_id":1234567890123,"city":"sh","sex":"1","headurl":"h1"},)"
                   R"({"username":"bob","user_id":"77","province":"zj","birthday":"1990-01-02"},)"
                   R"(3]}})"));
  OrbitraUserQuery query;
  query.equalsPlatform("weixin").greaterThan("age", 18);
  query.addSort("age", 1);
  // Sort and limit are set, but the expected body below shows the list request carries only method
  // and criteria.
  query.limit = 5;
  std::optional<std::vector<OrbitraUserDetail>> users;
  OrbitraUser::findUser(
      query, [&](const std::vector<OrbitraUserDetail>& list) { users = list; }, nullptr);
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return users.has_value(); }));
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ((*users)[0].accountName(), "ann");
  EXPECT_EQ((*users)[0].accountId(), "1234567890123");
  EXPECT_EQ((*users)[0].city, "sh");
  EXPECT_EQ((*users)[0].sex, "1");
  EXPECT_EQ((*users)[0].headUrl, "h1");
  EXPECT_EQ((*users)[1].accountId(), "77");
  EXPECT_EQ((*users)[1].province, "zj");
  EXPECT_EQ((*users)[1].birthday, "1990-01-02");
  EXPECT_EQ((*users)[1].city, "");
  const auto request = push.service().requests().at(0);
  // No requester is appended to the list request.
  EXPECT_EQ(request.query, "");
  EXPECT_EQ(
      kit::Value::parse(request.body),
      kit::Value({{"method", "list"}, {"criteria", {{"media_type", "weixin"}, {"age", {{"$gt", 18}}}}}}));
}

TEST(Users, NoKeyOrNoNetworkFailsAtOnceWithoutARequest) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  Reported noKey;
  // Before an API key is set, the call fails synchronously with the general message, with no
  // run-loop turn needed.
  OrbitraUser::findUser(OrbitraQuery(), nullptr, failureInto(noKey));
  EXPECT_EQ(noKey.failure, std::make_pair(-1, std::string(kGeneral)));
  initPlatform();
  // Reachability flags of 0 make create fail at once with "No Network Access".
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  Reported noNetwork;
  OrbitraRole("editors").create(nullptr, failureInto(noNetwork));
  EXPECT_EQ(noNetwork.failure, std::make_pair(-1, std::string("No Network Access")));
  kit::Reachability::forceFlags(std::optional<uint32_t>(kit::Reachability::kReachable));
  // Runs anything queued so that a request sent late would show up in the check below.
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(push.service().requests().empty());
}

TEST(Roles, CancellingOneRequestLeavesTheOthersRunning) {
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  push.service().on("POST", kRolePath, Answer::json(R"({"error_code":0})"));
  // The service holds role requests until releaseStalled, so both calls stay mid-exchange while
  // they are cancelled.
  push.service().stall("POST", kRolePath);
  // No upload of the behaviour log: its records tell when the exchanges have ended.
  kit::UserDefaults::standard().setString(orbitra::VPushStatisticsManager::kFirstTriggerKey, "trigger");
  auto role = std::make_shared<OrbitraRole>("editors");
  Reported first, second, third;
  auto firstHandle = role->create(resultInto(first), failureInto(first));
  auto secondHandle = role->remove(resultInto(second), failureInto(second));
  // Both create and remove have reached the service before the first is cancelled.
  ASSERT_TRUE(push.service().waitForRequest(2));
  firstHandle->cancel();
  // Cancelled at once: whether or not its exchange had begun, it reports nothing.
  auto thirdHandle =
      role->describe([&](const OrbitraFetchRoleResponse&) { third.result = "x"; }, failureInto(third));
  // describe is cancelled right after being started, possibly before its request is sent.
  thirdHandle->cancel();
  push.service().releaseStalled();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return second.done(); }));
  EXPECT_EQ(second.result, "editors");
  EXPECT_FALSE(secondHandle->isCancelled());
  // Both stalled requests have ended once each left its behaviour record; then every listener
  // call they could make has been queued.
  auto log = orbitra::VPushStatisticsManager::sharedInstance();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return log->actions().size() >= 2; }));
  // Runs the listener calls already queued, so a cancelled call that still reported would show up
  // below.
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(first.done());
  EXPECT_FALSE(third.done());
}

TEST(RolesAndUsersDebugLines, PrintCodesAndCountsNeverABody) {
  DebugModeReset reset;
  PushWorld push;
  ASSERT_TRUE(push.world().started());
  initPlatform();
  // Debug mode makes the calls print lines to stderr, captured below.
  orbitra::CommonUtilitits::setDebugMode(true);
  push.service().on(
      "POST", kUserPath,
      Answer::json(
          R"({"response_params":{"users":[{"username":"zhang-secret-name","user_id":"110101199003074477",)"
          R"("access_token":"tok-secret-99","city":"sh"}]}})"));
  push.service().on(
      "POST", kRolePath,
      Answer::json(R"({"error_code":31003,"error_msg":"role of 110101199003074477 tok-secret-99"})"));
  testing::internal::CaptureStderr();
  OrbitraUserQuery query;
  query.equals("id_number", "110101199003074477");
  std::optional<std::vector<OrbitraUserDetail>> users;
  OrbitraUser::findUser(
      query, [&](const std::vector<OrbitraUserDetail>& list) { users = list; }, nullptr);
  auto role = std::make_shared<OrbitraRole>("editors");
  role->addUserId("110101199003074477");
  Reported created;
  role->create(resultInto(created), failureInto(created));
  const bool done = kit::RunLoop::main().runUntil([&] { return users.has_value() && created.done(); });
  // Stops the capture before any assertion, so an early return cannot leave stderr captured.
  const std::string lines = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done);
  ASSERT_EQ(users->size(), 1u);
  EXPECT_EQ(created.failure->first, 31003);
  EXPECT_NE(lines.find("get list user response: 1 users"), std::string::npos) << lines;
  EXPECT_NE(lines.find("save role errror: 31003"), std::string::npos) << lines;
  // The id number from the query and member list, the token and user name in the reply, and the
  // echoed error message must never appear in the output.
  for (const char* secret : {"110101199003074477", "tok-secret-99", "zhang-secret-name"}) {
    EXPECT_EQ(lines.find(secret), std::string::npos) << secret << " in " << lines;
  }
}
