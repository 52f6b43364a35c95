/*
 * Feeds canned JSON answers to the account requests through ParserTest's answer helper and checks
 * the models they build. It covers how text, numbers, nulls and dashes are read, and shows that a
 * nonzero result code yields no model and writes no cache. It also shows how the account-info and
 * asset caches in the user-defaults store are tied to the uid of the session that parsed them.
 * AccountCacheTest adds a logIn helper that starts a session for one uid and ends it in TearDown.
 * The cache tests call restart() between writing a cache and reading it back.
 */
#include <gtest/gtest.h>

#include "ParserTestSupport.h"
#include "api/AccountRequests.h"
#include "api/AnswerReading.h"
#include "api/ProductRequests.h"
#include "api/SessionMark.h"

using apitest::answer;
using apitest::ParserTest;
using namespace kestrova;

namespace {

// One account-info answer that mixes value kinds on purpose. login_name and is_vip are null, and
// numbers sit beside numeric text. binded_cards is a dash. In open_flag_list, item 1001 appears
// twice with flags "1" then "0", item 1002 is sent as a bare number, and item 1003 has a null
// flag.
constexpr const char* kAccountInfo = R"({
  "ret": "0", "ret_msg": "",
  "display_name": "张三", "login_name": null, "risk_type": 2, "risk_level": "稳健型",
  "risk_level_star": "3", "is_vip": null, "sex": "1", "self_channel_card_no": "2",
  "idcard_audit_status": "1", "binded_cards": "--", "id_no": "1101********1234",
  "open_flag_list": [
    {"item_id": "1001", "open_flag": "1"},
    {"item_id": 1002, "open_flag": 1},
    {"item_id": "1001", "open_flag": "0"},
    {"item_id": "1003", "open_flag": null}
  ]
})";

// The account caches belong to the account logged in when the answer came.
class AccountCacheTest : public ParserTest {
 protected:
  // Ends the session begun by logIn, so an account logged in by one test is never still current
  // when the next test starts.
  void TearDown() override { endSession(false); }
  // Begins a session whose login model carries only a uid and a ticket made from it. For example,
  // uid "10001" gets ticket "T-10001". The cache tests compare this uid with the one stored beside
  // each cache.
  static void logIn(const std::string& uid) {
    auto login = std::make_shared<koru::KORULoginModel>();
    login->uid = uid;
    login->vruss = "T-" + uid;
    beginSession(login);
  }
};

// Reads every field of kAccountInfo. A null text field becomes "" and null numeric fields become
// 0. Numeric text and bare numbers read alike: risk_type 2 reads as 2 and sex "1" reads as 1. The
// dash in binded_cards reads as 0.
TEST_F(ParserTest, AccountInfoReadsNullsNumbersAndDashes) {
  KestrovaAccountInfoRequest request;
  answer(request, kAccountInfo);
  auto info = request.accountInfoItem();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->itemDisplayName, "张三");
  EXPECT_EQ(info->itemLoginName, "");
  EXPECT_EQ(info->itemRiskType, 2u);  // a number reads as its value
  EXPECT_EQ(info->itemRiskName, "稳健型");
  EXPECT_EQ(info->itemRiskStar, 3);
  EXPECT_EQ(info->itemVipFlag, 0u);
  EXPECT_EQ(info->itemSexType, 1u);
  EXPECT_EQ(info->cardCustomNumber, 2);
  EXPECT_EQ(info->identifyAuthStatus, 1);
  EXPECT_EQ(info->itemBindedCards, 0);
  EXPECT_EQ(info->itemIdNo, "1101********1234");
  ASSERT_TRUE(info->itemOpenFlagDic);
  // Keys are always text, even for item_id 1002 sent as a number. The repeated item 1001 keeps its
  // later flag, 0, over the earlier 1. The null flag of 1003 reads as 0.
  const std::map<std::string, int64_t> flags = {{"1001", 0}, {"1002", 1}, {"1003", 0}};
  EXPECT_EQ(*info->itemOpenFlagDic, flags);
}

// Before any answer, the cache getter still gives a model, equal to a default AccountInfoModel.
// After an answer, the stored dictionary survives a restart and reads back equal to the parsed
// model. removeAllCache then drops the key, so the getter falls back to its defaults.
TEST_F(AccountCacheTest, AccountInfoCacheSurvivesARestartAndIsClearedByRemoveAllCache) {
  logIn("10001");
  EXPECT_EQ(*KestrovaAccountInfoRequest::getAccountInfoItemFromCache(), AccountInfoModel());

  KestrovaAccountInfoRequest request;
  answer(request, kAccountInfo);
  auto fromAnswer = request.accountInfoItem();
  ASSERT_TRUE(fromAnswer);
  restart();
  const auto cached = kit::UserDefaults::standard().dictionaryForKey(kAccountInfoRequestCacheKey);
  ASSERT_TRUE(cached);
  EXPECT_EQ((*cached)["is_vip"], "");  // nulls are kept as empty text
  // The null open_flag of the fourth list entry is also stored as empty text, even though it sits
  // inside a nested list.
  EXPECT_EQ((*cached)["open_flag_list"][3]["open_flag"], "");
  EXPECT_EQ(*KestrovaAccountInfoRequest::getAccountInfoItemFromCache(), *fromAnswer);

  // This is called on the base request class, yet it clears the account-info key too.
  KestrovaRequest::removeAllCache();
  restart();
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kAccountInfoRequestCacheKey));
  const auto fresh = KestrovaAccountInfoRequest::getAccountInfoItemFromCache();
  // A model built with nothing cached has risk type 1 and sex type 2, not zero. These defaults
  // differ from what a parsed null gives.
  EXPECT_EQ(fresh->itemRiskType, 1u);
  EXPECT_EQ(fresh->itemSexType, 2u);
  EXPECT_FALSE(fresh->itemOpenFlagDic);
  // The two real-name flags are the account manager's, never the parser's.
  EXPECT_FALSE(fresh->authencicationStatus);
  EXPECT_FALSE(fresh->qznAuthencicationStatus);
  // The parsed model also leaves both flags unset, although the whole answer was read.
  EXPECT_FALSE(fromAnswer->authencicationStatus);
  EXPECT_FALSE(fromAnswer->qznAuthencicationStatus);
}

// The third argument to answer is a nonzero result code. With it, both parsers return nothing even
// for a well-formed body whose ret is "0", and neither cache key is written.
TEST_F(ParserTest, AFailedExchangeGivesNothingAndWritesNoCache) {
  KestrovaAccountInfoRequest info;
  answer(info, kAccountInfo, 900002);
  EXPECT_FALSE(info.accountInfoItem());
  KestrovaAccountAssetRequest asset;
  answer(asset, R"({"ret":"0","total_asset":"1"})", 50000);
  EXPECT_FALSE(asset.accountAssetModel());
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kAccountInfoRequestCacheKey));
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kAccountAssetRequestCacheKey));
}

// Asset parsing in three parts: the totals cases, holdings joined with the yield table, and the
// asset cache read across a restart and after removeAllCache.
TEST_F(AccountCacheTest, AssetAmountsAndHoldings) {
  logIn("10001");
  // The yield table the holdings take their yields from.
  KestrovaRateRequest rates;
  // The rate answer is given first so that holdings of item 1001 can take 4.5 and 1.2 from it.
  // Items that are not in this table get 0.
  answer(
      rates,
      R"({"ret":"0","ret_info":[{"item_id":"1001","yield_seven_days":"4.5","yield_ten_thousands":"1.2"}]})");
  ASSERT_TRUE(rates.rateDictionary());

  struct Case {
    const char* name;
    const char* json;
    double totalAsset;
    double totalIncome;
    double totalMoney;
  };
  // When all three amounts have values, assetTotalMoney is total_asset minus total_income minus
  // prepay_amount: 1000−20−30 = 950 and 100.5−20−3 = 77.5. A dash, empty text, null or a list
  // gives kNoValueMark for that total. In those cases the money comes out as 0.
  const std::vector<Case> cases = {
      {"texts", R"({"ret":"0","total_asset":"1000","total_income":"20","prepay_amount":"30"})", 1000, 20,
       950},
      {"dashes", R"({"ret":"0","total_asset":"--","total_income":"","prepay_amount":"0"})", kNoValueMark,
       kNoValueMark, 0},
      {"numbers are the same amounts",
       R"({"ret":"0","total_asset":100.5,"total_income":20,"prepay_amount":3})", 100.5, 20, 77.5},
      {"null and wrong types have no value",
       R"({"ret":"0","total_asset":[1],"total_income":null,"prepay_amount":"0"})", kNoValueMark, kNoValueMark,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestrovaAccountAssetRequest request;
    answer(request, c.json);
    auto model = request.accountAssetModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->assetTotalAsset, c.totalAsset);
    EXPECT_EQ(model->assetTotalIncome, c.totalIncome);
    EXPECT_EQ(model->assetTotalMoney, c.totalMoney);
    // None of these answers has item_asset, so the holdings list stays null rather than empty.
    EXPECT_FALSE(model->assetItemArray);
  }

  KestrovaAccountAssetRequest request;
  // The holdings list holds one money-fund object and one object sent with numbers. Between them
  // sit a text, a null and a list. Only the two objects become holdings, which is why the size
  // checked below is 2.
  answer(request, R"({"ret":"0","total_asset":"1000","total_income":"20","prepay_amount":"30","income":"1.5",
    "item_asset":[
      {"item_id":"1001","item_name":"货币基金","item_type":"1","display_flag":"1","asset":"900","newest_income":"--",
       "realtime_flag":"true","total_income":"20.5","newest_income_date":null,"finane_cycle":"30"},
      "not a holding", null, [1],
      {"item_id":"2002","item_type":"-1","asset":88,"newest_income":12,"e_annualized_rate_of_return":"5.2",
       "min_purchase_amount":"1000"}
    ]})");
  auto model = request.accountAssetModel();
  ASSERT_TRUE(model && model->assetItemArray);
  EXPECT_EQ(model->assetNeedPayIncome, 1.5);
  ASSERT_EQ(model->assetItemArray->size(), 2u);
  const auto& money = *(*model->assetItemArray)[0];
  EXPECT_EQ(money.itemName, "货币基金");
  EXPECT_TRUE(money.itemDisplay);
  // realtime_flag given as the text "true" sets itemNotRealTimeTA.
  EXPECT_TRUE(money.itemNotRealTimeTA);
  EXPECT_EQ(money.itemAsset, 900);
  // A dash here reads as kNoValueMark, unlike the dash in binded_cards, which reads as 0.
  EXPECT_EQ(money.itemNewestIncome, kNoValueMark);
  EXPECT_EQ(money.itemTotalIncome, 20.5);
  EXPECT_EQ(money.itemNewestIncomeDate, "");
  // finane_cycle is kept as text in productDuration.
  EXPECT_EQ(money.productDuration, "30");
  EXPECT_EQ(money.rateSevenDays, 4.5);
  EXPECT_EQ(money.rateTenThousands, 1.2);
  // item_type "1" is not bank-or-insurance, while "-1" in the second holding is.
  EXPECT_FALSE(money.isBankOrInsurance());
  const auto& bank = *(*model->assetItemArray)[1];
  EXPECT_EQ(bank.itemAsset, 88);  // sent as a number
  EXPECT_EQ(bank.itemNewestIncome, 12);
  EXPECT_EQ(bank.rateSevenDays, 0);  // not in the yield table
  EXPECT_EQ(bank.rateTenThousands, 0);
  // e_annualized_rate_of_return and min_purchase_amount arrive as text and read as numbers.
  EXPECT_EQ(bank.productRate, 5.2);
  EXPECT_EQ(bank.productMinAmount, 1000);
  EXPECT_TRUE(bank.isBankOrInsurance());

  // Only the last asset answer is read back: its money of 950 and the null date that was stored as
  // empty text.
  restart();
  auto cached = KestrovaAccountAssetRequest::getAccountAssetModelFromCache();
  ASSERT_TRUE(cached->assetItemArray);
  EXPECT_EQ(cached->assetTotalMoney, 950);
  EXPECT_EQ((*cached->assetItemArray)[0]->itemNewestIncomeDate, "");

  // After the clear, the asset cache reads as a model with no-value totals and zero money. The
  // rate table cache is gone as well.
  KestrovaRequest::removeAllCache();
  auto empty = KestrovaAccountAssetRequest::getAccountAssetModelFromCache();
  EXPECT_EQ(empty->assetTotalAsset, kNoValueMark);
  EXPECT_EQ(empty->assetTotalIncome, kNoValueMark);
  EXPECT_EQ(empty->assetTotalMoney, 0);
  EXPECT_FALSE(KestrovaRateRequest::getRateDicFromCache());
}

// Each case restarts, sets who is logged in and reads both caches. Only uid "10001", the one
// current when the answers were parsed, gets them back. "010001" names the same number with
// different text and is refused, so the uids are compared as text.
TEST_F(AccountCacheTest, TheAccountCachesAreReadOnlyForTheAccountTheyWereAnsweredFor) {
  logIn("10001");
  KestrovaAccountInfoRequest info;
  answer(info, kAccountInfo);
  ASSERT_TRUE(info.accountInfoItem());
  KestrovaAccountAssetRequest asset;
  answer(asset, R"({"ret":"0","total_asset":"1000","total_income":"20","prepay_amount":"30"})");
  ASSERT_TRUE(asset.accountAssetModel());

  struct Case {
    const char* who;
    std::optional<std::string> uid;  // none: nobody logged in
    bool reads;
  };
  for (const auto& c : std::vector<Case>{{"another account", "10002", false},
                                         {"nobody", std::nullopt, false},
                                         {"an account whose uid has the same digits", "010001", false},
                                         {"its own account", "10001", true}}) {
    SCOPED_TRACE(c.who);
    restart();
    if (c.uid) {
      logIn(*c.uid);
    } else {
      endSession(false);
    }
    const auto cachedInfo = KestrovaAccountInfoRequest::getAccountInfoItemFromCache();
    const auto cachedAsset = KestrovaAccountAssetRequest::getAccountAssetModelFromCache();
    // Both getters give a model even when the cache is refused, so only its content tells the
    // cases apart.
    ASSERT_TRUE(cachedInfo && cachedAsset);
    if (c.reads) {
      EXPECT_EQ(cachedInfo->itemDisplayName, "张三");
      EXPECT_EQ(cachedAsset->assetTotalAsset, 1000);
    } else {
      EXPECT_EQ(*cachedInfo, AccountInfoModel());
      // A refused asset cache reads like an empty one: no-value asset and zero money.
      EXPECT_EQ(cachedAsset->assetTotalAsset, kNoValueMark);
      EXPECT_EQ(cachedAsset->assetTotalMoney, 0);
    }
  }
}

// Writes both cache dictionaries straight into the store. The owner entry is left out, or is a
// number, a list or empty text. The test then restarts as 10001. None of these is read as
// belonging to 10001, not even the number 10001 itself.
TEST_F(AccountCacheTest, ACacheThatNamesNoAccountOrNotAsTextIsNobodys) {
  logIn("10001");
  auto& defaults = kit::UserDefaults::standard();
  struct Case {
    const char* what;
    kit::Value owner;  // null: no uid at all, as caches were stored before they named their account
  };
  for (const auto& c : std::vector<Case>{{"no uid", nullptr},
                                         {"a number", 10001},
                                         {"a list", kit::Value::array({"10001"})},
                                         {"empty text", ""}}) {
    SCOPED_TRACE(c.what);
    kit::Value infoCache = apitest::json(kAccountInfo);
    kit::Value assetCache = kit::Value{{"ret", "0"}, {"total_asset", "1000"}};
    // A null owner leaves the uid key out entirely rather than storing null.
    if (!c.owner.is_null()) {
      infoCache[kAccountCacheUidKey] = c.owner;
      assetCache[kAccountCacheUidKey] = c.owner;
    }
    defaults.setDictionary(kAccountInfoRequestCacheKey, infoCache);
    defaults.setDictionary(kAccountAssetRequestCacheKey, assetCache);
    restart();
    EXPECT_EQ(*KestrovaAccountInfoRequest::getAccountInfoItemFromCache(), AccountInfoModel());
    EXPECT_EQ(KestrovaAccountAssetRequest::getAccountAssetModelFromCache()->assetTotalAsset, kNoValueMark);
  }
}

// The answer is cached for the account whose session asked, never for whoever is logged in when it
// is read: once that session has ended it is not cached at all.
TEST_F(AccountCacheTest, AnAnswerReadAfterItsSessionEndedIsNotCached) {
  // Both answers arrive while 10001 is logged in. Their models are built only after 10002 logs in.
  // Neither key is written, and 10002 reads the default model.
  logIn("10001");
  KestrovaAccountInfoRequest info;
  answer(info, kAccountInfo);
  KestrovaAccountAssetRequest asset;
  answer(asset, R"({"ret":"0","total_asset":"1000"})");
  logIn("10002");
  info.accountInfoItem();
  asset.accountAssetModel();
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kAccountInfoRequestCacheKey));
  EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kAccountAssetRequestCacheKey));
  EXPECT_EQ(*KestrovaAccountInfoRequest::getAccountInfoItemFromCache(), AccountInfoModel());
}

// vaildAge is false only for is_age_valid "1". The values "0", empty, null and a missing key all
// give true.
TEST_F(ParserTest, ConstraintAndAuthenticationFlags) {
  struct Case {
    const char* json;
    bool vaildAge;
  };
  for (const auto& c : std::vector<Case>{{R"({"is_age_valid":"1"})", false},
                                         {R"({"is_age_valid":"0"})", true},
                                         {R"({"is_age_valid":""})", true},
                                         {R"({"is_age_valid":null})", true},
                                         {R"({})", true}}) {
    SCOPED_TRACE(c.json);
    KTAccountConstraintRequest request;
    answer(request, c.json);
    auto model = request.accountConstraint();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->vaildAge, c.vaildAge);
  }
  KTAccountConstraintRequest full;
  // has_risk_record "Y" counts as true. risk_level "4" reads as displayRisk 4.
  answer(full, R"({"is_risk_level_valid":"1","has_risk_record":"Y","risk_level":"4"})");
  EXPECT_TRUE(full.accountConstraint()->vaildRiskLevel);
  EXPECT_TRUE(full.accountConstraint()->hasRiskRecord);
  EXPECT_EQ(full.accountConstraint()->displayRisk, 4);
  EXPECT_EQ(AccountInfoModel::getRiskName(4), "平衡型");
  // Of the codes tried, only 4 has a risk name. Codes 0, 3, 5 and 8 give none.
  for (uint32_t code : {0u, 3u, 5u, 8u}) EXPECT_FALSE(AccountInfoModel::getRiskName(code)) << code;

  KestrovaUserAuthenticateRequest auth;
  // The same request object is answered three times. sign_status "2" gives true and "1" gives
  // false. A nonzero result code gives false even with "2", so the earlier answer does not stick.
  answer(auth, R"({"ret":"0","sign_status":"2"})");
  EXPECT_TRUE(auth.hasFenzoAuthenticate());
  answer(auth, R"({"ret":"0","sign_status":"1"})");
  EXPECT_FALSE(auth.hasFenzoAuthenticate());
  answer(auth, R"({"ret":"0","sign_status":"2"})", 900001);
  EXPECT_FALSE(auth.hasFenzoAuthenticate());

  KestrovaGetIdentifyStatusRequest cert;
  answer(cert, R"({"auth_status":"3"})");
  EXPECT_EQ(cert.authStatus(), 3);
  // With result code 1, authStatus is -1 whatever auth_status the body holds.
  answer(cert, R"({"auth_status":"3"})", 1);
  EXPECT_EQ(cert.authStatus(), -1);
}

// Complete-info parsing. qzn_is_repaired "0" gives hasCompleted 0, while the number 2 in
// qzn_is_authed gives hasAuthenticated 1. who1_list gives two header questions, and the empty
// type1_list leaves the footer list null. Each form field gives its val text and an editable flag
// from enable "1". The null certificate_code gives "" and false.
TEST_F(ParserTest, CompleteInfo) {
  KestrovaUserCompleteInfoRequest request;
  answer(request, R"({"display_name":"张三","login_name":"zs","qzn_is_repaired":"0","qzn_is_authed":2,
    "who1_list":["我的","父亲的"],"type1_list":[],"token":"tk",
    "form":{"true_name":{"val":"张三","enable":"1"},"certificate_code":null,"question1":{"val":"小学","enable":"0"}},
    "display":{"post_info":{"noise_values":"n","index":"9"}}})");
  auto item = request.completeInfoItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->displayName, "张三");
  EXPECT_EQ(item->hasCompleted, 0);
  EXPECT_EQ(item->hasAuthenticated, 1);  // a number counts as empty
  ASSERT_TRUE(item->questionHeaderArray);
  EXPECT_EQ(item->questionHeaderArray->size(), 2u);
  EXPECT_FALSE(item->questionFooterArray);
  EXPECT_EQ(item->trueName, "张三");
  EXPECT_TRUE(item->canChangeTrueName);
  EXPECT_EQ(item->identifyCode, "");
  EXPECT_FALSE(item->canChangeIdentifyCode);
  EXPECT_EQ(item->question, "小学");
  EXPECT_FALSE(item->canChangeQuestion);
  EXPECT_EQ(item->token, "tk");
  EXPECT_EQ(item->noise, "n");
  EXPECT_EQ(item->securityIndex, "9");

  // A null form and a text display still yield a model. With qzn_is_repaired missing, hasCompleted
  // reads 1.
  answer(request, R"({"form":null,"display":"x"})");
  item = request.completeInfoItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->hasCompleted, 1);
  EXPECT_EQ(item->trueName, "");
  // A top-level array is not an object, so no model is built.
  answer(request, R"([1,2])");
  EXPECT_FALSE(request.completeInfoItem());
}

TEST_F(ParserTest, UploadAnswer) {
  auto upload = std::make_shared<KestrovaUploadRequest>();
  // When is_upload_success is "1", the img_id is exposed. When it is "0", imageId gives nothing
  // even though img_id is present.
  answer(*upload, R"({"ret":"0","is_upload_success":"1","img_id":"IMG-7"})");
  EXPECT_TRUE(upload->successUpload());
  EXPECT_EQ(upload->imageId(), "IMG-7");
  answer(*upload, R"({"ret":"0","is_upload_success":"0","img_id":"IMG-7"})");
  EXPECT_FALSE(upload->successUpload());
  EXPECT_FALSE(upload->imageId());
}

}  // namespace
