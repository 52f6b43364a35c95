// Changing the avatar: the passport's answer decides whether the picture is kept.
#include <gtest/gtest.h>

#include "app/account/SessionTestSupport.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

// Before each test the header image setting is cleared and observers are added for the upload
// success and failure notifications, each appending the notification's name and object to posted.
class AvatarUploadTest : public sessiontest::SessionTest {
 protected:
  void SetUp() override {
    sessiontest::SessionTest::SetUp();
    kit::UserDefaults::standard().removeObjectForKey(kHeaderImageKey);
    for (const char* name : {AccountImageDidUpload_Notification, AccountImageDidFailUpload_Notification}) {
      tokens_.push_back(kit::NotificationCenter::defaultCenter().addObserver(
          name, [this](const kit::Notification& n) { posted.push_back({n.name, n.object}); }));
    }
  }
  void TearDown() override {
    tokens_.clear();
    kit::UserDefaults::standard().removeObjectForKey(kHeaderImageKey);
    sessiontest::SessionTest::TearDown();
  }
  // Cleared in TearDown before the base fixture's TearDown.
  std::vector<kit::ObserverToken> tokens_;
};

}  // namespace

// An answer with errno 0, or with no errno at all, keeps the picture; a nonzero errno, even as a
// string, or an HTTP 500 does not.
TEST_F(AvatarUploadTest, OnlyAnAcceptedUploadKeepsThePicture) {
  const struct {
    Answer answer;
    bool kept;
  } cases[] = {
      {Answer::json(R"({"errno":0})"), true},
      {Answer::json(R"({"errmsg":"ok"})"), true},
      {Answer::json(R"({"errno":3,"errmsg":"refused"})"), false},
      {Answer::json(R"({"errno":"140001"})"), false},
      {Answer{500, {}, "down"}, false},
  };
  holdCurrentAccount("880001", "ticket");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.body);
    posted.clear();
    kit::UserDefaults::standard().removeObjectForKey(kHeaderImageKey);
    service.on("POST", "/v2/koru/center/setportrait", c.answer);
    manager.uploadAccountImage(std::make_shared<kit::Image>(8, 8));
    // Waits for either notification to arrive.
    ASSERT_TRUE(tester.pumpUntil([&] {
      return count(AccountImageDidUpload_Notification) + count(AccountImageDidFailUpload_Notification) > 0;
    }));
    // One more second, so a late second notification would still be counted.
    tester.pump(1);
    EXPECT_EQ(count(AccountImageDidUpload_Notification), c.kept ? 1u : 0u);
    EXPECT_EQ(count(AccountImageDidFailUpload_Notification), c.kept ? 0u : 1u);
    EXPECT_EQ(std::filesystem::exists(AccountManager::storedAvatarFile()), c.kept);
    EXPECT_FALSE(kit::UserDefaults::standard().objectForKey(kHeaderImageKey)) << "kept out of the settings";
    // Removed so the next case starts without a stored avatar.
    std::filesystem::remove(AccountManager::storedAvatarFile());
  }
}
