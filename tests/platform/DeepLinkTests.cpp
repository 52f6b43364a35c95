/*
 * Exercises the deep-link client against a local sample service and the SQLite store it keeps in
 * the app's documents folder. A lookup fetches from the service when nothing is cached and stores
 * the answer. When an entry is cached, the lookup answers from it and plans a refresh one second
 * later, which replaces the entry only with a newer update time. Launching chooses among the web,
 * app and store links by the service's visit rules and what the URL handler can open, and shows an
 * alert when nothing opens. Debug lines, stored texts with quotes, query parsing and the round
 * trip of URI parameter descriptions are checked as well.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "PlatformTestSupport.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Window.h"
#include "platform/modules/deeplink/DLDBDataHandler.h"
#include "platform/modules/deeplink/DLDataClient.h"
#include "platform/utilities/CommonUtilitits.h"

using orbitra::DLDataClient;
using orbitra::DLDBDataHandler;
using orbitra::DLServiceInfo;
using orbitra::DLURIInfo;
using orbitra::DLURIParams;
using orbitra::OrbitraDeepLink;
using platformtest::PlatformWorld;
using sampleservice::Answer;

namespace {

constexpr const char* kItemPath = "/deeplink/data/shop/item";

// Builds one service with two URI entries, "item" and "list". `updateTime` goes into both the
// service and the item entry, so freshness checks compare it. `web` and `clientRule` are the parts
// that the tests vary.
std::string serviceAnswer(std::int64_t updateTime, const std::string& web = "http://m.shop.example/item/{id}",
                          int clientRule = 2) {
  kit::Value uri = {{"uri_id", 5},
                    {"uri_path", "item"},
                    {"web_uri", web},
                    {"iphone_uri", "shopapp://item/{id}"},
                    {"iphone_appstore_uri", "itms://shop"},
                    {"update_time", updateTime},
                    {"uri_params", R"({"id":{"type":"int","desc":"item id","example":"7","option":"1"}})"}};
  kit::Value other = {{"uri_path", "list"}, {"web_uri", "http://m.shop.example/list"}};
  kit::Value service = {{"app_id", "12"},
                        {"service_path", "shop"},
                        {"domain", "shop.example"},
                        {"package_name", "com.shop"},
                        {"update_time", updateTime},
                        {"web_visit_rule", 1},
                        {"client_visit_rule", clientRule},
                        {"uri_info", {uri, other}}};
  // The service answers with an array of services, not with a single object.
  return kit::Value::array({service}).dump();
}

class DeepLinkTest : public ::testing::Test {
 protected:
  // `world` is declared before `host_`, so it is already constructed when its port is read here.
  // Reordering the members would read the port of an unstarted service.
  DeepLinkTest()
      : host_("KESTROVA_DEEPLINK_HOST", "127.0.0.1:" + std::to_string(world.service().httpPort())) {
    // The shared application and the deep-link module are global, so URL handlers, opened URLs and
    // the singleton instance are reset at both ends of each test.
    kit::Application::shared().reset();
    OrbitraDeepLink::resetForTesting();
  }
  ~DeepLinkTest() override {
    // A refresh still planned or running ends before the device folder goes.
    world.time().fastForward(2);
    kit::Application::shared().reset();
    OrbitraDeepLink::resetForTesting();
  }

  std::size_t requestsTo(const std::string& path) {
    std::size_t count = 0;
    // Each request counts as one when its path matches exactly. The query is not part of `path`.
    for (const auto& request : world.service().requests()) count += request.path == path;
    return count;
  }

  PlatformWorld world;
  platformtest::ScopedEnvironment host_;
  // Created after `world` and `host_`, so the client sees the redirected host from the start.
  std::shared_ptr<DLDataClient> client = std::make_shared<DLDataClient>("dl-key");
};

}  // namespace

TEST_F(DeepLinkTest, FetchedThenCachedThenRefreshedAfterOneSecond) {
  ASSERT_TRUE(world.started());
  world.service().on("GET", kItemPath, Answer::json(serviceAnswer(100)));

  // Nothing cached: fetched at once, stored, and its links returned.
  auto access = client->getAccessUriWithServicePath("shop", "item", {{"id", "7"}});
  ASSERT_TRUE(access);
  EXPECT_EQ(access->webUri, "http://m.shop.example/item/7");
  EXPECT_EQ(access->iosUri, "shopapp://item/7");
  EXPECT_EQ(access->appUri, "itms://shop");
  // The client rule 2 becomes the iOS priority and the web rule 1 becomes the web priority; `{id}`
  // in each link is replaced by the given "7".
  EXPECT_EQ(access->iOSPriority, 2);
  EXPECT_EQ(access->webPriority, 1);
  ASSERT_EQ(requestsTo(kItemPath), 1u);
  EXPECT_EQ(world.service().requests()[0].query, "client_id=dl-key&platform=iphone");
  EXPECT_TRUE(std::filesystem::exists(kit::AppFolders::documents() / orbitra::DLDBOpenHelper::kDatabaseName));
  world.time().fastForward(5);
  // Five seconds is well past the one-second delay, so a second request would show up if a fetch
  // had planned a refresh.
  EXPECT_EQ(requestsTo(kItemPath), 1u);  // a fetched answer plans no refresh

  // Cached: answered without waiting; the store keeps no store link, so none comes back.
  world.service().on("GET", kItemPath, Answer::json(serviceAnswer(200, "http://m.shop.example/v2/{id}")));
  // This answer now carries update time 200, but the lookup returns the cached entry of time 100
  // and substitutes the new id, 8.
  access = client->getAccessUriWithServicePath("shop", "item", {{"id", "8"}});
  ASSERT_TRUE(access);
  EXPECT_EQ(access->webUri, "http://m.shop.example/item/8");
  EXPECT_FALSE(access->appUri);
  EXPECT_EQ(requestsTo(kItemPath), 1u);
  // At 0.9 seconds no refresh has gone out; the next 0.1 reaches exactly one second and the
  // refresh is sent.
  world.time().fastForward(0.9);
  EXPECT_EQ(requestsTo(kItemPath), 1u);
  world.time().fastForward(0.1);
  ASSERT_TRUE(world.service().waitForRequest(2));
  // The newer description replaces the cached one.
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] {
    const auto cached = DLDBDataHandler::getinfoFromDBWithServicePath("shop", "item");
    return cached && cached->updateTime == 200;
  }));
  const auto cached = DLDBDataHandler::getinfoFromDBWithServicePath("shop", "item");
  EXPECT_EQ((*cached->uriInfos)[0].webUri, "http://m.shop.example/v2/{id}");

  // An older description is returned by a fetch but not stored.
  world.service().on("GET", kItemPath, Answer::json(serviceAnswer(150, "http://old.example/{id}")));
  // A direct fetch bypasses the cache and returns what the service sent, even when it is older
  // than the stored entry.
  const auto older = client->getDataFromServerWithServicePath("shop", "item");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->updateTime, 150);
  // The store still holds time 200 because 150 is older.
  EXPECT_EQ(DLDBDataHandler::getinfoFromDBWithServicePath("shop", "item")->updateTime, 200);
}

TEST_F(DeepLinkTest, AnUnknownUriPathResolvesToTheFirstAndUnreadableAnswersChangeNothing) {
  ASSERT_TRUE(world.started());
  world.service().on("GET", "/deeplink/data/shop/other", Answer::json(serviceAnswer(100)));
  // No entry is named "other", so the first entry, "item", is used. With no parameters, `{id}`
  // stays as it is.
  const auto access = client->getAccessUriWithServicePath("shop", "other", {});
  ASSERT_TRUE(access);
  EXPECT_EQ(access->webUri, "http://m.shop.example/item/{id}");

  // Each of these answers must yield no lookup result and leave nothing stored under "blog".
  const char* answers[] = {
      R"({"uri_info":[{"uri_path":"item"}]})",       // an object, not a list
      "[]",                                          // empty
      "<html>not found</html>",                      // not JSON
      R"([{"service_path":"shop","uri_info":[]}])",  // no URI infos
      "",
  };
  for (const char* answer : answers) {
    // This is a raw answer, not JSON-encoded, so the empty string and the HTML text reach the
    // reader unchanged.
    world.service().on("GET", "/deeplink/data/blog/post", Answer{200, {}, answer});
    EXPECT_FALSE(client->getAccessUriWithServicePath("blog", "post", {})) << answer;
    EXPECT_FALSE(DLDBDataHandler::getinfoFromDBWithServicePath("blog", "post")) << answer;
  }
  // The numeric app_id is not taken, and the missing visit rules are left at -1.
  const auto bare = DLDataClient::readServiceAnswer(R"([{"app_id":3,"uri_info":[]}])");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->appID, -1);
  EXPECT_EQ(bare->clientVisitPriority, -1);
  EXPECT_EQ(bare->webVisitPriority, -1);
  // Nested past any description, or huge: refused before parsing.
  EXPECT_FALSE(DLDataClient::readServiceAnswer(std::string(100000, '[') + std::string(100000, ']')));
  EXPECT_FALSE(DLDataClient::readServiceAnswer("[" + std::string(2 << 20, ' ') + "]"));
}

TEST_F(DeepLinkTest, TextsWithQuotesAreStoredAndFoundIntact) {
  ASSERT_TRUE(world.started());
  // Both paths carry quotes, semicolons, a slash and SQL words. They must go through the URL and
  // the store as plain data.
  const std::string servicePath = R"(sh"op'); DROP TABLE URIINFO; --)";
  const std::string uriPath = R"(it"em/..?x=1)";
  kit::Value uri = {{"uri_path", uriPath},
                    {"web_uri", R"(http://m.example/"q"/{id})"},
                    {"uri_params", R"({"id":{"type":"in\"t","desc":"a \\ b","example":"'7'","option":1}})"},
                    {"update_time", 3}};
  kit::Value service = {
      {"service_path", "ignored"}, {"domain", R"(d"o'm)"}, {"update_time", 3}, {"uri_info", {uri}}};
  // Every reserved character is percent-encoded, including the slash inside the URI path (%2F), so
  // the request keeps exactly two path segments after "data".
  world.service().on("GET",
                     "/deeplink/data/sh%22op%27%29%3B%20DROP%20TABLE%20URIINFO%3B%20--/it%22em%2F..%3Fx%3D1",
                     Answer::json(kit::Value::array({service}).dump()));
  const auto access = client->getAccessUriWithServicePath(servicePath, uriPath, {{"id", "9"}});
  ASSERT_TRUE(access);
  EXPECT_EQ(access->webUri, R"(http://m.example/"q"/9)");
  EXPECT_EQ(
      requestsTo("/deeplink/data/sh%22op%27%29%3B%20DROP%20TABLE%20URIINFO%3B%20--/it%22em%2F..%3Fx%3D1"),
      1u);

  const auto stored = DLDBDataHandler::getinfoFromDBWithServicePath(servicePath, uriPath);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->servicePath, servicePath);
  EXPECT_EQ(stored->domain, R"(d"o'm)");
  EXPECT_FALSE(stored->packageName);  // absent stays absent
  ASSERT_TRUE(stored->hasURIInfos());
  const DLURIInfo& info = (*stored->uriInfos)[0];
  EXPECT_EQ(info.uriPath, uriPath);
  ASSERT_TRUE(info.uriParams);
  ASSERT_EQ(info.uriParams->size(), 1u);
  EXPECT_EQ((*info.uriParams)[0].name, "id");
  EXPECT_EQ((*info.uriParams)[0].type, "in\"t");
  EXPECT_EQ((*info.uriParams)[0].description, "a \\ b");
  EXPECT_EQ((*info.uriParams)[0].example, "'7'");
  // The numeric option 1 reads as required, just as the text "1" does in the other tests.
  EXPECT_TRUE((*info.uriParams)[0].isRequired);

  // A stored service with an unstored URI path: initial values, no URI infos.
  const auto other = DLDBDataHandler::getinfoFromDBWithServicePath(servicePath, "nothing");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->appID, -1);
  EXPECT_FALSE(other->uriInfos);
  EXPECT_FALSE(DLDBDataHandler::getinfoFromDBWithServicePath("unknown", uriPath));
}

TEST_F(DeepLinkTest, SavingAgainReplacesRowsOfTheSameKeysAndKeepsTheOthers) {
  ASSERT_TRUE(world.started());
  auto first = DLDataClient::readServiceAnswer(serviceAnswer(1));
  ASSERT_TRUE(first);
  DLDBDataHandler::saveServiceData(*first);
  DLServiceInfo second = *first;
  second.updateTime = 2;
  // Keeping only the first entry leaves "list" out of the second save; that row must survive it.
  second.uriInfos->resize(1);
  (*second.uriInfos)[0].webUri = "http://new.example";
  DLDBDataHandler::saveServiceData(second);
  EXPECT_EQ(DLDBDataHandler::getinfoFromDBWithServicePath("shop", "item")->updateTime, 2);
  EXPECT_EQ((*DLDBDataHandler::getinfoFromDBWithServicePath("shop", "item")->uriInfos)[0].webUri,
            "http://new.example");
  // The list row, absent from the second description, stays.
  EXPECT_EQ((*DLDBDataHandler::getinfoFromDBWithServicePath("shop", "list")->uriInfos)[0].webUri,
            "http://m.shop.example/list");
}

TEST_F(DeepLinkTest, AnEntryWithoutAUriPathIsReplacedBySavingItAgain) {
  ASSERT_TRUE(world.started());
  // This entry has no uri_path at all.
  kit::Value bare = {{"web_uri", "http://m.shop.example/"}, {"update_time", 1}};
  auto info = DLDataClient::readServiceAnswer(
      kit::Value::array({{{"service_path", "shop"}, {"uri_info", {bare}}}}).dump());
  ASSERT_TRUE(info);
  // Three saves of the same description must leave one row, not three.
  for (int save = 0; save < 3; ++save) DLDBDataHandler::saveServiceData(*info);

  sqlite3* db = nullptr;
  // The store is opened directly with SQLite to count rows, which the handler's own readers do not
  // expose.
  ASSERT_EQ(
      sqlite3_open((kit::AppFolders::documents() / orbitra::DLDBOpenHelper::kDatabaseName).c_str(), &db),
      SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM URIINFO WHERE service_path = 'shop'", -1, &count, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(db);
  // The absent path is kept as the text the store writes for absent texts.
  const auto stored = DLDBDataHandler::getinfoFromDBWithServicePath("shop", "(null)");
  ASSERT_TRUE(stored && stored->hasURIInfos());
  EXPECT_EQ((*stored->uriInfos)[0].webUri, "http://m.shop.example/");
}

TEST_F(DeepLinkTest, AnEmptyUriPathAsksTheServiceAndTakesItsFirstEntry) {
  ASSERT_TRUE(world.started());
  // Only http links open here, so the launch below has to fall back to the web link.
  kit::Application::shared().setURLHandler([](const std::string& url) { return url.rfind("http:", 0) == 0; });
  world.service().on("GET", "/deeplink/data/shop/",
                     Answer::json(serviceAnswer(100, "http://m.shop.example/item/{id}", 1)));
  // An empty URI path ends the request URL with a slash, and the service's first entry is taken.
  const auto access = client->getAccessUriWithServicePath("shop", "", {{"id", "3"}});
  ASSERT_TRUE(access);
  EXPECT_EQ(access->webUri, "http://m.shop.example/item/3");
  EXPECT_EQ(requestsTo("/deeplink/data/shop/"), 1u);

  // A link that ends at the service opens the service's first entry, not the default page.
  auto module = OrbitraDeepLink::newInstanceWithApiKey("dl-key");
  // The trailing slash matters: the other launch test shows that ".../shop" without it opens
  // nothing.
  module->launchServiceWithServiceUrl("http://127.0.0.1:" + std::to_string(world.service().httpPort()) +
                                      "/shop/");
  EXPECT_EQ(kit::Application::shared().openedURLs(),
            std::vector<std::string>{"http://m.shop.example/item/{id}"});
  // The launch makes its own request rather than reusing the lookup's answer.
  EXPECT_EQ(requestsTo("/deeplink/data/shop/"), 2u);
}

// Debug lines give codes and counts only: never the asked paths, the links with their substituted
// parameters, or the app's key.
TEST_F(DeepLinkTest, TheRequestIsADebugLineOnlyInDebugModeAndNamesNoPathOrLink) {
  ASSERT_TRUE(world.started());
  world.service().on("GET", kItemPath, Answer::json(serviceAnswer(100)));
  auto& app = kit::Application::shared();
  app.reset();
  app.setURLHandler([](const std::string&) { return true; });
  auto launch = [&] {
    // Removing the database before each launch forces a fetch every time, so both launches go
    // through the same request path.
    std::filesystem::remove(kit::AppFolders::documents() / orbitra::DLDBOpenHelper::kDatabaseName);
    testing::internal::CaptureStderr();
    // The launch takes its parameters as a query text, parsed into key-value pairs.
    client->launchServiceWithServicePath("shop", "item", std::string("id=7345"));
    return testing::internal::GetCapturedStderr();
  };
  orbitra::CommonUtilitits::setDebugMode(false);
  EXPECT_EQ(launch(), "");
  orbitra::CommonUtilitits::setDebugMode(true);
  const std::string lines = launch();
  orbitra::CommonUtilitits::setDebugMode(std::nullopt);
  EXPECT_FALSE(app.openedURLs().empty());
  EXPECT_NE(lines.find("deeplink request sent"), std::string::npos) << lines;
  EXPECT_NE(lines.find("iosPriority:"), std::string::npos) << lines;
  // "://" catches any printed link, whatever its scheme or host.
  for (const char* hidden : {"dl-key", "shop", "item", "7345", "127.0.0.1", "://"})
    EXPECT_EQ(lines.find(hidden), std::string::npos) << hidden << " in " << lines;
  // The answer is announced by its size, never by its text.
  const std::string answer = serviceAnswer(100);
  // The line reports the answer's byte length, computed here from the same text the service
  // returns.
  EXPECT_NE(lines.find("getDataFromServerWithServicePath: data:" + std::to_string(answer.size()) + " bytes"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find(answer), std::string::npos) << lines;
}

TEST_F(DeepLinkTest, PrioritiesChooseTheLinkToOpen) {
  ASSERT_TRUE(world.started());
  auto& app = kit::Application::shared();
  struct Case {
    int clientRule;
    std::vector<std::string> openable;
    std::vector<std::string> opened;
  };
  // Each case is the client rule, the schemes the handler accepts, and the expected opened URLs.
  // Rule 2 tries the app link before the web link, rule 1 tries web before app, and rule 0 tries
  // the store link and then falls back to the developer site. When nothing can be opened, nothing
  // is recorded.
  const Case cases[] = {
      {2, {"http"}, {"http://m.shop.example/item/7"}},
      {2, {"http", "shopapp"}, {"shopapp://item/7"}},
      {1, {"http", "shopapp"}, {"http://m.shop.example/item/7"}},
      {1, {"shopapp"}, {"shopapp://item/7"}},
      {0, {"itms"}, {"itms://shop"}},
      {0, {"http"}, {DLDataClient::kDeveloperSite}},
      {2, {}, {}},
  };
  for (const auto& c : cases) {
    app.reset();
    // The lambda captures `c` by reference; it stays valid because the handler is reset at the
    // start of the next iteration.
    app.setURLHandler([&](const std::string& url) {
      for (const auto& scheme : c.openable)
        if (url.rfind(scheme + ":", 0) == 0) return true;
      return false;
    });
    world.service().on("GET", kItemPath,
                       Answer::json(serviceAnswer(100, "http://m.shop.example/item/{id}", c.clientRule)));
    // Fetched every time: each case stores an equal or newer description, and the refresh is
    // avoided by clearing the cache.
    std::filesystem::remove(kit::AppFolders::documents() / orbitra::DLDBOpenHelper::kDatabaseName);
    // The "x" part has no '=' and is dropped; only id=7 is substituted.
    client->launchServiceWithServicePath("shop", "item", std::string("id=7&x"));
    EXPECT_EQ(app.openedURLs(), c.opened) << c.clientRule;
  }
}

TEST_F(DeepLinkTest, NothingToOpenShowsTheAlertWithBothPaths) {
  ASSERT_TRUE(world.started());
  auto window = std::make_shared<kit::Window>();
  window->makeKeyAndVisible();
  kit::Application::shared().setURLHandler([](const std::string&) { return false; });
  // A 404 answer leaves no description, so there is nothing to open.
  world.service().on("GET", "/deeplink/data/shop/gone", Answer{404, {}, "no"});
  client->launchServiceWithServicePath("shop", "gone", orbitra::DLQueryParams{});
  std::shared_ptr<kit::AlertView> alert;
  for (const auto& view : window->subviews())
    if (auto found = std::dynamic_pointer_cast<kit::AlertView>(view)) alert = found;
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Can not launch shop/gone");
  EXPECT_EQ(alert->message(), "");
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitle(0), "OK");
}

TEST_F(DeepLinkTest, AUrlOnTheDataServiceHostLaunchesItsPaths) {
  ASSERT_TRUE(world.started());
  world.service().on("GET", kItemPath,
                     Answer::json(serviceAnswer(100, "http://m.shop.example/item/{id}", 1)));
  auto module = OrbitraDeepLink::newInstanceWithApiKey("dl-key");
  // A second key returns the same instance, so the first key stays in use.
  EXPECT_EQ(OrbitraDeepLink::newInstanceWithApiKey("other"), module);
  const std::string base = "http://127.0.0.1:" + std::to_string(world.service().httpPort());
  // A service path alone, another host, and an empty URL all launch nothing and send no request.
  module->launchServiceWithServiceUrl(base + "/shop");
  module->launchServiceWithServiceUrl("http://elsewhere.example/shop/item?id=7");
  module->launchServiceWithServiceUrl("");
  EXPECT_TRUE(kit::Application::shared().openedURLs().empty());
  EXPECT_EQ(requestsTo(kItemPath), 0u);
  // Only the first two path segments are used, and "extra" is ignored. The later id=8 wins over
  // id=7.
  module->launchServiceWithServiceUrl(base + "/shop/item/extra?id=7&id=8&flag&a=b=c");
  EXPECT_EQ(kit::Application::shared().openedURLs(),
            std::vector<std::string>{"http://m.shop.example/item/8"});
  // The later duplicate key replaces the earlier one, a part without '=' is dropped, and "a=b=c"
  // keeps only "b".
  EXPECT_EQ(DLDataClient::calculateKeyValuePairs("id=7&id=8&flag&a=b=c"),
            (orbitra::DLQueryParams{{"id", "8"}, {"a", "b"}}));
}

TEST(DeepLinkModels, ParametersWriteBackToTheSameParameters) {
  // "bad" is not an object, so it is skipped, leaving two parameters.
  DLURIInfo info(kit::Value{{"uri_params", R"({"b":{"type":"t","desc":"d","example":"e","option":"0"},)"
                                           R"("a":{"type":"x\"y","option":"1"},"bad":3})"}});
  ASSERT_TRUE(info.uriParams);
  ASSERT_EQ(info.uriParams->size(), 2u);
  const auto text = info.getUriParamsJsonString();
  ASSERT_TRUE(text);
  // Index 1 holds "b", so entries are not kept in text order. The serialised form separates fields
  // with ", ".
  EXPECT_EQ((*info.uriParams)[1].toJsonString(),
            R"("b":{"type":"t", "desc":"d", "example":"e", "option":"0"})");
  // Reading the written text back must give the same names, types, descriptions and required
  // flags. Examples are not compared.
  DLURIInfo back(kit::Value{{"uri_params", *text}});
  ASSERT_TRUE(back.uriParams);
  ASSERT_EQ(back.uriParams->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*back.uriParams)[i].name, (*info.uriParams)[i].name);
    EXPECT_EQ((*back.uriParams)[i].type, (*info.uriParams)[i].type);
    EXPECT_EQ((*back.uriParams)[i].description, (*info.uriParams)[i].description);
    EXPECT_EQ((*back.uriParams)[i].isRequired, (*info.uriParams)[i].isRequired);
  }
  // A default entry has no parameters and so no text.
  EXPECT_FALSE(DLURIInfo().getUriParamsJsonString());
}
