#pragma once
// The ways of sharing, one component each, and the manager that picks the component for a platform
// type by its name ("VRSocialShareComponent_" and a word). Components hold no state: one is made per
// share. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "social/VRSocialShareContent.h"
#include "social/VRSocialTypes.h"

namespace social {

class VRSocialBaseViewController;

class VRSocialShareInterface {
 public:
  virtual ~VRSocialShareInterface() = default;
  // Share without a menu.
  virtual void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                                 VRSocialResultBlock result) = 0;
  // Share chosen in `menu`, which the component closes or replaces by its next screen.
  virtual void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                                 std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) = 0;
  // Whether the component opens the compose screen for one platform (only the server-side one).
  virtual bool respondsToShareForEditView() const { return false; }
  virtual void shareForEditViewWithPlatform(const std::string& /*platform*/,
                                            std::shared_ptr<VRSocialShareContent> /*content*/,
                                            VRSocialResultBlock /*result*/) {}
};

class VRSocialShareManager {
 public:
  // A new component for the platform type, or none.
  static std::shared_ptr<VRSocialShareInterface> getShareInstanceWithPlatformType(const std::string& platform);
  // The word the component's name ends with ("" when none).
  static std::string componentNameForPlatformType(const std::string& platform);
};

// Copies the link to the pasteboard.
class VRSocialShareComponent_copy : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                         VRSocialResultBlock result) override;
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
};

// Opens the compose screen for every authorizable service.
class VRSocialShareComponent_multi : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string&, std::shared_ptr<VRSocialShareContent>, VRSocialResultBlock) override {}
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
};

// Text message and mail through the device's composers.
class VRSocialShareComponent_localmedia : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                         VRSocialResultBlock result) override;
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
};

// The open API after authorization.
class VRSocialShareComponent_thirdplatform : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                         VRSocialResultBlock result) override;
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
  bool respondsToShareForEditView() const override { return true; }
  void shareForEditViewWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                                    VRSocialResultBlock result) override;
};

// The WeChat app.
class VRSocialShareComponent_weixin : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                         VRSocialResultBlock result) override;
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
};

// The QQ app (friends and Qzone).
class VRSocialShareComponent_qq : public VRSocialShareInterface {
 public:
  void shareWithPlatform(const std::string& platform, std::shared_ptr<VRSocialShareContent> content,
                         VRSocialResultBlock result) override;
  void shareForShareMenu(std::shared_ptr<VRSocialBaseViewController> menu, const std::string& platform,
                         std::shared_ptr<VRSocialShareContent> content, VRSocialResultBlock result) override;
};

}  // namespace social
