// The contact record, the address book with its region names, the added address, the account's
// contact fields, and the two address equalities.
#include <gtest/gtest.h>

#include <map>

#include "ParserTestSupport.h"
#include "api/AddressRequests.h"

using apitest::answer;
using apitest::ParserTest;
using namespace kestrova;

namespace {

// Installs an area lookup that knows only code 330106, and a display-name lookup that returns the
// displayName member. TearDown removes both so later tests do not see them.
class AddressParserTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    setAreaLookup([](int64_t code) -> std::optional<AreaNames> {
      if (code == 330106) return AreaNames{"浙江省", "杭州市", "西湖区"};
      return std::nullopt;
    });
    // Captures this, so a test can change displayName after SetUp and the lookup sees the new
    // value.
    setDisplayNameLookup([this] { return displayName; });
  }
  void TearDown() override {
    setAreaLookup(nullptr);
    setDisplayNameLookup(nullptr);
  }
  std::string displayName = "张先生";
};

// The contact name comes from the display-name lookup because user_info has no name. The null and
// numeric display fields read as "". Of the four list entries, the text one is dropped. address_id
// 123 becomes the text "123". Area 330106 resolves to three region names, while 999999 is unknown
// and leaves them empty.
TEST_F(AddressParserTest, ContactRecordAndAddressBook) {
  KTGetUserContactsRequest request;
  answer(request, R"({"ret":"0","max_address_num":"5",
      "user_info":{"email":"a@example.com","mobile":"13800000000","display_mobile":null,"display_email":7},
      "delivery_address_list":[
        {"address_id":123,"name":"李四","mobile":"13900000000","address":"文三路1号","area_code":"330106",
         "zip_code":"310000","is_default":"1"},
        {"address_id":"A2","name":"王五","area_code":"999999","is_default":0},
        "not an address",
        {"name":"赵六","area_code":null}]})");
  auto contacts = request.contacts();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts->name, "张先生");
  EXPECT_EQ(contacts->phone, "13800000000");
  EXPECT_EQ(contacts->displayPhone, "");
  EXPECT_EQ(contacts->displayEmail, "");
  EXPECT_EQ(request.addressLimitCount(), 5);

  auto book = request.addressArray();
  ASSERT_TRUE(book);
  ASSERT_EQ(book->size(), 3u);
  const auto& first = *book->at(0);
  EXPECT_EQ(first.addressId, "123");
  EXPECT_EQ(first.contact->name, "李四");
  EXPECT_EQ(first.contact->phone, "13900000000");
  EXPECT_EQ(first.zipCode, "310000");
  EXPECT_TRUE(first.isDefault);
  EXPECT_EQ(first.province, "浙江省");
  EXPECT_EQ(first.city, "杭州市");
  EXPECT_EQ(first.county, "西湖区");
  const auto& second = *book->at(1);
  EXPECT_EQ(second.addressId, "A2");
  EXPECT_FALSE(second.isDefault);
  EXPECT_EQ(second.province, "");  // no row for the code
  // The last entry has no address_id and a null area_code, and both read as "".
  EXPECT_EQ(book->at(2)->addressId, "");
  EXPECT_EQ(book->at(2)->areaCode, "");
}

// A name in user_info wins over the lookup. With displayName cleared and the name null, the name
// is "". A null user_info gives no contacts, and an object in place of the list gives an empty
// book. An invalid-session code gives a null book, not an empty one, and a limit of 0.
TEST_F(AddressParserTest, NamesAndEmptyAnswers) {
  KTGetUserContactsRequest request;
  answer(request, R"({"ret":"0","user_info":{"name":"李四"}})");
  EXPECT_EQ(request.contacts()->name, "李四");
  EXPECT_TRUE(request.addressArray()->empty());
  EXPECT_EQ(request.addressLimitCount(), 0);

  displayName.clear();
  answer(request, R"({"ret":"0","user_info":{"name":null}})");
  EXPECT_EQ(request.contacts()->name, "");
  answer(request, R"({"ret":"0","user_info":null,"delivery_address_list":{"x":1}})");
  EXPECT_FALSE(request.contacts());
  EXPECT_TRUE(request.addressArray()->empty());

  answer(request, R"({"ret":"50000","user_info":{"name":"x"},"max_address_num":5})",
         KTResultCodeSessionInvalid);
  EXPECT_FALSE(request.contacts());
  EXPECT_FALSE(request.addressArray());
  EXPECT_EQ(request.addressLimitCount(), 0);
}

// The added address copies the caller's fields and shares the caller's contact object. Its id
// comes from the answer: the number 456 becomes "456" and null becomes "". isDefault comes out
// false although the caller set it true. A bad-response code gives nothing.
TEST_F(AddressParserTest, AddedAddressKeepsTheCallersFields) {
  KTAddAddressRequest request;
  request.paramAddress = std::make_shared<AddressModel>();
  request.paramAddress->contact = std::make_shared<ContactsModel>();
  request.paramAddress->contact->name = "李四";
  request.paramAddress->address = "文三路1号";
  request.paramAddress->province = "浙江省";
  request.paramAddress->isDefault = true;
  answer(request, R"({"ret":"0","address_id":456})");
  auto added = request.resultAddress();
  ASSERT_TRUE(added);
  EXPECT_EQ(added->addressId, "456");
  EXPECT_EQ(added->contact, request.paramAddress->contact);  // the same contact object
  EXPECT_EQ(added->address, "文三路1号");
  EXPECT_EQ(added->province, "浙江省");
  EXPECT_FALSE(added->isDefault);
  answer(request, R"({"ret":"0","address_id":null})");
  EXPECT_EQ(request.resultAddress()->addressId, "");
  answer(request, R"({"ret":"1"})", KTResultCodeBadResponse);
  EXPECT_FALSE(request.resultAddress());
}

// The answer has no name, so the name comes from the lookup. A null tel_number gives "" but is not
// absent. Keys missing from an answer are marked absent, and the second answer, which has only a
// name, shows this for five fields.
TEST_F(AddressParserTest, AccountContactFields) {
  KTQueryAccountInfoRequest request;
  answer(request, R"({"ret":"0","email":"z@example.com","mobile":"13800000000","address":"文三路1号",
      "province_name":"浙江省","city_name":"杭州市","tel_province_code":"0571","tel_number":null})");
  auto contacts = request.contacts();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts->name, "张先生");
  EXPECT_EQ(contacts->province, "浙江省");
  EXPECT_EQ(contacts->city, "杭州市");
  EXPECT_EQ(contacts->telProvince, "0571");
  EXPECT_EQ(contacts->telNumber, "");
  EXPECT_EQ(contacts->displayPhone, "");
  // A null is an empty value; a key left out is no value at all.
  EXPECT_FALSE(contacts->isAbsent(kestrova::contactfield::telNumber));
  EXPECT_FALSE(contacts->isAbsent(kestrova::contactfield::email));
  answer(request, R"({"ret":"0","name":"王五"})");
  contacts = request.contacts();
  EXPECT_EQ(contacts->name, "王五");
  for (auto field :
       {kestrova::contactfield::email, kestrova::contactfield::phone, kestrova::contactfield::address,
        kestrova::contactfield::province, kestrova::contactfield::city}) {
    EXPECT_TRUE(contacts->isAbsent(field)) << field;
  }
  // Saved back as read, the fields it never had stay out of the request, an empty one goes as "".
  KTUpdateAccountInfoRequest update;
  update.paramContacts = contacts;
  // setValue gives phone a value and email an empty one. The test below shows both going out,
  // while the fields that stayed absent do not.
  contacts->setValue(kestrova::contactfield::phone, "13800000000");
  contacts->setValue(kestrova::contactfield::email, "");
  const auto params = update.requestParams();
  ASSERT_TRUE(params);
  auto textsOf = [](const RequestParams& list) {
    std::map<std::string, std::string> texts;
    // std::get<std::string> throws if any parameter value is not text, so this helper relies on
    // every value here being text.
    for (const auto& param : list) texts[param.name] = std::get<std::string>(param.value);
    return texts;
  };
  auto sent = textsOf(*params);
  EXPECT_EQ(sent.count("address"), 0u);
  EXPECT_EQ(sent.count("province_name"), 0u);
  EXPECT_EQ(sent.count("city_name"), 0u);
  EXPECT_EQ(sent["mobile"], "13800000000");
  ASSERT_EQ(sent.count("email"), 1u);
  EXPECT_EQ(sent["email"], "");
  // The same for the delivery service's contact.
  KTModifyUserContactsRequest modify;
  modify.paramContacts = std::make_shared<ContactsModel>();
  modify.paramContacts->phone = "13800000000";
  // email is marked absent on a fresh model, so it is left out. phone, assigned directly, is sent.
  modify.paramContacts->setAbsent(kestrova::contactfield::email);
  const auto modified = modify.requestParams();
  ASSERT_TRUE(modified);
  auto modifySent = textsOf(*modified);
  EXPECT_EQ(modifySent.count("email"), 0u);
  EXPECT_EQ(modifySent["mobile"], "13800000000");
}

// isEqual tells the two people apart but not the two places. isEqualOnlyAddress does the opposite.
// Each hash agrees for a pair that its equality calls equal.
TEST_F(AddressParserTest, TwoEqualities) {
  auto make = [](const char* name, const char* phone, const char* province, const char* city,
                 const char* street) {
    AddressModel address;
    address.contact = std::make_shared<ContactsModel>();
    address.contact->name = name;
    address.contact->phone = phone;
    address.province = province;
    address.city = city;
    address.address = street;
    return address;
  };
  const auto base = make("李四", "139", "浙江省", "杭州市", "文三路1号");
  const auto otherPlace = make("李四", "139", "江苏省", "南京市", "文三路1号");
  const auto otherPerson = make("王五", "138", "浙江省", "杭州市", "文三路1号");
  EXPECT_TRUE(isEqual(base, otherPlace));
  EXPECT_EQ(hash(base), hash(otherPlace));
  EXPECT_FALSE(isEqualOnlyAddress(base, otherPlace));
  EXPECT_FALSE(isEqual(base, otherPerson));
  EXPECT_TRUE(isEqualOnlyAddress(base, otherPerson));
  EXPECT_EQ(hashOnlyAddress(base), hashOnlyAddress(otherPerson));
  // Parts are compared one by one, not as one joined text.
  EXPECT_FALSE(isEqual(make("李", "四139", "", "", "x"), make("李四", "139", "", "", "x")));
}

}  // namespace
