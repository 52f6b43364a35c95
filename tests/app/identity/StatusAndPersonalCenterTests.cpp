// The real-name status screen for each account and audit state, and the personal centre's sections,
// rows and avatar change, with the account info read from the sample service.
#include <gtest/gtest.h>

#include <vector>

#include "account/KTRealNameAuthenticationViewController.h"
#include "account/PersonalCenterCell.h"
#include "account/PersonalCenterViewController.h"
#include "account/RealNameTableViewCell.h"
#include "account/UploadCardViewController.h"
#include "addresses/EditContactsController.h"
#include "addresses/MyAddressViewController.h"
#include "app/account/SessionTestSupport.h"
#include "app/identity/IdentityTestSupport.h"
#include "cards/MyCardViewController.h"
#include "kit/device/Camera.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/ImagePickerController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "support/RecordingNavigator.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// Each test starts with the shared camera and album fakes reset and account "880001" held in the
// session, so a screen reads only what the test's own account() call answers.
class IdentityScreensTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
    holdCurrentAccount("880001", "T-ID");
  }
  // The fakes are reset again before the base tear-down, so an unavailable or refused camera set
  // by one test never reaches the next.
  void TearDown() override {
    kit::Camera::shared()->reset();
    kit::PhotoAlbum::shared()->reset();
    SessionTest::TearDown();
  }
  // The account the service describes, read into the session owner.
  void account(bool authenticated, int audit, const std::string& idNo = "110101199001011234") {
    // The audit state goes into the JSON as a string, so account(true, 4) answers
    // "idcard_audit_status":"4"; tests call account() again mid-test to change what a reloaded
    // screen reads.
    service.on("GET", "/app/user/get_account_info/",
               Answer::json(R"({"ret":"0","display_name":"王小明","login_name":"xiaoming","risk_type":"4",)"
                            R"("risk_level":"平衡型","idcard_audit_status":")" +
                            std::to_string(audit) + R"(","id_no":")" + idNo + R"("})"));
    // The sign status decides authentication: "2" for an authenticated account, "1" otherwise.
    service.on("GET", "/app/0/user/0/get_user_auth_status/0",
               Answer::json(authenticated ? R"({"ret":"0","sign_status":"2"})" : R"({"ret":"0","sign_status":"1"})"));
    service.on("GET", "/app/0/user/0/info_repair/0", Answer::json(R"({"ret":"0","qzn_is_authed":"1"})"));
    // The info update is asynchronous, so the helper pumps until its callback has run; a failing
    // ASSERT_TRUE here returns only from this helper, not from the test.
    bool done = false;
    manager.updateAccountInfo([&](const std::optional<kit::Error>&, std::shared_ptr<AccountInfoModel>) { done = true; });
    ASSERT_TRUE(tester.pumpUntil([&] { return done; }));
  }
  template <class Screen>
  Screen* top() const {
    // dynamic_cast yields null when the top screen is of another type, so ASSERT_TRUE(top<X>())
    // checks both that something was pushed and what it is.
    return dynamic_cast<Screen*>(root->viewControllers().back().get());
  }
  // The texts of the table's rows, in order: "title=content".
  static std::vector<std::string> rows(kit::TableView& table) {
    // Every row is built through the table's own data source, as the table would build it; cells
    // of other types are left out, and personal-centre rows give only their title, with no "=".
    std::vector<std::string> out;
    for (int s = 0; s < table.numberOfSections(); ++s) {
      for (int r = 0; r < table.numberOfRows(s); ++r) {
        auto cell = table.dataSource()->cellForRow(table, kit::IndexPath{s, r});
        if (auto* row = dynamic_cast<RealNameTableViewCell*>(cell.get())) {
          out.push_back(row->titleLabel()->text() + "=" + row->contentLabel()->text());
        } else if (auto* item = dynamic_cast<PersonalCenterCell*>(cell.get())) {
          out.push_back(item->titleLabel()->text());
        }
      }
    }
    return out;
  }
  // The screens of other features the identity screens open come from here.
  testsupport::ScopedNavigator navigator;
};

// --- Real-name status ----------------------------------------------------------------------------------

class RealNameTest : public IdentityScreensTest {
 protected:
  // The push is not animated and the half-second pump lets the screen load and fill its table
  // before the test reads it.
  std::shared_ptr<KTRealNameAuthenticationViewController> open() {
    auto screen = std::make_shared<KTRealNameAuthenticationViewController>();
    screen->setTitle("实名认证");
    root->pushViewController(screen, false);
    tester.pump(0.5);
    return screen;
  }
};

// One screen per state: "head" is the heading shown, "rows" the status rows, "button" the one
// action button expected (nullopt for none) and "notice" whether the rejection notice shows. For
// example, audit 4 shows "失败" with the upload button and the notice, while the unknown state 7
// leaves the content empty and offers no button.
TEST_F(RealNameTest, TheStatusForEachAccountAndAuditState) {
  const struct {
    bool authenticated;
    int audit;
    std::string head;
    std::vector<std::string> rows;
    std::optional<std::string> button;
    bool notice;
  } cases[] = {
      {false, 1, "未实名认证", {}, "马上实名认证", false},
      {true, 0, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核=未上传"}, "上传身份证照片", false},
      {true, 1, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核=未上传"}, "上传身份证照片", false},
      {true, 2, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核=进行中"}, std::nullopt, false},
      {true, 3, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核=已审核"}, std::nullopt, false},
      {true, 4, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核=失败"}, "上传身份证照片", true},
      {true, 7, "已实名认证", {"真实姓名=王小明", "证件号码=110***********1234", "证件审核="}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // A failure names its case, for example "1 4" for an authenticated account with audit state 4.
    SCOPED_TRACE(std::to_string(c.authenticated) + " " + std::to_string(c.audit));
    account(c.authenticated, c.audit);
    auto screen = open();
    EXPECT_TRUE(tester.isShown(c.head));
    // The unauthenticated screen has a single section and no RealNameTableViewCell rows, so its
    // expected row list is empty.
    EXPECT_EQ(screen->authenTableView()->numberOfSections(), c.authenticated ? 2 : 1);
    EXPECT_EQ(rows(*screen->authenTableView()), c.rows);
    // A nullopt button compares unequal to either text, so both buttons must then be absent.
    EXPECT_EQ(tester.isShown("马上实名认证"), c.button == "马上实名认证");
    EXPECT_EQ(tester.isShown("上传身份证照片"), c.button == "上传身份证照片");
    EXPECT_EQ(tester.isShown(KTRealNameAuthenticationViewController::kRejectedNotice), c.notice);
    // Back to the root between cases, so each case opens a fresh screen on the new account.
    root->popToRootViewController(false);
    tester.pump(0.5);
  }
}

// The first three and last four characters frame eleven asterisks. An 18-digit number keeps "110"
// and "1234", and the 8-character "1234abcd" still shows "123" plus "abcd" although no character
// is hidden by then; at 7 characters or fewer the result is empty.
TEST(RealNameMasking, IdNumbersShowTheirEndsAroundElevenAsterisks) {
  const struct {
    std::string number, shown;
  } cases[] = {
      {"110101199001011234", "110***********1234"},
      {"110101900101123", "110***********1123"},
      {"1234abcd", "123***********abcd"},
      {"1234567", ""},  // too short to mask: nothing rather than the number
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KTRealNameAuthenticationViewController::maskedIdNumber(c.number), c.shown);
}

// The account moves to audit state 2 before the upload reports success, so the status screen the
// upload returns to must show that state's "进行中" and drop the upload button.
TEST_F(RealNameTest, TheUploadButtonOpensTheUploadAndItsSuccessComesBackToTheNewState) {
  account(true, 1);
  auto screen = open();
  tester.tap("上传身份证照片");
  tester.pump(1);
  ASSERT_TRUE(top<UploadCardViewController>());
  account(true, 2);  // the audit has started meanwhile
  screen->successUploadCard();
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back(), screen);
  EXPECT_TRUE(tester.isShown("进行中"));
  EXPECT_FALSE(tester.isShown("上传身份证照片"));
}

// The cancelled upload also returns to the status screen. Then, with an unauthenticated account,
// the gate button creates an account-card manager entered for real-name; the final pump waits for
// that manager's account work so none of it runs after the test.
TEST_F(RealNameTest, LeavingTheUploadComesBackAndAnUnauthenticatedUserGoesThroughTheGate) {
  account(true, 4);
  auto screen = open();
  tester.tap("上传身份证照片");
  tester.pump(1);
  ASSERT_TRUE(top<UploadCardViewController>());
  screen->cancelUploadCard();
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back(), screen);

  account(false, 1);
  screen->reloadData();
  tester.tap("马上实名认证");
  ASSERT_TRUE(screen->accountCardManager());
  EXPECT_EQ(screen->accountCardManager()->intoType(), KTIntoTypeRealName);
  tester.pumpUntil([] { return !AccountManager::hasWorkInFlight(); });
}

// --- Personal centre ------------------------------------------------------------------------------------

class PersonalCenterTest : public IdentityScreensTest {
 protected:
  // The overlay is checked before any pump, since it must be up as soon as the push happens; the
  // test then waits until every overlay on the view has stopped showing.
  std::shared_ptr<PersonalCenterViewController> open() {
    auto screen = PersonalCenterViewController::create();
    root->pushViewController(screen, false);
    // Loading shows the overlay until the account info is in.
    EXPECT_FALSE(kit::ProgressOverlay::overlaysOn(*screen->view()).empty());
    EXPECT_TRUE(tester.pumpUntil([&] {
      for (const auto& overlay : kit::ProgressOverlay::overlaysOn(*screen->view()))
        if (overlay->isShowing()) return false;
      return true;
    }));
    tester.pump(0.5);
    return screen;
  }
  // Pops everything above the centre without animation, so the next tap lands on the centre again.
  void backToCentre(const std::shared_ptr<PersonalCenterViewController>& screen) {
    root->popToViewController(screen.get(), false);
    tester.pump(0.5);
  }
};

// Titles come from the localization keys, so the expected rows follow whatever the strings table
// holds. An authenticated account gets 4 sections and 7 rows; without it the account-info and
// address rows go and one section with them, leaving 5 rows in 3 sections.
TEST_F(PersonalCenterTest, SectionsFollowTheRealNameFlag) {
  const std::string name = kit::localizedString("personal_center_user_name");
  const std::string head = kit::localizedString("personal_center_head_title");
  const std::string risk = kit::localizedString("personal_center_risk_type");
  const std::string real = kit::localizedString("personal_center_authencication");
  const std::string info = kit::localizedString("personal_center_account_info");
  const std::string cards = kit::localizedString("personal_center_bankcard_count");
  const std::string address = kit::localizedString("personal_center_address");

  account(true, 1);
  auto screen = open();
  auto& table = *screen->personCenterTableView();
  EXPECT_EQ(table.numberOfSections(), 4);
  EXPECT_EQ(rows(table), (std::vector<std::string>{head, name, risk, real, info, cards, address}));
  EXPECT_TRUE(tester.isShown("xiaoming"));
  EXPECT_TRUE(tester.isShown("平衡型"));
  EXPECT_TRUE(tester.isShown(kit::localizedString("personal_center_authencication_yes")));

  account(false, 1);
  // Only the table reloads; the screen stays open and must re-read the new account state.
  table.reloadData();
  EXPECT_EQ(table.numberOfSections(), 3);
  EXPECT_EQ(rows(table), (std::vector<std::string>{head, name, risk, real, cards}));
  EXPECT_TRUE(tester.isShown(kit::localizedString("personal_center_authencication_no")));
}

// The avatar row is 60 high and the others 44. The avatar row shows its image and top line, with
// its bottom line indented 15; the user-name row has no arrow, no selection, no top line and a
// full-width bottom line; row (2, 0) shows both lines, its bottom line full width.
TEST_F(PersonalCenterTest, RowsLookAsTheirPlaceAsks) {
  account(true, 1);
  auto screen = open();
  auto& table = *screen->personCenterTableView();
  auto cellAt = [&](int s, int r) {
    return std::dynamic_pointer_cast<PersonalCenterCell>(table.dataSource()->cellForRow(table, kit::IndexPath{s, r}));
  };
  EXPECT_EQ(table.delegate()->heightForRow(table, kit::IndexPath{0, 0}), 60);
  EXPECT_EQ(table.delegate()->heightForRow(table, kit::IndexPath{0, 1}), 44);
  auto avatar = cellAt(0, 0);
  ASSERT_TRUE(avatar->headerImageView());
  EXPECT_FALSE(avatar->headerImageView()->isHidden());
  EXPECT_TRUE(avatar->detailLabel()->isHidden());
  EXPECT_FALSE(avatar->topLine()->isHidden());
  EXPECT_DOUBLE_EQ(avatar->bottomLine()->frame().origin.x, 15);
  auto user = cellAt(0, 1);
  EXPECT_TRUE(user->moreImageView()->isHidden());
  EXPECT_EQ(user->selectionStyle(), kit::TableViewCellSelectionStyle::None);
  EXPECT_TRUE(user->topLine()->isHidden());
  EXPECT_DOUBLE_EQ(user->bottomLine()->frame().origin.x, 0);
  auto single = cellAt(2, 0);
  EXPECT_FALSE(single->topLine()->isHidden());
  EXPECT_DOUBLE_EQ(single->bottomLine()->frame().origin.x, 0);
}

// Each titled row must push its own feature's screen; backToCentre returns before the next tap, so
// top<...>() always sees the screen of the last tap.
TEST_F(PersonalCenterTest, EachRowOpensItsScreen) {
  account(true, 1);
  auto screen = open();
  tester.tap("xiaoming");  // the user name opens nothing
  tester.pump(0.5);
  EXPECT_EQ(root->viewControllers().back(), screen);

  tester.tap(kit::localizedString("personal_center_authencication"));
  tester.pump(0.5);
  ASSERT_TRUE(top<KTRealNameAuthenticationViewController>());
  EXPECT_EQ(top<KTRealNameAuthenticationViewController>()->title(), "实名认证");
  backToCentre(screen);
  tester.tap(kit::localizedString("personal_center_account_info"));
  tester.pump(0.5);
  EXPECT_TRUE(top<EditContactsController>());
  backToCentre(screen);
  tester.tap(kit::localizedString("personal_center_bankcard_count"));
  tester.pump(0.5);
  EXPECT_TRUE(top<MyCardViewController>());
  backToCentre(screen);
  tester.tap(kit::localizedString("personal_center_address"));
  tester.pump(0.5);
  EXPECT_TRUE(top<MyAddressViewController>());
  backToCentre(screen);

  // The risk row: the risk result once it is there; until then a notice.
  tester.tap(kit::localizedString("personal_center_risk_type"));
  // The result screen is registered only after this first tap, so here the row can only show the
  // notice.
  EXPECT_TRUE(tester.isShown(PersonalCenterViewController::kComingSoon));
  auto result = std::make_shared<kit::ViewController>();
  navigator->on<screens::RiskEvaluationResult>([result](const screens::RiskEvaluationResult&) { return result; });
  tester.pump(3.5);
  tester.tap(kit::localizedString("personal_center_risk_type"));
  tester.pump(0.5);
  EXPECT_EQ(root->viewControllers().back(), result);
}

// With the flag off, the cards row moves into the third section and must still open the cards
// screen.
TEST_F(PersonalCenterTest, WithoutTheFlagTheThirdSectionIsTheCards) {
  account(false, 1);
  auto screen = open();
  tester.tap(kit::localizedString("personal_center_bankcard_count"));
  tester.pump(0.5);
  EXPECT_TRUE(top<MyCardViewController>());
}

// Picking a photo presents the picker, and the dismissed picker hands a picture to the upload,
// which is stalled so the uploading flag can be seen; the flag must clear only after the answer is
// released. Then exactly one portrait request went out.
TEST_F(PersonalCenterTest, AnAvatarFromTheCameraOrWithoutOneTheAlbumGoesToTheSessionOwner) {
  account(true, 1);
  service.on("POST", "/v2/koru/center/setportrait", Answer::json(R"({"errno":0})"));
  auto screen = open();
  // The upload's answer is held until the screen was seen waiting for it.
  service.stall("POST", "/v2/koru/center/setportrait");
  kit::Camera::shared()->setAvailable(false);  // "拍照" without a camera opens the album
  // The album holds one 300 x 200 coded picture, the one pickPhoto(0) picks.
  kit::PhotoAlbum::shared()->setPhotos({identitytest::codedPicture(300, 200)});
  tester.tap(kit::localizedString("personal_center_head_title"));
  tester.pump(0.5);
  tester.tap("拍照");
  tester.pump(1);
  auto* picker = dynamic_cast<kit::ImagePickerController*>(root->presentedViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), kit::PictureSource::Kind::PhotoLibrary);
  EXPECT_TRUE(picker->allowsEditing());
  picker->pickPhoto(0);
  tester.pump(1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(kit::Application::shared().statusBarStyle(), kit::StatusBarStyle::LightContent);
  // The square the picker kept went up; the answer arrives by notification.
  EXPECT_TRUE(screen->isUploadingArvartar());
  service.releaseStalled();
  ASSERT_TRUE(tester.pumpUntil([&] { return !screen->isUploadingArvartar(); }));
  EXPECT_TRUE(tester.isShown(PersonalCenterViewController::kAvatarDone));
  EXPECT_EQ(received("POST", "/v2/koru/center/setportrait").size(), 1u);
  ASSERT_TRUE(manager.accountImage());
  EXPECT_EQ(manager.accountImage()->pixelWidth(), 200);  // the kept square
}

// The two outcome notifications are posted with no upload running; the screen answers each with
// its toast, and success clears the uploading flag. The pauses let each toast go before the next
// check.
TEST_F(PersonalCenterTest, UploadOutcomesAndNoNetwork) {
  account(true, 1);
  auto screen = open();
  kit::NotificationCenter::defaultCenter().post(AccountImageDidFailUpload_Notification);
  EXPECT_TRUE(tester.isShown("修改头像失败"));
  tester.pump(3.5);
  kit::NotificationCenter::defaultCenter().post(AccountImageDidUpload_Notification);
  EXPECT_TRUE(tester.isShown("修改头像成功"));
  EXPECT_FALSE(screen->isUploadingArvartar());
  tester.pump(3.5);

  // Forced flags of 0 mean no network: the avatar row then shows the no-network text instead of
  // the source sheet, and a direct upload call does not start one.
  kit::Reachability::forceFlags(std::optional<uint32_t>(0u));
  tester.tap(kit::localizedString("personal_center_head_title"));
  EXPECT_TRUE(tester.isShown(kit::localizedString("no_network_string")));
  EXPECT_FALSE(tester.isShown("从相册选择"));
  screen->uploadAvartarImage(identitytest::codedPicture(10, 10));
  EXPECT_FALSE(screen->isUploadingArvartar());
}

// With camera access denied, the avatar row shows the settings hint and no sheet, so the album is
// not offered either.
TEST_F(PersonalCenterTest, ARefusedCameraOffersNoChoice) {
  account(true, 1);
  open();
  kit::Camera::shared()->setAuthorizationStatus(kit::CaptureAccess::Denied);
  tester.tap(kit::localizedString("personal_center_head_title"));
  tester.pump(0.5);
  EXPECT_TRUE(tester.isShown("请在设备的“设置-隐私-相机”中允许访问相机。"));
  EXPECT_FALSE(tester.isShown("从相册选择"));
}

}  // namespace
