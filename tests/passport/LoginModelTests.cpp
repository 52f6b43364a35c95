/*
 * Tests the two login models. KORULoginModel carries the eight common account fields, and
 * KORUTOLoginModel also keeps email, phone number and a portrait URL that gets a cdnversion query,
 * set from the clock, when it is read. Both are built from a dictionary and give one back through
 * toDictionary, and KORUUtils converts one into the other. testsupport::ManualTime fixes the
 * clock, so the appended version is predictable.
 */
#include <gtest/gtest.h>

#include "passport/KORULoginModel.h"
#include "passport/KORUUtils.h"
#include "support/TestSupport.h"

using namespace koru;

namespace {

// The ManualClock's default start: 2015-03-05 09:07:00 UTC.
constexpr const char* kStartSeconds = "1425546420";

// Holds all eleven keys: eight shared by both models plus email, phonenum and portrait, which only
// the transfer model keeps. The os_type key is stored in the field oauthType.
kit::Value fullDictionary() {
  return {{"uname", "zhang"},
          {"vruss", "V1"},
          {"ptoken", "P1"},
          {"stoken", "S1"},
          {"uid", "1001"},
          {"displayname", "张三"},
          {"app", "kestrova"},
          {"os_type", "15"},
          {"email", "z@x.cn"},
          {"phonenum", "138"},
          {"portrait", "http://a/p.jpg"}};
}

}  // namespace

TEST(LoginModel, NilAndEmptyDictionaries) {
  // A null Value builds no model at all, while an empty object builds a model whose fields are all
  // unset and whose dictionary is empty.
  EXPECT_EQ(KORULoginModel::initWithDictionary(kit::Value()), nullptr);
  EXPECT_EQ(KORUTOLoginModel::initWithDictionary(kit::Value()), nullptr);
  auto empty = KORUTOLoginModel::initWithDictionary(kit::Value::object());
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->uid);
  EXPECT_TRUE(empty->toDictionary().empty());
}

TEST(LoginModel, ValuesReadAsText) {
  struct Case {
    kit::Value value;
    std::optional<std::string> text;
  } cases[] = {
      {kit::Value("12"), "12"},     {kit::Value(4200000001LL), "4200000001"},
      {kit::Value(15), "15"},       {kit::Value(2.5), "2"},
      {kit::Value(3.5), "4"},       {kit::Value(true), "1"},
      {kit::Value(), std::nullopt}, {kit::Value::array({1}), "[1]"},
  };
  // Integers become decimal text, and doubles are rounded with halves going to the even neighbour
  // (2.5 gives "2", 3.5 gives "4"). true becomes "1", null gives no text, and other values give
  // their JSON text, such as "[1]".
  for (const auto& c : cases) EXPECT_EQ(KORULoginModel::stringFromObject(c.value), c.text) << c.value.dump();
  auto model = KORULoginModel::initWithDictionary({{"uid", 987654321}, {"os_type", 15}});
  EXPECT_EQ(model->uid, "987654321");
  EXPECT_EQ(model->oauthType, "15");
}

TEST(LoginModel, TransferModelRoundTrip) {
  testsupport::ManualTime time;
  auto model = KORUTOLoginModel::initWithDictionary(fullDictionary());
  kit::Value expected = fullDictionary();
  // Reading the portrait appends "?cdnversion=" and the clock's current seconds.
  expected["portrait"] = std::string("http://a/p.jpg?cdnversion=") + kStartSeconds;
  EXPECT_EQ(model->toDictionary(), expected);

  // Feeding the output back in strips the old cdnversion when the portrait is stored. After
  // fastForward(1) the read shows a single 1425546421 rather than two versions.
  auto again = KORUTOLoginModel::initWithDictionary(model->toDictionary());
  time.fastForward(1);
  kit::Value later = fullDictionary();
  later["portrait"] = "http://a/p.jpg?cdnversion=1425546421";
  EXPECT_EQ(again->toDictionary(), later);  // the version is fresh, never stacked
  EXPECT_EQ(again->storedPortrait(), "http://a/p.jpg");

  // copy() returns the base type; the cast checks that the copy is still a transfer model.
  auto copy = std::dynamic_pointer_cast<KORUTOLoginModel>(again->copy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->toDictionary(), later);
}

TEST(LoginModel, PublicModelIgnoresTransferFields) {
  auto model = KORULoginModel::initWithDictionary(fullDictionary());
  kit::Value expected = fullDictionary();
  expected.erase("email");
  expected.erase("phonenum");
  expected.erase("portrait");
  EXPECT_EQ(model->toDictionary(), expected);
  EXPECT_EQ(model->copy()->toDictionary(), expected);
}

// setPortrait drops everything from "?cdnversion=" onward, so "&x=2" goes with it. Any other query
// is kept, and a second "?cdnversion=" is appended after it. "cdnversion" inside the path is left
// alone. An empty portrait stays empty with no version, and a portrait that was never set reads as
// nothing.
TEST(LoginModel, PortraitVersioning) {
  testsupport::ManualTime time;
  struct Case {
    std::string stored, read, storedAfter;
  } cases[] = {
      {"http://a/p.jpg?cdnversion=1&x=2", "http://a/p.jpg?cdnversion=" + std::string(kStartSeconds),
       "http://a/p.jpg"},
      {"http://a/p.jpg?size=2", "http://a/p.jpg?size=2?cdnversion=" + std::string(kStartSeconds),
       "http://a/p.jpg?size=2"},
      {"http://a/cdnversion.jpg", "http://a/cdnversion.jpg?cdnversion=" + std::string(kStartSeconds),
       "http://a/cdnversion.jpg"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    KORUTOLoginModel model;
    model.setPortrait(c.stored);
    EXPECT_EQ(model.portrait(), c.read) << c.stored;
    EXPECT_EQ(model.storedPortrait(), c.storedAfter) << c.stored;
  }
  KORUTOLoginModel none;
  EXPECT_FALSE(none.portrait());
}

TEST(LoginModel, ConversionsCopyTheEightCommonFields) {
  auto transfer = KORUTOLoginModel::initWithDictionary(fullDictionary());
  // Converting in either direction drops email, phonenum and portrait, and a null model converts
  // to null.
  auto api = KORUUtils::apiModelFromTransferLoginModel(transfer.get());
  kit::Value common = fullDictionary();
  common.erase("email");
  common.erase("phonenum");
  common.erase("portrait");
  EXPECT_EQ(api->toDictionary(), common);
  auto back = KORUUtils::transferLoginModelFromAPIModel(api.get());
  EXPECT_EQ(back->toDictionary(), common);
  EXPECT_EQ(KORUUtils::apiModelFromTransferLoginModel(nullptr), nullptr);
  EXPECT_EQ(KORUUtils::transferLoginModelFromAPIModel(nullptr), nullptr);
}
