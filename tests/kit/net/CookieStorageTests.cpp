/*
 * Tests for kit::CookieStorage that drive it only through its public calls and check how cookies
 * are stored, matched to addresses, expired, replaced, deleted and refused. Cookies go in by hand
 * through setCookie or as Set-Cookie values tied to the answering address through
 * setCookiesFromHeaders. They are read back through allCookies, which keeps storage order, or
 * through cookiesForURL, which orders by path. Tests that depend on time create a ManualTime
 * first, and its fastForward moves the time the storage checks expiry against. Table rows either
 * get a fresh storage or clear a shared one, so no row sees another row's cookies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "kit/net/CookieStorage.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using kit::Cookie;
using testsupport::ManualTime;

namespace {

// Keeps the order the storage returned, so comparing against a vector also checks ordering.
std::vector<std::string> names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> out;
  for (const auto& c : cookies) out.push_back(c.name);
  return out;
}

// The leading dot in domain picks host-only or domain-wide matching, as the table below shows; the
// other flag and the expiry are left off.
Cookie cookie(std::string domain, std::string path = "/", bool secure = false) {
  return Cookie{"c", "v", std::move(domain), std::move(path), secure, false, std::nullopt};
}

// sent says whether cookiesForURL should return the one stored cookie for url.
struct MatchCase {
  Cookie stored;
  std::string url;
  bool sent;
};

TEST(CookieStorage, MatchingRules) {
  ManualTime time;
  // Read after ManualTime exists, so past and future sit one second before and one hour after the
  // time the storage compares against.
  const auto past = kit::clock().wallNow() - 1s;
  const auto future = kit::clock().wallNow() + 1h;
  Cookie expired = cookie("example.com");
  expired.expires = past;
  Cookie alive = cookie("example.com");
  alive.expires = future;

  const std::vector<MatchCase> table{
      // A host-only cookie: that host, no other.
      {cookie("example.com"), "http://example.com/a", true},
      {cookie("example.com"), "http://EXAMPLE.com:8080/", true},
      {cookie("example.com"), "http://www.example.com/", false},
      // A domain cookie: the host and its subdomains, not a look-alike.
      {cookie(".example.com"), "http://example.com/", true},
      {cookie(".example.com"), "http://a.b.example.com/", true},
      {cookie(".example.com"), "http://badexample.com/", false},
      // Paths match whole segments.
      {cookie("example.com", "/app"), "http://example.com/app", true},
      {cookie("example.com", "/app"), "http://example.com/app/user?x=1", true},
      {cookie("example.com", "/app"), "http://example.com/apple", false},
      {cookie("example.com", "/app"), "http://example.com/", false},
      {cookie("example.com", "/app/"), "http://example.com/app/x", true},
      {cookie("example.com", "/app/"), "http://example.com/app", false},
      // Secure cookies over https only.
      {cookie("example.com", "/", true), "https://example.com/", true},
      {cookie("example.com", "/", true), "http://example.com/", false},
      // Expired ones are gone.
      {expired, "http://example.com/", false},
      {alive, "http://example.com/", true},
      // Not an address at all.
      {cookie("example.com"), "not a url", false},
  };
  // A new storage per row, and only one cookie in it, so the result size is exactly 1 or 0.
  for (const auto& c : table) {
    kit::CookieStorage storage;
    storage.setCookie(c.stored);
    EXPECT_EQ(storage.cookiesForURL(c.url).size(), c.sent ? 1u : 0u)
        << c.stored.domain << " " << c.stored.path << " for " << c.url;
  }
}

// Max-Age counts from the time of storing. "short" gets 60 seconds, so after 61 it has lapsed and
// "long" (3600) remains.
TEST(CookieStorage, CookieExpiresWhenTheClockPassesItsDate) {
  ManualTime time;
  kit::CookieStorage storage;
  storage.setCookiesFromHeaders("http://api.example.com/", {"short=1; Max-Age=60", "long=2; Max-Age=3600"});
  EXPECT_EQ(names(storage.cookiesForURL("http://api.example.com/")),
            (std::vector<std::string>{"short", "long"}));
  time.fastForward(61);
  EXPECT_EQ(names(storage.cookiesForURL("http://api.example.com/")), (std::vector<std::string>{"long"}));
  // Expired cookies also leave allCookies, not just matching.
  EXPECT_EQ(names(storage.allCookies()), (std::vector<std::string>{"long"}));
}

TEST(CookieStorage, SetCookieHeadersAreReadForTheAnsweringAddress) {
  ManualTime time;  // 2015-03-05
  kit::CookieStorage storage;
  // The value is cut only at the first '='. "foreign" names a domain the host is not under.
  // "stale" has already lapsed. "securePlain" arrives over http. "noValue" has no '=' and "=7" has
  // an empty name. The expected list below shows that none of these is kept.
  storage.setCookiesFromHeaders("http://api.example.com/app/user/login",
                                {
                                    "VRUSS=ticket=with=equals; Path=/; HttpOnly",
                                    "local=1",
                                    "wide=2; Domain=.example.com",
                                    "foreign=3; Domain=other.com",
                                    "dated=4; Expires=Wed, 21 Oct 2015 07:28:00 GMT",
                                    "stale=5; Expires=Thu, 01 Jan 2015 00:00:00 GMT",
                                    "farFuture=8; Expires=Wed, 21 Oct 6993 07:28:00 GMT",
                                    "securePlain=6; Secure",
                                    "noValue",
                                    "=7",
                                });
  auto all = storage.allCookies();
  // Same order as the headers, since allCookies keeps the order of storing.
  ASSERT_EQ(names(all), (std::vector<std::string>{"VRUSS", "local", "wide", "dated", "farFuture"}));
  EXPECT_EQ(all[0].value, "ticket=with=equals");
  EXPECT_EQ(all[0].domain, "api.example.com");
  EXPECT_EQ(all[0].path, "/");
  EXPECT_TRUE(all[0].httpOnly);
  // With neither Expires nor Max-Age the cookie has no expiry.
  EXPECT_FALSE(all[0].expires);
  EXPECT_EQ(all[1].path, "/app/user");  // the default path: the address's folder
  EXPECT_EQ(all[2].domain, ".example.com");
  ASSERT_TRUE(all[3].expires);
  // The epoch seconds for the Expires date given with "dated", so the date is read as GMT.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(all[3].expires->time_since_epoch()).count(),
            1445412480);
  // A date past what the clock can hold is kept as far ahead as it can go, not wrapped into the past.
  ASSERT_TRUE(all[4].expires);
  // Only a lower bound is checked, since how far ahead the value is held depends on the clock's
  // range.
  EXPECT_GT(std::chrono::duration_cast<std::chrono::seconds>(all[4].expires->time_since_epoch()).count(),
            8'000'000'000LL);

  // The domain cookie reaches a sibling host, on its default path.
  EXPECT_EQ(names(storage.cookiesForURL("http://www.example.com/app/user/x")),
            (std::vector<std::string>{"wide"}));
  EXPECT_TRUE(storage.cookiesForURL("http://www.example.com/").empty());
  // A secure cookie may come from https.
  storage.setCookiesFromHeaders("https://api.example.com/", {"secureTls=8; Secure"});
  // VRUSS also matches here with the same path length. The newer cookie comes after it, so back()
  // picks it out.
  EXPECT_EQ(names(storage.cookiesForURL("https://api.example.com/")).back(), "secureTls");
}

TEST(CookieStorage, AnAddressCannotSetCookiesForOthers) {
  kit::CookieStorage storage;
  // "0.0.1" ends the address's text but is not a domain of an address, so "a" is refused.
  storage.setCookiesFromHeaders("http://127.0.0.1:8080/", {"a=1; Domain=0.0.1", "b=2; Domain=127.0.0.1"});
  auto all = storage.allCookies();
  ASSERT_EQ(names(all), (std::vector<std::string>{"b"}));
  EXPECT_EQ(all[0].domain, "127.0.0.1");  // an address stays host-only
  // A host cannot name its own subdomain as Domain, so the count stays at 1.
  storage.setCookiesFromHeaders("http://example.com/", {"c=3; Domain=www.example.com"});
  EXPECT_EQ(storage.allCookies().size(), 1u);
}

TEST(CookieStorage, ReplacingKeepsTheFirstPlaceAndMaxAgeZeroDeletes) {
  ManualTime time;
  kit::CookieStorage storage;
  storage.setCookiesFromHeaders("http://example.com/", {"a=1", "b=1", "c=1"});
  // The same name, domain and path replace the value in place rather than appending.
  storage.setCookiesFromHeaders("http://example.com/", {"a=2"});
  auto all = storage.allCookies();
  ASSERT_EQ(names(all), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(all[0].value, "2");
  // Max-Age=0 deletes the matching cookie and stores nothing.
  storage.setCookiesFromHeaders("http://example.com/", {"b=; Max-Age=0"});
  EXPECT_EQ(names(storage.allCookies()), (std::vector<std::string>{"a", "c"}));
  // The same name under another path is another cookie.
  storage.setCookiesFromHeaders("http://example.com/", {"a=3; Path=/app"});
  // Distinct paths make distinct cookies, so "a" now exists twice.
  EXPECT_EQ(storage.allCookies().size(), 3u);
}

TEST(CookieStorage, LongerPathsComeFirst) {
  kit::CookieStorage storage;
  storage.setCookie(Cookie{"root", "1", "example.com", "/", false, false, std::nullopt});
  storage.setCookie(Cookie{"deep", "2", "example.com", "/app/user", false, false, std::nullopt});
  storage.setCookie(Cookie{"mid", "3", "example.com", "/app", false, false, std::nullopt});
  auto sent = storage.cookiesForURL("http://example.com/app/user/info");
  // Stored root, deep, mid, but sent deepest path first: path length decides, not storing order.
  EXPECT_EQ(names(sent), (std::vector<std::string>{"deep", "mid", "root"}));
  // Each cookie becomes name=value, joined with "; ".
  EXPECT_EQ(kit::CookieStorage::headerValue(sent), "deep=2; mid=3; root=1");
}

TEST(CookieStorage, Deleting) {
  kit::CookieStorage storage;
  storage.setCookie(Cookie{"VRUSS", "1", "api.example.com", "/", false, false, std::nullopt});
  storage.setCookie(Cookie{"VRUSS", "2", "api.example.com", "/app", false, false, std::nullopt});
  storage.setCookie(Cookie{"VRUSS", "3", ".example.com", "/", false, false, std::nullopt});
  storage.setCookie(Cookie{"other", "4", "api.example.com", "/", false, false, std::nullopt});

  // The domain matches regardless of case, and the path must match. The value plays no part, so
  // only the /app cookie goes.
  storage.deleteCookie(Cookie{"VRUSS", "", "API.example.com", "/app", false, false, std::nullopt});
  EXPECT_EQ(storage.allCookies().size(), 3u);
  // The host-only api cookie goes but the ".example.com" one stays, so the domain is compared as
  // stored, leading dot included.
  storage.deleteCookie("VRUSS", "api.example.com");
  EXPECT_EQ(names(storage.allCookies()), (std::vector<std::string>{"VRUSS", "other"}));
  // Removes the name under every domain and path.
  storage.deleteCookies("VRUSS");
  EXPECT_EQ(names(storage.allCookies()), (std::vector<std::string>{"other"}));
  storage.clear();
  EXPECT_TRUE(storage.allCookies().empty());
}

TEST(CookieStorage, NoCookieForAPublicSuffix) {
  kit::CookieStorage storage;
  struct Case {
    std::string url;
    std::string header;
    std::optional<std::string> storedDomain;  // none: refused
  };
  const std::vector<Case> table{
      {"https://shop.example.com/", "a=1; Domain=com", std::nullopt},
      {"https://shop.example.com/", "a=1; Domain=.COM", std::nullopt},
      {"https://mall.shop.com.cn/", "a=1; Domain=com.cn", std::nullopt},
      {"https://www.example.co.uk/", "a=1; Domain=co.uk", std::nullopt},
      {"https://www.example.co.uk/", "a=1; Domain=example.co.uk", ".example.co.uk"},
      {"https://shop.example.com/", "a=1; Domain=example.com", ".example.com"},
      // A host that is a suffix itself keeps its cookie for itself alone.
      {"https://com.cn/", "a=1; Domain=com.cn", "com.cn"},
  };
  for (const auto& c : table) {
    // Cleared per row because the same storage serves the whole table.
    storage.clear();
    storage.setCookiesFromHeaders(c.url, {c.header});
    auto all = storage.allCookies();
    if (!c.storedDomain) {
      EXPECT_TRUE(all.empty()) << c.url << " " << c.header;
    } else {
      ASSERT_EQ(all.size(), 1u) << c.url << " " << c.header;
      EXPECT_EQ(all[0].domain, *c.storedDomain);
    }
  }
  // Set by hand too.
  storage.clear();
  // setCookie applies the same suffix refusal as headers do.
  storage.setCookie(Cookie{"a", "1", ".com.cn", "/", false, false, std::nullopt});
  EXPECT_TRUE(storage.allCookies().empty());
  // The suffix list holds entries of more than one label, yet a name registered under them is not
  // a suffix.
  EXPECT_TRUE(kit::CookieStorage::isPublicSuffix("com.cn"));
  EXPECT_TRUE(kit::CookieStorage::isPublicSuffix("github.io"));
  EXPECT_FALSE(kit::CookieStorage::isPublicSuffix("example.com.cn"));
}

TEST(CookieStorage, PlainHttpCannotSetOrReplaceASecureCookie) {
  kit::CookieStorage storage;
  storage.setCookiesFromHeaders("https://api.example.com/", {"token=good; Secure; Path=/"});
  // In turn these would overwrite the Secure cookie, shadow it with a longer path, delete it, or
  // add a domain-wide twin. An http answer may do none of them to a name held by a Secure cookie,
  // while "other" is still stored.
  storage.setCookiesFromHeaders("http://api.example.com/",
                                {"token=forged; Path=/", "token=forged; Path=/app", "token=x; Max-Age=0",
                                 "token=forged; Domain=example.com", "other=1"});
  // The Secure cookie stands, untouched and unshadowed; other names are set as usual.
  EXPECT_EQ(names(storage.allCookies()), (std::vector<std::string>{"token", "other"}));
  EXPECT_EQ(storage.allCookies()[0].value, "good");
  EXPECT_TRUE(storage.allCookies()[0].secure);
  // https may replace it.
  storage.setCookiesFromHeaders("https://api.example.com/", {"token=newer; Path=/"});
  // An https answer replaces the value and keeps the first place, as index 0 shows.
  EXPECT_EQ(storage.allCookies()[0].value, "newer");
}

TEST(CookieStorage, ASecureOnlyNameNeverGoesToPlainHttpAndPlainHttpCannotSetIt) {
  kit::CookieStorage storage;
  // Stored before the rule: marked Secure when the rule comes.
  storage.setCookiesFromHeaders("https://api.example.com/", {"TICKET=early; Path=/"});
  // Marks the already stored TICKET as Secure, so plain http stops receiving it.
  storage.addSecureOnlyName("TICKET");
  EXPECT_TRUE(storage.isSecureOnlyName("TICKET"));
  // Names are matched with case kept.
  EXPECT_FALSE(storage.isSecureOnlyName("ticket"));
  EXPECT_TRUE(storage.cookiesForURL("http://api.example.com/img.png").empty());
  EXPECT_EQ(names(storage.cookiesForURL("https://api.example.com/")), (std::vector<std::string>{"TICKET"}));

  // Whoever stores it afterwards: an https answer without Secure, or by hand.
  storage.clear();
  storage.setCookiesFromHeaders("https://api.example.com/", {"TICKET=fromTls; Path=/"});
  // A hand-set cookie, even for another host, is marked Secure as well.
  storage.setCookie(Cookie{"TICKET", "byHand", "www.example.com", "/", false, false, std::nullopt});
  EXPECT_TRUE(storage.cookiesForURL("http://api.example.com/").empty());
  EXPECT_TRUE(storage.cookiesForURL("http://www.example.com/").empty());
  // Every stored TICKET, from either path, has become Secure.
  for (const auto& c : storage.allCookies()) EXPECT_TRUE(c.secure) << c.value;

  // A plain-http answer cannot plant one for https to send later.
  storage.clear();
  // Refused even with no existing cookie of that name, because the rule alone forbids plain http.
  storage.setCookiesFromHeaders("http://api.example.com/", {"TICKET=planted; Path=/"});
  EXPECT_TRUE(storage.allCookies().empty());
  EXPECT_TRUE(storage.isSecureOnlyName("TICKET"));  // clear() keeps the rule
}

TEST(CookieStorage, NamesAndValuesThatCouldBreakTheHeaderAreRefused) {
  kit::CookieStorage storage;
  // Covers CR/LF, NUL, other control bytes and DEL, ';' and ',' in values, and space, '=', CR/LF
  // or nothing as a name.
  const std::vector<std::pair<std::string, std::string>> bad{
      {"a", "x\r\nX-Injected: 1"},
      {"a", "x\ny"},
      {"a", std::string("x\0y", 3)},
      {"a", "x\x01"},
      {"a", "x\x7f"},
      {"a", "1; b=2"},
      {"foo", "x, VRUSS=evil"},
      {"a", "1,2"},
      {"a b", "1"},
      {"a=b", "1"},
      {"a\r\n", "1"},
      {"", "1"},
  };
  for (const auto& [name, value] : bad) {
    EXPECT_FALSE(kit::CookieStorage::isValidCookie(name, value)) << name << "=" << value;
    storage.setCookie(Cookie{name, value, "example.com", "/", false, false, std::nullopt});
  }
  storage.setCookiesFromHeaders("http://example.com/",
                                {"a=x\x01y", "b\x02=1", "c=\x7f", "foo=x, VRUSS=evil"});
  EXPECT_TRUE(storage.allCookies().empty());
  // '=', '%' and the other punctuation shown are allowed in a value.
  EXPECT_TRUE(kit::CookieStorage::isValidCookie("VRUSS", "ab-_~.+/=%C3"));
}

// A rule that sorts an answer's cookies by name must read the name the store keeps, or a cookie
// could pass it under one name and be stored under another.
TEST(CookieStorage, TheNameOfASetCookieValueIsTheOneTheStoreKeeps) {
  struct Case {
    std::string value;
    // nullopt means no name can be read, so nothing may be stored.
    std::optional<std::string> name;
  };
  // Spaces and tabs around the name are trimmed. The name ends at the first '=', and a ';' before
  // any '=' gives no name. Case, inner spaces and NUL are kept as they are.
  const std::vector<Case> table{
      {"VRUSS=t; Path=/", "VRUSS"},
      {" \tVRUSS \t= t", "VRUSS"},
      {"VRUSS=a=b", "VRUSS"},
      {"VRUSS=;Max-Age=0", "VRUSS"},
      {"VRUSS", std::nullopt},
      {"a; VRUSS=t", std::nullopt},
      {";VRUSS=t", std::nullopt},
      {"=VRUSS", ""},
      {"vruss=t", "vruss"},
      {"VR USS=t", "VR USS"},
      {std::string("VRUSS\0=t", 8), std::string("VRUSS\0", 6)},
      {"", std::nullopt},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(kit::CookieStorage::nameInSetCookie(c.value), c.name);
    kit::CookieStorage storage;
    storage.setCookiesFromHeaders("https://example.com/", {c.value});
    // Rows whose name the store refuses, such as empty or spaced ones, leave allCookies empty, so
    // the loop checks only the rows that are kept.
    for (const auto& stored : storage.allCookies())
      EXPECT_EQ(std::optional<std::string>(stored.name), c.name);
  }
}

TEST(CookieStorage, ATrailingDotOrCapitalsPassNoCheck) {
  kit::CookieStorage storage;
  struct Case {
    std::string url;
    std::string header;
    std::optional<std::string> storedDomain;  // none: refused
  };
  // Trailing dots and capitals are folded before the suffix and domain checks. "co.uk." and
  // "CO.UK." still count as a suffix, and "com.." is refused. An accepted Domain is kept lower
  // case with its leading dot and no trailing one.
  const std::vector<Case> table{
      {"https://evil.co.uk./", "a=1; Domain=co.uk.", std::nullopt},
      {"https://evil.co.uk/", "a=1; Domain=CO.UK.", std::nullopt},
      {"https://evil.co.uk./", "a=1; Domain=.co.uk", std::nullopt},
      {"https://shop.example.com./", "a=1; Domain=com..", std::nullopt},
      {"https://shop.example.com./", "a=1; Domain=Example.COM.", ".example.com"},
      {"https://Shop.Example.com./", "a=1", "shop.example.com"},
      {"https://evil.example.com/", "a=1; Domain=bank.example.com.", std::nullopt},
  };
  for (const auto& c : table) {
    storage.clear();
    storage.setCookiesFromHeaders(c.url, {c.header});
    auto all = storage.allCookies();
    if (!c.storedDomain) {
      EXPECT_TRUE(all.empty()) << c.url << " " << c.header;
    } else {
      ASSERT_EQ(all.size(), 1u) << c.url << " " << c.header;
      EXPECT_EQ(all[0].domain, *c.storedDomain);
    }
  }
  // Nothing set under a suffix reaches a neighbour, however either is spelt.
  storage.clear();
  storage.setCookiesFromHeaders("https://evil.co.uk./", {"a=1; Domain=co.uk."});
  // The leading dot, capitals and trailing dot together still fail the suffix check for a hand-set
  // cookie.
  storage.setCookie(Cookie{"b", "1", ".CO.UK.", "/", false, false, std::nullopt});
  EXPECT_TRUE(storage.cookiesForURL("https://bank.co.uk./").empty());
  EXPECT_TRUE(storage.cookiesForURL("https://bank.co.uk/").empty());
  EXPECT_TRUE(kit::CookieStorage::isPublicSuffix("co.uk."));
  // A lone dot counts as a suffix too, so a Domain made only of dots is refused.
  EXPECT_TRUE(kit::CookieStorage::isPublicSuffix("."));
  // A cookie stored for a name is sent to it as spelt with a trailing dot or capitals.
  storage.setCookiesFromHeaders("https://bank.example.com/", {"s=1"});
  // The URL's host is folded the same way before matching.
  EXPECT_EQ(names(storage.cookiesForURL("https://BANK.example.com./")), (std::vector<std::string>{"s"}));
}

TEST(CookieStorage, NamePrefixesAreEnforced) {
  struct Case {
    std::string url;
    std::string header;
    bool stored;
  };
  // __Secure- needs the Secure flag and https, while Domain is allowed. __Host- additionally needs
  // Path=/ and no Domain.
  const std::vector<Case> table{
      {"http://example.com/", "__Secure-a=1; Secure", false},
      {"http://example.com/", "__Secure-a=1", false},
      {"https://example.com/", "__Secure-a=1", false},
      {"https://example.com/", "__secure-a=1", false},
      {"https://example.com/", "__Secure-a=1; Secure; Domain=example.com", true},
      {"http://example.com/", "__Host-a=1; Secure; Path=/", false},
      {"https://example.com/", "__Host-a=1; Path=/", false},
      {"https://example.com/", "__Host-a=1; Secure", false},
      {"https://example.com/", "__Host-a=1; Secure; Path=/app", false},
      {"https://example.com/", "__Host-a=1; Secure; Path=/; Domain=example.com", false},
      {"https://example.com/", "__HOST-a=1; Secure; Path=/; Domain=example.com", false},
      {"https://example.com/", "__Host-a=1; Secure; Path=/", true},
  };
  for (const auto& c : table) {
    kit::CookieStorage storage;
    storage.setCookiesFromHeaders(c.url, {c.header});
    EXPECT_EQ(storage.allCookies().size(), c.stored ? 1u : 0u) << c.url << " " << c.header;
  }
  // By hand the same promises hold.
  kit::CookieStorage storage;
  // __Secure- without secure is refused by hand as well.
  storage.setCookie(Cookie{"__Secure-a", "1", "example.com", "/", false, false, std::nullopt});
  // __Host- refuses a domain-wide cookie even when secure.
  storage.setCookie(Cookie{"__Host-a", "1", ".example.com", "/", true, false, std::nullopt});
  storage.setCookie(Cookie{"__Host-b", "1", "example.com", "/x", true, false, std::nullopt});
  EXPECT_TRUE(storage.allCookies().empty());
  // Secure, host-only, with path "/": the only shape __Host- accepts.
  storage.setCookie(Cookie{"__Host-c", "1", "example.com", "/", true, false, std::nullopt});
  EXPECT_EQ(storage.allCookies().size(), 1u);
}

}  // namespace
