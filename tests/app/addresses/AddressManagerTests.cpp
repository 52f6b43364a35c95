// The address book and contact operations against the sample service on loopback: answers in GB18030
// and UTF-8, the parameters that go out (emptied fields included), and which answers count as done.
#include <gtest/gtest.h>

#include <map>

#include "../account/SessionTestSupport.h"
#include "addresses/AddressManager.h"
#include "addresses/regions/ProvinceCityCoreDataHelper.h"
#include "kit/net/TextEncoding.h"
#include "RegionTestSupport.h"
#include "support/PercentDecoding.h"

namespace {

using kestrova::AddressManager;
using kestrova::AddressModel;
using kestrova::ContactsModel;
using sampleservice::Answer;

// Splits a form text on '&' and drops empty pieces, so "a=1&&b=2&" gives {"a=1","b=2"} and an
// empty text gives no pairs. The loop runs while start <= size, so a trailing '&' yields one empty
// piece, which is then dropped.
std::vector<std::string> splitPairs(const std::string& text) {
  std::vector<std::string> pairs;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('&', start);
    // With no '&' left, the piece runs to the end of the text; otherwise it stops just before the
    // separator.
    const std::string pair = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!pair.empty()) pairs.push_back(pair);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pairs;
}

// The form fields of a request body (or query), decoded from `encoding`.
std::map<std::string, std::string> fieldsOf(const std::string& text, kit::TextEncoding encoding) {
  std::map<std::string, std::string> fields;
  for (const auto& pair : splitPairs(text)) {
    const auto eq = pair.find('=');
    // Only the value is percent-decoded and converted. The key is used as it stands, and a pair
    // without '=' decodes from empty bytes.
    const std::string key = pair.substr(0, eq);
    const std::string raw = eq == std::string::npos ? "" : testsupport::percentDecode(pair.substr(eq + 1));
    // A repeated key keeps its last value. A value that does not decode under `encoding` becomes
    // "<undecodable>", so reading a body under the wrong encoding shows up as a mismatch rather
    // than as an empty field.
    fields[key] = kit::decodeText(raw, encoding).value_or("<undecodable>");
  }
  return fields;
}

// Builds a canned answer whose body is the GB18030 encoding of `utf8`, labelled charset GBK, so a
// test can check that names survive a body that is not UTF-8.
Answer gbAnswer(const std::string& utf8) {
  Answer answer;
  auto bytes = kit::encodeText(utf8, kit::TextEncoding::kGB18030);
  answer.body.assign(bytes->begin(), bytes->end());
  answer.headers = {{"Content-Type", "application/json; charset=GBK"}};
  return answer;
}

// Every test starts with a held session, a region tree loaded from a freshly written file, and the
// area lookup installed, so area codes in answers come back as names.
class AddressManagerTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    holdSession();
    // With this tree, area_code "130104" in kBook becomes 河北省 / 石家庄市 / 桥西区, and a code the tree
    // lacks, such as "888888", gives empty names.
    ASSERT_TRUE(kestrova::ProvinceCityCoreDataHelper::initCoreDataFromFile(regionFile()));
    AddressManager::installAreaLookup();
  }
  // Writes regiontest::kTree into this test's temporary directory on each call and returns that
  // path.
  std::filesystem::path regionFile() {
    auto path = regionDir.path() / "tree.cfg";
    regiontest::writeFile(path, regiontest::kTree);
    return path;
  }
  template <class Done>
  void waitUntil(Done& done) {
    // `done` is taken by reference, so the pumped condition sees the flag the callback sets while
    // the loop runs. The assertion fails if pumpUntil gives up.
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
  }
  // Returns the form fields of the latest POST to `path`. With no such request it records a
  // failure and returns an empty map, where operator[] yields "" and count yields 0.
  std::map<std::string, std::string> lastForm(const std::string& path, kit::TextEncoding encoding) {
    auto requests = received("POST", path);
    EXPECT_FALSE(requests.empty()) << path;
    return requests.empty() ? std::map<std::string, std::string>{} : fieldsOf(requests.back().body, encoding);
  }

  testsupport::TempDir regionDir;
  // A reference to whatever sharedManager returns, so every test drives that same manager object.
  AddressManager& addresses = AddressManager::sharedManager();
};

// Holds the shapes the reader must tolerate: address_id as a number and as a text, display_mobile
// null and display_email a number (both read as ""), an entry with no mobile, an area code the
// tree lacks, and is_default as 1 or 0.
const char* kBook = R"({"ret":"0","ret_msg":"","max_address_num":5,
  "user_info":{"name":"","email":"a@b.cn","mobile":"13800000000","display_mobile":null,"display_email":7},
  "delivery_address_list":[
    {"address_id":12,"name":"王五","mobile":"13900000000","address":"长安街1号","area_code":"130104","zip_code":"050000","is_default":1},
    {"address_id":"13","name":"赵六","address":"某路","area_code":"888888","is_default":0}]})";

TEST_F(AddressManagerTest, TheBookReadsAGb18030Answer) {
  service.on("GET", "/app/user/query_contact/", gbAnswer(kBook));
  bool done = false;
  std::shared_ptr<ContactsModel> contacts;
  std::shared_ptr<kestrova::AddressList> list;
  int32_t limit = -1;
  // The callback receives the error, the user's contacts, the address list and max_address_num, in
  // that order.
  addresses.getUserContactsWithBlock([&](const auto& error, auto c, auto l, int32_t max) {
    EXPECT_FALSE(error);
    contacts = c;
    list = l;
    limit = max;
    done = true;
  });
  waitUntil(done);
  EXPECT_EQ(limit, 5);
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts->phone, "13800000000");
  EXPECT_EQ(contacts->displayPhone, "");
  EXPECT_EQ(contacts->displayEmail, "");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  const AddressModel& first = *(*list)[0];
  // The numeric address_id 12 is stored as the text "12".
  EXPECT_EQ(first.addressId, "12");
  EXPECT_EQ(first.contact->name, "王五");
  EXPECT_EQ(first.address, "长安街1号");
  EXPECT_EQ(first.province, "河北省");
  EXPECT_EQ(first.city, "石家庄市");
  EXPECT_EQ(first.county, "桥西区");
  EXPECT_TRUE(first.isDefault);
  const AddressModel& second = *(*list)[1];
  EXPECT_EQ(second.addressId, "13");
  EXPECT_EQ(second.contact->phone, "");
  EXPECT_EQ(second.province, "");  // a code the tree does not hold names nothing
  EXPECT_FALSE(second.isDefault);
}

TEST_F(AddressManagerTest, TheBookReadsAUtf8AnswerAndAFailureGivesLimitZero) {
  // The same book as UTF-8 JSON must read to the same names as the GB18030 one.
  service.on("GET", "/app/user/query_contact/", Answer::json(kBook));
  bool done = false;
  int32_t limit = -1;
  std::shared_ptr<kestrova::AddressList> list;
  addresses.getUserContactsWithBlock([&](const auto&, auto, auto l, int32_t max) {
    list = l;
    limit = max;
    done = true;
  });
  waitUntil(done);
  EXPECT_EQ(limit, 5);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0]->contact->name, "王五");

  // Registering again on the same method and path replaces the earlier answer, so the second call
  // sees this failure.
  service.on("GET", "/app/user/query_contact/", Answer::json(R"({"ret":"1001","ret_msg":"查询失败"})"));
  done = false;
  std::optional<kit::Error> failure;
  addresses.getUserContactsWithBlock([&](const auto& error, auto c, auto l, int32_t max) {
    failure = error;
    EXPECT_FALSE(c);
    EXPECT_FALSE(l);
    limit = max;
    done = true;
  });
  waitUntil(done);
  ASSERT_TRUE(failure);
  // A nonzero ret becomes KTResultCodeBadResponse with ret_msg carried in domain, no contacts or
  // list, and a limit of 0 rather than the earlier 5.
  EXPECT_EQ(failure->code, kestrova::KTResultCodeBadResponse);
  EXPECT_EQ(failure->domain, "查询失败");
  EXPECT_EQ(limit, 0);
}

// An address with id "77" and isDefault set. Callers pick the postal code, and "" is used to test
// that zip_code is left out.
std::shared_ptr<AddressModel> sampleAddress(const std::string& zip) {
  auto address = std::make_shared<AddressModel>();
  address->contact = std::make_shared<ContactsModel>();
  address->contact->name = "张三";
  address->contact->phone = "13811112222";
  address->address = "解放路8号";
  address->areaCode = "130104";
  address->province = "河北省";
  address->zipCode = zip;
  address->isDefault = true;
  address->addressId = "77";
  return address;
}

TEST_F(AddressManagerTest, AddingSendsUtf8AndLeavesAnEmptyPostalCodeOut) {
  service.on("POST", "/_u/app/user/add_delivery_address/", Answer::json(R"({"ret":"0","address_id":901})"));
  bool done = false;
  std::shared_ptr<AddressModel> created;
  // On success the callback gets a model whose id comes from the answer (the number 901 read as
  // "901"). Its isDefault is cleared even though the input had it set, and its province is kept.
  addresses.addAddressWithData(sampleAddress(""), [&](const auto& error, auto address) {
    EXPECT_FALSE(error);
    created = address;
    done = true;
  });
  waitUntil(done);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->addressId, "901");
  EXPECT_FALSE(created->isDefault);
  EXPECT_EQ(created->province, "河北省");
  auto form = lastForm("/_u/app/user/add_delivery_address/", kit::TextEncoding::kUTF8);
  EXPECT_EQ(form["name"], "张三");
  EXPECT_EQ(form["mobile"], "13811112222");
  EXPECT_EQ(form["area_code"], "130104");
  EXPECT_EQ(form["address"], "解放路8号");
  // The empty postal code is left out of the form entirely, not sent as "".
  EXPECT_EQ(form.count("zip_code"), 0u);
  EXPECT_EQ(received("POST", "/_u/app/user/add_delivery_address/").back().scheme, "https");
}

TEST_F(AddressManagerTest, ChangesNeedRetZero) {
  // Each case answers all four change paths alike, so one case accepts either all four calls or
  // none. Only ret "0" with status 200 counts as done; another ret, a missing ret, or a 500
  // carrying ret "0" is refused.
  struct Case {
    const char* body;
    int status;
    bool accepted;
  } cases[] = {
      {R"({"ret":"0"})", 200, true},
      {R"({"ret":"1","ret_msg":"地址不存在"})", 200, false},  // let through by the base, refused here
      {R"({"ret":"60035"})", 200, false},
      {R"({"ret_msg":"x"})", 200, false},
      {R"({"ret":"0"})", 500, false},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/_u/app/user/delete_delivery_address/", "/_u/app/user/set_default_delivery_address/",
                             "/_u/app/user/update_delivery_address/", "/_u/app/user/set_contact"}) {
      service.on("POST", path, Answer::json(c.body, c.status));
    }
    // Each operation reports exactly once, and accepted counts the calls that came back without an
    // error.
    int answers = 0;
    int accepted = 0;
    auto count = [&](const std::optional<kit::Error>& error) {
      ++answers;
      accepted += error ? 0 : 1;
    };
    addresses.deleteAddressWithId("12", count);
    addresses.setDefaultAddressWithId("12", count);
    auto address = sampleAddress("050000");
    // On success the callback hands back the same shared_ptr that was passed in.
    addresses.modifyAddressWithId("12", address, [&](const auto& error, auto same) {
      count(error);
      if (!error) {
        EXPECT_EQ(same, address);
      }
    });
    addresses.modifyUserContactsWithData(std::make_shared<ContactsModel>(),
                                         [&](const auto& error, auto) { count(error); });
    ASSERT_TRUE(tester.pumpUntil([&] { return answers == 4; })) << c.body;
    EXPECT_EQ(accepted, c.accepted ? 4 : 0) << c.body;
  }
  // The changed address is named by its own id, not by the separate argument.
  EXPECT_EQ(lastForm("/_u/app/user/update_delivery_address/", kit::TextEncoding::kUTF8)["address_id"], "77");
  // The delete form is decoded as GB18030, but ASCII digits are the same bytes in GB18030 and
  // UTF-8, so "12" reads alike either way. Requests pile up over every case, so lastForm reads the
  // last case's request.
  EXPECT_EQ(lastForm("/_u/app/user/delete_delivery_address/", kit::TextEncoding::kGB18030)["address_id"], "12");
}

// Fields a user clears go out as the empty text, so the service clears them too.
TEST_F(AddressManagerTest, EmptiedFieldsAreSentEmpty) {
  for (const char* path : {"/_u/app/user/set_contact", "/_u/app/account/update_account_info",
                           "/_u/app/user/update_delivery_address/"}) {
    service.on("POST", path, Answer::json(R"({"ret":"0"})"));
  }
  // A fresh ContactsModel with only phone set. Its other fields are empty but not marked absent,
  // so the cases below expect them to go out as "".
  auto cleared = std::make_shared<ContactsModel>();
  cleared->phone = "13800000000";
  int answers = 0;
  addresses.modifyUserContactsWithData(cleared, [&](const auto&, auto) { ++answers; });
  // manager sends the same model to /_u/app/account/update_account_info, as the second case below
  // expects.
  manager.modifyUserContactsWithData(cleared, [&](const auto&, auto) { ++answers; });
  auto address = sampleAddress("");
  address->address = "";
  // The street is emptied and the postal code is "", yet below only the street goes out as "";
  // zip_code stays out of the form.
  addresses.modifyAddressWithId("77", address, [&](const auto&, auto) { ++answers; });
  ASSERT_TRUE(tester.pumpUntil([&] { return answers == 3; }));

  struct Case {
    const char* path;
    kit::TextEncoding encoding;
    std::map<std::string, std::string> sent;
    std::vector<std::string> absent;
  } cases[] = {
      {"/_u/app/user/set_contact", kit::TextEncoding::kGB18030, {{"mobile", "13800000000"}, {"email", ""}}, {}},
      {"/_u/app/account/update_account_info",
       kit::TextEncoding::kUTF8,
       {{"mobile", "13800000000"}, {"email", ""}, {"address", ""}, {"province_name", ""}, {"city_name", ""}},
       {}},
      {"/_u/app/user/update_delivery_address/",
       kit::TextEncoding::kUTF8,
       {{"address", ""}, {"name", "张三"}, {"address_id", "77"}},
       {"zip_code"}},
  };
  for (const auto& c : cases) {
    auto form = lastForm(c.path, c.encoding);
    for (const auto& [key, value] : c.sent) {
      // Checked with count first, because operator[] would insert "" and a missing key would then
      // pass as an empty one.
      ASSERT_TRUE(form.count(key)) << c.path << " " << key;
      EXPECT_EQ(form[key], value) << c.path << " " << key;
    }
    for (const auto& key : c.absent) EXPECT_EQ(form.count(key), 0u) << c.path << " " << key;
  }
}

// No answer is registered, so the sample service's packaged book answers, with three entries and a
// limit of 5.
TEST_F(AddressManagerTest, ThePackagedSampleBookReads) {
  bool done = false;
  std::shared_ptr<kestrova::AddressList> list;
  int32_t limit = 0;
  addresses.getUserContactsWithBlock([&](const auto& error, auto, auto l, int32_t max) {
    EXPECT_FALSE(error);
    list = l;
    limit = max;
    done = true;
  });
  waitUntil(done);
  EXPECT_EQ(limit, 5);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 3u);
}

TEST_F(AddressManagerTest, TheAccountContactsReadNullsAsEmpty) {
  service.on("GET", "/app/account/query_account_info",
             Answer::json(R"({"ret":"0","name":"李四","mobile":null,"email":"x@y.cn","province_name":"河北省",
                             "city_name":"唐山市","address":"某街","tel_number":null})"));
  bool done = false;
  std::shared_ptr<ContactsModel> contacts;
  // This manager's callback takes only the error and the contacts.
  manager.getUserContactsWithBlock([&](const auto& error, auto c) {
    EXPECT_FALSE(error);
    contacts = c;
    done = true;
  });
  waitUntil(done);
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts->name, "李四");
  // A null mobile reads as "".
  EXPECT_EQ(contacts->phone, "");
  EXPECT_EQ(contacts->province, "河北省");
  EXPECT_EQ(contacts->city, "唐山市");
  EXPECT_EQ(contacts->address, "某街");
}

// A key the answer leaves out is an absent field, and an absent field is left out of the update.
TEST_F(AddressManagerTest, AKeyTheAnswerLeavesOutStaysOutOfTheUpdate) {
  service.on("GET", "/app/account/query_account_info",
             Answer::json(R"({"ret":"0","name":"李四","mobile":"13800000000","province_name":"河北省",
                             "city_name":"唐山市","tel_number":null})"));
  service.on("POST", "/_u/app/account/update_account_info", Answer::json(R"({"ret":"0"})"));
  bool done = false;
  std::shared_ptr<ContactsModel> contacts;
  manager.getUserContactsWithBlock([&](const auto& error, auto c) {
    EXPECT_FALSE(error);
    contacts = c;
    done = true;
  });
  waitUntil(done);
  ASSERT_TRUE(contacts);
  // email and address are missing from the answer, so they are marked absent; tel_number is
  // present as null, so it is not.
  EXPECT_TRUE(contacts->isAbsent(kestrova::contactfield::email));
  EXPECT_TRUE(contacts->isAbsent(kestrova::contactfield::address));
  EXPECT_FALSE(contacts->isAbsent(kestrova::contactfield::phone));
  EXPECT_FALSE(contacts->isAbsent(kestrova::contactfield::telNumber));  // a null is an empty text
  // An absent field still reads as "", so only isAbsent tells it apart from a cleared one.
  EXPECT_EQ(contacts->email, "");

  int answers = 0;
  manager.modifyUserContactsWithData(contacts, [&](const auto&, auto) { ++answers; });
  ASSERT_TRUE(tester.pumpUntil([&] { return answers == 1; }));
  auto form = lastForm("/_u/app/account/update_account_info", kit::TextEncoding::kUTF8);
  EXPECT_EQ(form["mobile"], "13800000000");
  EXPECT_EQ(form["province_name"], "河北省");
  EXPECT_EQ(form["city_name"], "唐山市");
  // Absent fields are left out of the form, unlike the cleared fields in
  // EmptiedFieldsAreSentEmpty, which go out as "".
  EXPECT_EQ(form.count("email"), 0u);
  EXPECT_EQ(form.count("address"), 0u);
}

}  // namespace
