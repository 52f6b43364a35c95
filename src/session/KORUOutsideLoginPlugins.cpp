/*
 * Implements the login screen's optional plugins. One macro generates the four web-login plugins;
 * each pushes its outside-account page onto the login screen's navigation and answers the web page
 * at once. The Sina single-sign-on plugin is a process-wide singleton that keeps the latest
 * command, drives the Weibo SDK, and answers when the SDK reports back, presenting the binding
 * page on success. The device-token plugin asks the login service and posts the login model only
 * if the session has not changed in the meantime.
 */
#include "session/KORUOutsideLoginPlugins.h"

#include "api/SessionMark.h"
#include "kit/foundation/ApplicationNotifications.h"
#include "kit/ui/NavigationController.h"
#include "passport/KORULoginModel.h"
#include "passport/KORULoginService.h"
#include "passport/KORUMainManager.h"
#include "session/KORUOutsideLoginPages.h"
#include "session/SinaSSOViewController.h"

namespace kestrova {

using Command = koru::KORUInvokeCommand;


void KORUOutsideLoginPlugin::openWebLoginPage(const Command& command,
                                              const std::shared_ptr<kit::ViewController>& page) {
  // If the login screen is gone or has no navigation controller, nothing is pushed, but the
  // command is still answered with success.
  if (auto login = loginViewController()) {
    if (auto* nav = login->navigationController()) nav->pushViewController(page, true);
  }
  toCallBackSuccessWithCommand(command);
}

// Each web-login plugin opens its page for the hub's address of that service.
#define KORU_WEB_LOGIN_PLUGIN(Plugin, Page, urlOperation)                                          \
  Plugin::Plugin() {                                                                               \
    registerCommand(kCommand, [this](const Command& command) {                                     \
      openWebLoginPage(command, std::make_shared<Page>(                                            \
                                    koru::KORUMainManager::sharedManager().urlOperation()));       \
    });                                                                                            \
  }

// Each line expands to that plugin's constructor, which registers its kCommand; the page's address
// is read from the shared manager when the command runs, not when the plugin is made.
KORU_WEB_LOGIN_PLUGIN(KORUQzoneLoginPlugin, KORUQzoneLoginViewController, qqLoginUrl)
KORU_WEB_LOGIN_PLUGIN(KORUSinaWeiboLoginPlugin, KORUSinaWeiboLoginViewController, sinaLoginUrl)
KORU_WEB_LOGIN_PLUGIN(KORURenRenLoginPlugin, KORURenRenLoginViewController, renrenLoginUrl)
KORU_WEB_LOGIN_PLUGIN(KORUTXWeiboLoginPlugin, KORUTXWeiboLoginViewController, qqWeiboLoginUrl)

#undef KORU_WEB_LOGIN_PLUGIN

// --- Sina Weibo single sign-on ------------------------------------------------------------------

std::shared_ptr<KORUSinaSSOLoginPlugin> KORUSinaSSOLoginPlugin::sharedPlugin() {
  // A function-local static is created once, even under concurrent first calls; the constructor is
  // private, so new is used instead of make_shared.
  static const std::shared_ptr<KORUSinaSSOLoginPlugin> shared = [] {
    std::shared_ptr<KORUSinaSSOLoginPlugin> plugin(new KORUSinaSSOLoginPlugin());
    // Observation starts only after the shared_ptr exists, because weak_from_this would be empty
    // inside the constructor.
    plugin->observeApplication();
    return plugin;
  }();
  return shared;
}

KORUSinaSSOLoginPlugin::KORUSinaSSOLoginPlugin() {
  registerCommand(kCommand, [this](const Command& command) {
    // Only the latest command is kept; a second request before the SDK answers replaces the first,
    // and this plugin then never answers the first.
    sinaSSOCommand_ = command;
    login();
  });
}

KORUSinaSSOLoginPlugin::~KORUSinaSSOLoginPlugin() = default;

void KORUSinaSSOLoginPlugin::observeApplication() {
  auto& center = kit::NotificationCenter::defaultCenter();
  std::weak_ptr<koru::KORUPlugin> weak = weak_from_this();
  // The observers reach the plugin only through a weak reference, so the notification center's
  // handlers do not keep it alive.
  auto self = [weak] { return std::static_pointer_cast<KORUSinaSSOLoginPlugin>(weak.lock()); };
  willEnterForeground_ =
      center.addObserver(kit::kApplicationWillEnterForegroundNotification, [self](const kit::Notification&) {
        if (auto plugin = self()) plugin->applicationWillEnterForeground();
      });
  didBecomeActive_ =
      center.addObserver(kit::kApplicationDidBecomeActiveNotification, [self](const kit::Notification&) {
        if (auto plugin = self()) plugin->applicationDidBecomeActive();
      });
}

std::shared_ptr<SinaWeibo> KORUSinaSSOLoginPlugin::sinaWeibo() {
  if (!sinaWeibo_) {
    // When there are no settings, nothing is cached, and each later call tries again.
    if (auto settings = SinaWeiboSettings::fromEnvironment()) {
      std::weak_ptr<SinaWeiboDelegate> delegate =
          std::static_pointer_cast<KORUSinaSSOLoginPlugin>(shared_from_this());
      sinaWeibo_ = makeSinaWeibo(*settings, delegate);
    }
  }
  return sinaWeibo_;
}

void KORUSinaSSOLoginPlugin::login() {
  auto weibo = sinaWeibo();
  if (!weibo) {
    // Without the SDK (or its settings) there is nobody to sign on with: the page hears so at once.
    if (sinaSSOCommand_) toCallBackErrorWithCommand(*sinaSSOCommand_);
    return;
  }
  // Logs out first, so each request starts the SDK's login from a logged-out state.
  weibo->logOut();
  weibo->logIn();
}

void KORUSinaSSOLoginPlugin::applicationWillEnterForeground() {}

void KORUSinaSSOLoginPlugin::applicationDidBecomeActive() {
  // Forwards activation only if the SDK object already exists, so the app becoming active never
  // creates it.
  if (sinaWeibo_) sinaWeibo_->applicationDidBecomeActive();
}

void KORUSinaSSOLoginPlugin::sinaweiboDidLogIn(SinaWeibo&) {
  auto page = std::make_shared<SinaSSOViewController>();
  page->setLoginPlugin(std::static_pointer_cast<KORUSinaSSOLoginPlugin>(shared_from_this()));
  // Without a login screen, the binding page is made but never shown, and the command still gets
  // success.
  if (auto login = loginViewController()) login->presentViewController(page, true);
  if (sinaSSOCommand_) toCallBackSuccessWithCommand(*sinaSSOCommand_);
}

void KORUSinaSSOLoginPlugin::sinaweiboLogInDidFailWithError(SinaWeibo&, const kit::Error&) {
  if (sinaSSOCommand_) toCallBackErrorWithCommand(*sinaSSOCommand_);
}

void KORUSinaSSOLoginPlugin::resetForTesting() {
  sinaWeibo_.reset();
  sinaSSOCommand_.reset();
  setLoginViewController({});
}

// --- Device-token login -------------------------------------------------------------------------

KORUDeviceTokenLoginPlugin::KORUDeviceTokenLoginPlugin() {
  registerCommand(kCommand, [this](const Command& command) {
    std::weak_ptr<koru::KORUPlugin> weak = weak_from_this();
    // The session mark is taken when the request starts, so it can be compared with the current
    // session when the answer arrives.
    koru::KORUMainManager::sharedManager().loginService().loginWithDeviceId(
        [weak, command, session = currentSessionMark()](const kit::Value& answer) {
          // The page that asked has gone, or someone logged in (or out) while the answer was on its
          // way: that session is not to be replaced.
          auto plugin = weak.lock();
          if (!plugin) return;
          if (!isCurrentSession(session)) return plugin->toCallBackErrorWithCommand(command);
          auto model = koru::KORULoginModel::initWithDictionary(answer);
          // The login model is broadcast before the page hears of success.
          kit::NotificationCenter::defaultCenter().post(koru::kLoginSucceedNotification, model);
          plugin->toCallBackSuccessWithCommand(command);
        },
        [weak, command](const kit::Value&) {
          // Failure is forwarded only while the plugin is alive; no session check is needed
          // because nothing is replaced.
          if (auto plugin = weak.lock()) plugin->toCallBackErrorWithCommand(command);
        });
  });
}

}  // namespace kestrova
