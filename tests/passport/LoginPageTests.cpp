// The login web page: the XML reader, the page cache in front of the network, the "<client>" login
// result, the login plugin, and the synchronisation of the page cache with the remote configuration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "kit/dispatch/Dispatch.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/security/Digest.h"
#include "passport/KORUCacheService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUMainWebView.h"
#include "passport/KORUUtils.h"
#include "passport/KORUXmlDictionary.h"
#include "passport/PassportHosts.h"
#include "passport/PassportTestSupport.h"
#include "sample-service/SampleService.h"

namespace {

using koru::KORUCacheService;
using koru::KORUMainManager;
using koru::KORUMainWebView;
using koru::KORUXmlDictionary;

// A stylesheet link with an empty href and id product-skin. When a cached page contains it, the
// view replaces it with an inline style built from koru-custom-style.css, in which
// [pass_header_logo_img] becomes a base64 data URL of koru-nav-top-logo.png.
constexpr const char* kSkinMarker = "<link href=\"\" type=text/css rel=stylesheet id=product-skin>";

// The root records its tag under "bodyName". A repeated child becomes an array, and a child
// holding only text becomes its trimmed text (" 1 " reads as "1"). Text placed around child
// elements is gathered under "text". Attributes and comments are dropped, a nested element with
// children gets its own bodyName, and an empty element keeps only bodyName.
TEST(XmlDictionaryTest, NodesTextsAndRepeatedNames) {
  struct Case {
    const char* xml;
    kit::Value node;
  };
  const std::vector<Case> cases = {
      {"<a><b>1</b><b>2</b></a>", {{"bodyName", "a"}, {"b", {"1", "2"}}}},
      {"<a>x<c>y</c>z</a>", {{"bodyName", "a"}, {"text", {"x", "z"}}, {"c", "y"}}},
      {"<a/>", {{"bodyName", "a"}}},
      {"<a k=\"v\"><!-- note --><b><c> 1 </c></b></a>",
       {{"bodyName", "a"}, {"b", {{"bodyName", "b"}, {"c", "1"}}}}},
  };
  for (const auto& c : cases) {
    const auto node = KORUXmlDictionary::dictionaryWithXMLString(c.xml);
    ASSERT_TRUE(node.has_value()) << c.xml;
    EXPECT_EQ(*node, c.node) << c.xml;
  }
  const auto mixed = KORUXmlDictionary::dictionaryWithXMLString("<a>x<c>y</c>z</a>");
  // innerText joins the text pieces with a newline. childNodes returns only the element children,
  // without bodyName or text, and returns nothing when there are none.
  EXPECT_EQ(KORUXmlDictionary::innerText(*mixed), "x\nz");
  EXPECT_EQ(KORUXmlDictionary::nodeName(*mixed), "a");
  EXPECT_EQ(*KORUXmlDictionary::childNodes(*mixed), kit::Value({{"c", "y"}}));
  EXPECT_FALSE(KORUXmlDictionary::childNodes(kit::Value({{"bodyName", "a"}})).has_value());
  EXPECT_FALSE(KORUXmlDictionary::dictionaryWithXMLString("not xml").has_value());
}

TEST(XmlDictionaryTest, ADocumentThatDoesNotParseWholeKeepsNothing) {
  // Whether the input is cut short, has a second root or junk after the end, contains a stray
  // "<&", or has mismatched tags, the reader returns nothing rather than the part it managed to
  // read.
  for (const char* xml : {
           "<a><b>1</b><c>",                                                             // cut short
           "<client><data><vruid>42</vruid></data></client><error_code>5</error_code>",  // after the end
           "<client><error_code>5<&></error_code></client>",       // a stray markup character
           "<client><data><vruid>42</vruid></data></client>\x01",  // junk after the end
           "<client><error_code>0</error_code></client2>",         // mismatched end tag
       }) {
    EXPECT_FALSE(KORUXmlDictionary::dictionaryWithXMLString(xml).has_value()) << xml;
  }
}

// Counts the hub's login successes and failures; the other delegate events are ignored.
class HubRecorder : public koru::KORUMainManagerDelegate {
 public:
  int succeeded = 0;
  int failed = 0;
  void koruManagerDidLoginSucceed(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override {
    ++succeeded;
  }
  void koruManagerDidLoginFail(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override { ++failed; }
  void koruManagerDidFillUnameSucceed(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override {}
  void koruManagerDidRegistVerified(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override {}
  void koruManagerDidOauthLoginSucceed(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override {}
  void koruManagerDidLogOut(KORUMainManager&, std::shared_ptr<koru::KORULoginModel>) override {}
};

// Records the page's load events by name, in order, so tests can compare the exact sequence.
class PageRecorder : public koru::KORUMainWebViewDelegate {
 public:
  std::vector<std::string> events;
  void koruWebViewDidStartLoadFromNetwork(KORUMainWebView&) override { events.push_back("start-network"); }
  void koruWebViewDidStartLoadFromCache(KORUMainWebView&) override { events.push_back("start-cache"); }
  void koruWebViewDidFinishLoadFromNetwork(KORUMainWebView&) override { events.push_back("finish-network"); }
  void koruWebViewDidFinishLoadFromCache(KORUMainWebView&) override { events.push_back("finish-cache"); }
  void koruWebViewDidFailLoadFromNetWork(KORUMainWebView&, const kit::Error&) override {
    events.push_back("fail-network");
  }
  void koruWebViewDidFailLoadFromCache(KORUMainWebView&, const kit::Error&) override {
    events.push_back("fail-cache");
  }
};

// Members are built in declaration order, so the device, the resources folder and
// KESTROVA_RESOURCES_DIR exist before the shared hub is first taken. SetUp writes the stylesheet
// and logo the skin step reads, and resets the page cache service. TearDown resets it again so
// pages loaded in one test do not reach the next.
class LoginPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(resources.path());
    kit::writeFileAtomically(resources / "koru-custom-style.css",
                             ".logo{background:url([pass_header_logo_img])}");
    kit::writeFileAtomically(resources / "koru-nav-top-logo.png", "PNG");
    hub.setDelegate(hubRecorder);
    view = std::make_shared<KORUMainWebView>();
    view->setMainWebViewDelegate(pageRecorder);
    KORUCacheService::sharedInstance().resetForTesting();
  }
  void TearDown() override {
    view.reset();
    KORUCacheService::sharedInstance().resetForTesting();
  }

  // Puts a page into the module file of `url`.
  void cachePage(const std::string& url, const std::string& html) {
    // The module id from moduleIdForURL is dereferenced unchecked, so the URL must map to a
    // module.
    const auto path = KORUCacheService::filePathForModuleId(*koru::KORUUtils::moduleIdForURL(url));
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(kit::writeFileAtomically(*path, html));
  }
  void showPage(const std::string& url, const std::string& body) {
    // kBodyScript's answer is what the view reports as the page body, and that body is where the
    // "<client>" result is read. Caching the page first means the load is served from the file
    // rather than the network, and fastForward runs the queued work.
    view->setScriptAnswer(KORUMainWebView::kBodyScript, body);
    cachePage(url, "<html><body>" + body + "</body></html>");
    view->load(url);
    kit::RunLoop::main().fastForward();
  }

  passporttest::PassportDevice device;
  testsupport::TempDir resources;
  testsupport::ScopedEnvironment resourcesDir{"KESTROVA_RESOURCES_DIR", resources.path().string()};
  KORUMainManager& hub = KORUMainManager::sharedManager();
  std::shared_ptr<HubRecorder> hubRecorder = std::make_shared<HubRecorder>();
  std::shared_ptr<PageRecorder> pageRecorder = std::make_shared<PageRecorder>();
  std::shared_ptr<KORUMainWebView> view;
};

TEST_F(LoginPageTest, LoginUrlLoadsFromCacheWithSkin) {
  const std::string url = hub.mainLoginUrl();
  cachePage(url, std::string("<html><head>") + kSkinMarker + "</head><body>login</body></html>");
  view->load(url);
  kit::RunLoop::main().fastForward();
  // The page came from the cache file, so no request was sent, and only the cache events fired.
  EXPECT_TRUE(view->sentRequests().empty());
  EXPECT_EQ(pageRecorder->events, (std::vector<std::string>{"start-cache", "finish-cache"}));
  // The skin marker has become an inline style whose logo URL holds the logo file's bytes in
  // base64.
  EXPECT_EQ(view->pageHTML(),
            "<html><head><style type=\"text/css\">.logo{background:url(data:image/png;base64,UE5H)}</style>"
            "</head><body>login</body></html>");
  EXPECT_EQ(view->request()->url, url);
  EXPECT_TRUE(view->viewLoaded());
  EXPECT_FALSE(view->isLoadCache());
  EXPECT_FALSE(view->isLoadingPage());
  // The page's bridge is switched on once the page is there.
  const auto& scripts = view->evaluatedScripts();
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), KORUMainWebView::kLoopEnabledScript), scripts.end());
}

TEST_F(LoginPageTest, ClientBodyStoresTheAccountAndTellsTheHubOnce) {
  const std::string url = hub.mainLoginUrl();
  // Newlines and spaces around the "<client>" element are tolerated. vruid becomes uid,
  // display_name becomes displayname and os_type becomes oauthType, and the hub hears of success
  // exactly once.
  showPage(url,
           "\n  <client><error_code>0</error_code><data><vruid>42</vruid><vruss>x</vruss>"
           "<display_name>Li</display_name><os_type>2</os_type></data></client>\n");
  EXPECT_EQ(hubRecorder->succeeded, 1);
  EXPECT_EQ(hubRecorder->failed, 0);
  const auto current = hub.currentLoginModel();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->uid, "42");
  EXPECT_EQ(current->vruss, "x");
  EXPECT_EQ(current->displayname, "Li");
  EXPECT_EQ(current->oauthType, "2");
}

TEST_F(LoginPageTest, ClientResultsThatAreNotLogins) {
  // These cases cover a 401 code, a nonzero code with a full account, a zero code missing vruss, a
  // zero code with no data, and three malformed documents that would yield an account if only
  // partly read.
  const std::vector<std::string> bodies = {
      "<client><error_code>401</error_code></client>",
      "<client><error_code>5</error_code><data><vruid>42</vruid><vruss>x</vruss></data></client>",
      "<client><error_code>0</error_code><data><vruid>42</vruid></data></client>",
      "<client><error_code>0</error_code></client>",
      // Not well-formed: a partial tree must not read as a clean result.
      "<client><data><vruid>42</vruid><vruss>x</vruss></data></client><error_code>5</error_code>",
      "<client><data><vruid>42</vruid><vruss>x</vruss></data><error_code>5<&></error_code></client>",
      "<client><data><vruid>42</vruid><vruss>x</vruss></data><error_code>5",
  };
  int expectedFailures = 0;
  for (const auto& body : bodies) {
    // Each body is shown under its own URL, so every pass is a separate load with its own cached
    // file.
    showPage(hub.mainLoginUrl() + "&n=" + std::to_string(expectedFailures), body);
    // Each body adds exactly one failure, so the count grows by one per pass.
    EXPECT_EQ(hubRecorder->failed, ++expectedFailures) << body;
  }
  EXPECT_EQ(hubRecorder->succeeded, 0);
  EXPECT_EQ(hub.currentLoginModel(), nullptr);
}

TEST_F(LoginPageTest, ClientErrorCodeIsCleanOnlyWhenAbsentOrExactlyZero) {
  const std::string account = "<data><vruid>42</vruid><vruss>x</vruss></data>";
  struct Case {
    std::string errorPart;
    bool login;
  };
  // Only a literal "0" or a missing error_code lets the login through. Empty and self-closing
  // tags, a hex form, "-", "0.5", a padded "00" and a nested element all count as failures.
  const std::vector<Case> cases = {
      {"<error_code>E401</error_code>", false}, {"<error_code></error_code>", false},
      {"<error_code/>", false},                 {"<error_code>0x1</error_code>", false},
      {"<error_code>-</error_code>", false},    {"<error_code>0.5</error_code>", false},
      {"<error_code> 00 </error_code>", false}, {"<error_code><n>1</n></error_code>", false},
      {"<error_code>0</error_code>", true},     {"", true},
  };
  int page = 0;
  for (const auto& c : cases) {
    // The hub's counters carry over from case to case, so each case checks only the difference.
    const int succeeded = hubRecorder->succeeded;
    const int failed = hubRecorder->failed;
    showPage(hub.mainLoginUrl() + "&c=" + std::to_string(page++), "<client>" + c.errorPart + account + "</client>");
    EXPECT_EQ(hubRecorder->succeeded - succeeded, c.login ? 1 : 0) << c.errorPart;
    EXPECT_EQ(hubRecorder->failed - failed, c.login ? 0 : 1) << c.errorPart;
  }
}

TEST_F(LoginPageTest, DeepClientBodyIsARefusalNotACrash) {
  // 20000 nested data elements exceed the XML reader's depth limit. The result must be one
  // failure, not a crash and not a success.
  std::string body = "<client>";
  for (int i = 0; i < 20000; ++i) body += "<data>";
  for (int i = 0; i < 20000; ++i) body += "</data>";
  body += "</client>";
  showPage(hub.mainLoginUrl(), body);
  EXPECT_EQ(hubRecorder->failed, 1);
  EXPECT_EQ(hubRecorder->succeeded, 0);
}

TEST_F(LoginPageTest, ClientBodyOnForeignPageIsIgnored) {
  view->setScriptAnswer(KORUMainWebView::kBodyScript,
                        "<client><data><vruid>42</vruid><vruss>x</vruss></data></client>");
  // The page is loaded with a base URL on another host, so its client body produces neither a
  // success nor a failure.
  view->loadHTMLString("<html/>", "http://elsewhere.example/login");
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(hubRecorder->succeeded + hubRecorder->failed, 0);
}

TEST_F(LoginPageTest, LoginPluginCommands) {
  // Sets the preset phone number and leaves a single login option, 0, so the answers to the bridge
  // calls below are known in advance.
  hub.setInputPlaceholderPhoneNumber(std::string("13800138000"));
  hub.clearLoginOptions();
  hub.addLoginOption(0);
  showPage(hub.mainLoginUrl(), "<p>login</p>");
  view->followLinkFromPage("koru://getAccountsInfo/{}/1");
  view->followLinkFromPage("koru://get_preset_phone_number/{}/2");
  view->followLinkFromPage("koru://getFastLoginOptionList/{}/3");
  view->followLinkFromPage(R"(koru://loginSucceed/{"result":"<client><data></data></client>"}/4)");
  kit::RunLoop::main().fastForward();
  const auto& scripts = view->evaluatedScripts();
  auto has = [&](const std::string& script) {
    return std::find(scripts.begin(), scripts.end(), script) != scripts.end();
  };
  EXPECT_TRUE(has(R"(window.koru_bridge.callbackSuccess(1, {"result":"[]"}))"));
  EXPECT_TRUE(has(R"(window.koru_bridge.callbackSuccess(2, {"result":"13800138000"}))"));
  // The option list is dumped to text and then nested as a string inside the result object, so it
  // is double-encoded.
  const auto options = kit::Value(hub.optionList()).dump();
  EXPECT_TRUE(has("window.koru_bridge.callbackSuccess(3, " + kit::Value({{"result", options}}).dump() + ")"));
  // A login result without an account is a failure.
  EXPECT_EQ(hubRecorder->failed, 1);
  EXPECT_EQ(hubRecorder->succeeded, 0);

  // Here the account sits under data/res and uses the keys uid and vruss, not the vruid of a page
  // body. It logs in as 7, and callback 5 is answered with an empty object.
  view->followLinkFromPage(
      R"(koru://loginSucceed/{"result":"<client><data><res><uid>7</uid><vruss>s</vruss></res></data></client>"}/5)");
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(hubRecorder->succeeded, 1);
  ASSERT_NE(hub.currentLoginModel(), nullptr);
  EXPECT_EQ(hub.currentLoginModel()->uid, "7");
  EXPECT_TRUE(has("window.koru_bridge.callbackSuccess(5, {})"));
}

TEST_F(LoginPageTest, WhiteList) {
  // An entry matches a URL with an extra query, but not the same path without its port. Passing
  // nullptr clears the list.
  view->saveNavWhiteInfo(kit::Value::parse(R"([{"title":"Help","url":"http://h.example:8080/help"}])"));
  EXPECT_TRUE(view->checkInWhiteList("http://h.example:8080/help?x=1"));
  EXPECT_FALSE(view->checkInWhiteList("http://h.example/help"));
  EXPECT_EQ(view->titleForWhiteListURL("http://h.example:8080/help"), "Help");
  view->saveNavWhiteInfo(nullptr);
  EXPECT_TRUE(view->navWhiteInfo().empty());
}

TEST(CacheModuleIdTest, OnlyIdsInsideTheCacheFolder) {
  passporttest::PassportDevice device;
  // Accepted ids are relative and may contain hosts, ports, dots, underscores and dashes. Parent
  // steps, absolute paths, empty segments, a "?" and the empty string are refused, and
  // isSafeModuleId and filePathForModuleId must agree on every case.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"wappass.varno.example/passport/login.html", true},
      {"127.0.0.1:8080/p/a_b-c.html", true},
      {"../evil", false},
      {"a/../../evil", false},
      {"/etc/passwd", false},
      {"a//b", false},
      {"a/b?c", false},
      {"", false},
  };
  for (const auto& [id, safe] : cases) {
    EXPECT_EQ(KORUCacheService::isSafeModuleId(id), safe) << id;
    EXPECT_EQ(KORUCacheService::filePathForModuleId(id).has_value(), safe) << id;
  }
}

TEST(CacheModuleIdTest, PagesLiveInTheirOwnFolderUnderFlatNames) {
  passporttest::PassportDevice device;
  const auto folder = kit::AppFolders::documents() / KORUCacheService::kPageFolderName;
  // Slashes in an id create no subfolders: every page lies directly in kPageFolderName under
  // documents. "a/b" and "a_b" still map to different files, so the flat names do not collide.
  for (const std::string& id : std::vector<std::string>{"op", "wappass.varno.example/passport/login.html", "a:b/c"}) {
    const auto path = KORUCacheService::filePathForModuleId(id);
    ASSERT_TRUE(path.has_value()) << id;
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), folder) << id;
  }
  EXPECT_NE(KORUCacheService::filePathForModuleId("a/b"), KORUCacheService::filePathForModuleId("a_b"));
  // The NUL case is built with an explicit length of 3 so that the NUL byte stays in the string.
  // Also refused: "..", a parent step, a leading or trailing slash, and a "." segment.
  for (const std::string& id : {std::string(".."), std::string("a/../op"), std::string("a\0b", 3),
                               std::string("/op"), std::string("op/"), std::string("a/./b")}) {
    EXPECT_FALSE(KORUCacheService::isSafeModuleId(id)) << id;
    EXPECT_FALSE(KORUCacheService::filePathForModuleId(id).has_value()) << id;
  }
}

TEST_F(LoginPageTest, CacheNeverFollowsALinkOutOfItsFolder) {
  const auto secret = kit::AppFolders::documents() / "op";
  ASSERT_TRUE(kit::writeFileAtomically(secret, "operation log: secret"));
  const std::string id = "wappass.varno.example/linked.html";
  const auto path = KORUCacheService::filePathForModuleId(id);
  ASSERT_TRUE(path.has_value());
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
  // A symbolic link under a page's name that points at another file in documents must be refused
  // both through the cache service and by a direct read.
  std::filesystem::create_symlink(secret, *path);
  auto& cache = KORUCacheService::sharedInstance();
  EXPECT_FALSE(cache.loadCachePage(id).has_value());
  EXPECT_FALSE(KORUCacheService::readStoredPage(id).has_value());

  // A page folder that is itself a link to another folder is not read either.
  const auto folder = kit::AppFolders::documents() / KORUCacheService::kPageFolderName;
  const auto elsewhere = kit::AppFolders::documents().parent_path() / "elsewhere";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(elsewhere);
  // The whole page folder is replaced by a link to a sibling folder that holds a page under the
  // expected file name. The load must still find nothing, and the other file keeps its text.
  std::filesystem::create_directory_symlink(elsewhere, folder);
  ASSERT_TRUE(kit::writeFileAtomically(elsewhere / std::filesystem::path(*path).filename(), "<html>planted</html>"));
  cache.clearCachePage();
  EXPECT_FALSE(cache.loadCachePage(id).has_value());
  EXPECT_EQ(kit::readFile(secret), "operation log: secret");
}

TEST(CacheFolderTest, AHardLinkPlantedUnderAPagesNameIsNotRead) {
  passporttest::PassportDevice device;
  const std::string id = "wappass.varno.example/hard.html";
  ASSERT_TRUE(KORUCacheService::writeStoredPage(id, "<html>own</html>"));
  EXPECT_EQ(KORUCacheService::readStoredPage(id), "<html>own</html>");
  const auto secret = kit::AppFolders::documents() / "op";
  ASSERT_TRUE(kit::writeFileAtomically(secret, "operation log: secret"));
  const auto path = *KORUCacheService::filePathForModuleId(id);
  std::filesystem::remove(path);
  // A hard link gives the page's name the same file as "op", and the read must refuse it.
  std::filesystem::create_hard_link(secret, path);
  EXPECT_FALSE(KORUCacheService::readStoredPage(id).has_value());
  // A write replaces the planted name and leaves the other file alone.
  ASSERT_TRUE(KORUCacheService::writeStoredPage(id, "<html>new</html>"));
  EXPECT_EQ(KORUCacheService::readStoredPage(id), "<html>new</html>");
  EXPECT_EQ(kit::readFile(secret), "operation log: secret");
}

// Another process of the same user swaps the page folder with a link to an outside folder, back
// and forth as fast as it can, while this one reads and writes pages: no read may return an outside
// file and no write may land outside.
TEST(CacheFolderTest, AFolderSwappedForALinkByAnotherProcessIsNeverFollowed) {
  passporttest::PassportDevice device;
  const std::string id = "wappass.varno.example/raced.html";
  ASSERT_TRUE(KORUCacheService::writeStoredPage(id, "<html>inside</html>"));
  const auto folder = kit::AppFolders::documents() / KORUCacheService::kPageFolderName;
  const auto link = kit::AppFolders::documents() / "koru-pages-link";
  const auto outside = kit::AppFolders::documents().parent_path() / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, link);
  const auto name = std::filesystem::path(*KORUCacheService::filePathForModuleId(id)).filename();
  ASSERT_TRUE(kit::writeFileAtomically(outside / name, "<html>outside</html>"));
  // The paths are turned into strings before the fork, so the child only passes prepared C strings
  // to renameat2.
  const std::string folderText = folder.string(), linkText = link.string();
  // RENAME_EXCHANGE swaps the two names in one step. At every moment, one of them is the real page
  // folder and the other is the link to `outside`.
  auto exchange = [&] {
    return ::renameat2(AT_FDCWD, folderText.c_str(), AT_FDCWD, linkText.c_str(), RENAME_EXCHANGE) == 0;
  };
  // Two swaps restore the starting layout and show that the call works on this system before the
  // child is started.
  ASSERT_TRUE(exchange() && exchange());

  // The child swaps the names forever; the parent ends it with SIGKILL and reaps it with waitpid.
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // Only system calls in the child: the parent's threads may have held locks at the fork.
    for (;;) ::renameat2(AT_FDCWD, folderText.c_str(), AT_FDCWD, linkText.c_str(), RENAME_EXCHANGE);
  }
  int outsideReads = 0;
  int insideReads = 0;
  // 2000 reads, with a write every fourth pass (500 writes), all made while the names keep
  // changing underneath.
  for (int i = 0; i < 2000; ++i) {
    const auto page = KORUCacheService::readStoredPage(id);
    if (page == "<html>outside</html>") ++outsideReads;
    if (page == "<html>inside</html>") ++insideReads;
    if (i % 4 == 0) KORUCacheService::writeStoredPage("wappass.varno.example/written.html", "<html>w</html>");
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  // The child can be killed between swaps, leaving the link in the folder's place, so one more
  // swap puts the real folder back before the checks.
  if (std::filesystem::is_symlink(folder)) {
    ASSERT_TRUE(exchange());
  }

  // A read may fail while the names are swapped, but it must never return the outside page. At
  // least one read must succeed, and `outside` must still hold only the planted file, so no write
  // landed there.
  EXPECT_EQ(outsideReads, 0);
  EXPECT_GT(insideReads, 0);
  std::vector<std::string> outsideFiles;
  for (const auto& entry : std::filesystem::directory_iterator(outside))
    outsideFiles.push_back(entry.path().filename());
  EXPECT_EQ(outsideFiles, std::vector<std::string>{name.string()});
  EXPECT_EQ(KORUCacheService::readStoredPage("wappass.varno.example/written.html"), "<html>w</html>");
}

// Documents itself swapped for a link to an outside folder: no page is read from there and none is
// written there.
TEST(CacheFolderTest, ADocumentsFolderThatIsALinkIsNeverFollowed) {
  passporttest::PassportDevice device;
  const std::string id = "wappass.varno.example/docs.html";
  const auto documents = kit::AppFolders::documents();
  const auto name = std::filesystem::path(*KORUCacheService::filePathForModuleId(id)).filename();
  const auto outside = documents.parent_path() / "outside-documents";
  std::filesystem::create_directories(outside / KORUCacheService::kPageFolderName);
  ASSERT_TRUE(kit::writeFileAtomically(outside / KORUCacheService::kPageFolderName / name, "<html>outside</html>"));
  std::filesystem::remove_all(documents);
  std::filesystem::create_directory_symlink(outside, documents);

  // With documents itself a link, reads, writes and removals all fail. The planted page outside
  // stays the only file and keeps its text.
  EXPECT_FALSE(KORUCacheService::readStoredPage(id).has_value());
  EXPECT_FALSE(KORUCacheService::writeStoredPage("wappass.varno.example/w.html", "<html>w</html>"));
  EXPECT_FALSE(KORUCacheService::removeStoredPage(id));
  std::vector<std::string> outsideFiles;
  for (const auto& entry : std::filesystem::directory_iterator(outside / KORUCacheService::kPageFolderName))
    outsideFiles.push_back(entry.path().filename());
  EXPECT_EQ(outsideFiles, std::vector<std::string>{name.string()});
  EXPECT_EQ(kit::readFile(outside / KORUCacheService::kPageFolderName / name), "<html>outside</html>");
}

// A planted page far larger than any page (sparse, so it costs no disk) is refused at once, and no
// page larger than the cap is kept.
TEST(CacheFolderTest, APageLargerThanTheCapIsNeitherReadNorKept) {
  passporttest::PassportDevice device;
  const std::string id = "wappass.varno.example/big.html";
  ASSERT_TRUE(KORUCacheService::writeStoredPage(id, "<html>own</html>"));
  const auto path = *KORUCacheService::filePathForModuleId(id);
  struct Case {
    std::uint64_t size;
    bool read;
  };
  const Case cases[] = {{KORUCacheService::kMaxPageBytes, true},
                        {KORUCacheService::kMaxPageBytes + 1, false},
                        {std::uint64_t{2} << 30, false}};
  // Each pass opens with O_TRUNC and sets the length with ftruncate, which gives a sparse file of
  // exactly c.size bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
    ::close(fd);
    const auto page = KORUCacheService::readStoredPage(id);
    // A file of exactly kMaxPageBytes is read whole, while one byte more, or 2 GiB, is refused
    // without being read.
    EXPECT_EQ(page.has_value(), c.read);
    if (page) {
      EXPECT_EQ(page->size(), c.size);
    }
  }
  EXPECT_TRUE(KORUCacheService::writeStoredPage(id, std::string(KORUCacheService::kMaxPageBytes, 'p')));
  EXPECT_FALSE(KORUCacheService::writeStoredPage(id, std::string(KORUCacheService::kMaxPageBytes + 1, 'p')));
  // The write that is one byte too large is refused and leaves the earlier page of exactly the cap
  // in place.
  EXPECT_EQ(KORUCacheService::readStoredPage(id)->size(), KORUCacheService::kMaxPageBytes);
}

TEST(CacheSyncTest, DeepOrOddConfigurationChangesNothingAndDoesNotCrash) {
  passporttest::PassportDevice device;
  sampleservice::SampleService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  // Both variables point the sync at the local test service over https, using that service's CA
  // file.
  testsupport::ScopedEnvironment https("KESTROVA_PASSPORT_HTTPS_HOST",
                                       "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  auto& cache = KORUCacheService::sharedInstance();
  cache.resetForTesting();
  const std::string base = service.httpsBase();
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  const std::string id = "wappass.varno.example/v.html";
  const std::string good = "<html>v</html>";
  // The first run stores a module whose version document later turns deep or huge.
  service.on("GET", "/static/appkoru/conf/config.txt",
             sampleservice::Answer::json(
                 kit::Value({{"cache", {{"enabled", 1}, {"modules", {{{"id", id}, {"ref", base + "/v"}}}}}}}).dump()));
  service.on("GET", "/v",
             sampleservice::Answer::json(
                 kit::Value({{"version", 1e300}, {"download_url", base + "/p"}, {"hash", kit::md5Hex(good)}}).dump()));
  service.on("GET", "/p", sampleservice::Answer{200, {{"Content-Type", "text/html"}}, good});
  int completed = 0;
  // The success and the failure callback both increment `completed`, so each run must raise it by
  // exactly one.
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++completed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed == 1; }));
  const auto stored = kit::UserDefaults::standard().objectForKey(KORUMainManager::kCacheStatusKey);
  ASSERT_TRUE(stored.has_value());
  ASSERT_EQ((*stored)["cache"]["modules"].size(), 1u);

  // A second document with the same huge version keeps the stored record without a download.
  const std::size_t downloads = service.requests().size();
  // This run repeats the same huge version. Counting requests from the first run's total, the page
  // URL must not be fetched again.
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++completed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed == 2; }));
  std::size_t pageFetches = 0;
  for (std::size_t i = downloads; i < service.requests().size(); ++i)
    if (service.requests()[i].path == "/p") ++pageFetches;
  EXPECT_EQ(pageFetches, 0u);

  // A deep version document is unreadable: the stored module stays as it was.
  service.on("GET", "/v", sampleservice::Answer::json(deep));
  // A version document too deep to parse changes nothing: the stored record and the cached page
  // stay as they were.
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++completed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed == 3; }));
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey(KORUMainManager::kCacheStatusKey), stored);
  EXPECT_EQ(cache.loadCachePage(id), good);
  // A deep configuration reads as one that lists nothing, and the run still ends once.
  service.on("GET", "/static/appkoru/conf/config.txt", sampleservice::Answer::json(deep));
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++completed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed == 4; }));
  // Running the loop again after the fourth completion catches any second callback from the same
  // run.
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(completed, 4);
  cache.resetForTesting();
}

TEST(CacheSyncTest, KeepsVerifiedPagesAndDropsRemovedModules) {
  passporttest::PassportDevice device;
  sampleservice::SampleService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  testsupport::ScopedEnvironment https("KESTROVA_PASSPORT_HTTPS_HOST",
                                       "127.0.0.1:" + std::to_string(service.httpsPort()));
  testsupport::ScopedEnvironment ca("KESTROVA_CA_FILE", service.caFile().string());
  auto& cache = KORUCacheService::sharedInstance();
  cache.resetForTesting();
  auto& hub = KORUMainManager::sharedManager();
  // A page-sharing setting for this tpl in the configuration overrides the global setting, which
  // is why loginShareMode reads 2.
  hub.setTpl(std::string("kestrova"));

  // A module from an earlier synchronisation that the configuration no longer lists.
  const std::string oldId = "wappass.varno.example/old.html";
  ASSERT_TRUE(kit::writeFileAtomically(*KORUCacheService::filePathForModuleId(oldId), "old page"));
  kit::UserDefaults::standard().setObject(
      KORUMainManager::kCacheStatusKey,
      {{"cache", {{"enabled", true}, {"modules", {{{"id", oldId}, {"version", 1}}}}}}});
  ASSERT_TRUE(cache.loadCachePage(oldId).has_value());

  const std::string base = service.httpsBase();
  const std::string good = "<html>good</html>";
  // Four modules are listed: one whose page matches its md5, one whose page does not, one with an
  // id that leaves the folder, and one referenced over plain http. Only the first may be kept.
  service.on(
      "GET", "/static/appkoru/conf/config.txt",
      sampleservice::Answer::json(
          kit::Value(
              {{"global_share_strategy", "disabled"},
               {"specific_share_strategy", {{"kestrova", "silent"}}},
               {"cache",
                {{"enabled", true},
                 {"modules",
                  {{{"id", "wappass.varno.example/good.html"}, {"ref", base + "/v/good"}},
                   {{"id", "wappass.varno.example/bad.html"}, {"ref", base + "/v/bad"}},
                   {{"id", "../escape"}, {"ref", base + "/v/good"}},
                   {{"id", "wappass.varno.example/plain.html"}, {"ref", service.httpBase() + "/v/good"}}}}}}})
              .dump()));
  service.on("GET", "/v/good",
             sampleservice::Answer::json(
                 kit::Value({{"version", 3}, {"download_url", base + "/p/good"}, {"hash", kit::md5Hex(good)}})
                     .dump()));
  service.on(
      "GET", "/v/bad",
      sampleservice::Answer::json(
          kit::Value({{"version", 3}, {"download_url", base + "/p/bad"}, {"hash", kit::md5Hex("other")}})
              .dump()));
  service.on("GET", "/p/good", sampleservice::Answer{200, {{"Content-Type", "text/html"}}, good});
  service.on("GET", "/p/bad",
             sampleservice::Answer{200, {{"Content-Type", "text/html"}}, "<html>tampered</html>"});

  int completed = 0;
  int failed = 0;
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++failed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return completed + failed > 0; }));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(hub.loginShareMode(), 2);

  const auto status = kit::UserDefaults::standard().objectForKey(KORUMainManager::kCacheStatusKey);
  ASSERT_TRUE(status.has_value());
  const auto& modules = (*status)["cache"]["modules"];
  // The status is rewritten to list only the verified module, with version 3, so the old module is
  // gone from it. Its file is deleted and it is no longer served from memory, while the rejected
  // page, the escaping id and the http reference leave no file behind.
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0]["id"], "wappass.varno.example/good.html");
  EXPECT_EQ(modules[0]["version"], 3);
  EXPECT_EQ(kit::readFile(*KORUCacheService::filePathForModuleId("wappass.varno.example/good.html")), good);
  EXPECT_FALSE(
      std::filesystem::exists(*KORUCacheService::filePathForModuleId("wappass.varno.example/bad.html")));
  EXPECT_FALSE(std::filesystem::exists(*KORUCacheService::filePathForModuleId(oldId)));
  EXPECT_FALSE(std::filesystem::exists(kit::AppFolders::documents().parent_path() / "escape.html"));
  EXPECT_FALSE(cache.loadCachePage(oldId).has_value());
  EXPECT_EQ(cache.loadCachePage(std::string("wappass.varno.example/good.html")), good);
  // The plain-http reference was never fetched.
  for (const auto& request : service.requests()) EXPECT_EQ(request.scheme, "https") << request.path;

  // An unreachable configuration changes nothing.
  service.stop();
  // With the service stopped, the configuration cannot be fetched. The failure callback runs and
  // the stored status stays exactly as it was.
  cache.syncCacheStatus([&] { ++completed; }, [&] { ++failed; });
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return failed > 0; }));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(kit::UserDefaults::standard().objectForKey(KORUMainManager::kCacheStatusKey), status);
  cache.resetForTesting();
}

}  // namespace
