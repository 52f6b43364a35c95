#pragma once
// The gate before paying without a card of one's own. It asks the service whether the user has
// opened an account; by the entry kind it then pushes the bind-card form or the account-opening
// screen (after a confirmation, or at once), and when that flow ends it pops back to the screen
// that started it and tells that screen's delegate.
//
// The caller keeps the gate (its screens hold it weakly as their delegate), sets delegate,
// rootViewController and intoType, and calls bindCard() on the main thread.
//
// A gate belongs to the session it was made in: once that session has ended, its answers, its
// questions and its screens lead nowhere, and the delegate is never told of a card bound or an
// account opened there, so no purchase of one user goes on for the next.

#include <functional>
#include <memory>
#include <variant>

#include "api/AccountRequests.h"
#include "api/SessionMark.h"
#include "cards/CardDelegates.h"
#include "kit/ui/ViewController.h"

namespace kestrova {

// What the account-opening screen is given.
struct OpenAccountSetup {
  bool hasCompleted = false;
  bool hasAuthenticated = false;
  int intoType = 0;
  std::shared_ptr<UserCompleteInfoItem> userCompleteInfo;
  std::weak_ptr<OpenAccountDelegate> delegate;
};

class AccountAndCardManager : public BindCardDelegate,
                              public OpenAccountDelegate,
                              public std::enable_shared_from_this<AccountAndCardManager> {
 public:
  static std::shared_ptr<AccountAndCardManager> create();
  struct Token {
    explicit Token() = default;
  };
  explicit AccountAndCardManager(Token) {}

  std::shared_ptr<AccountAndCardManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AccountAndCardManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<kit::ViewController> rootViewController() const { return rootViewController_.lock(); }
  void setRootViewController(std::weak_ptr<kit::ViewController> root) { rootViewController_ = std::move(root); }
  int intoType() const { return intoType_; }
  void setIntoType(int type) { intoType_ = type; }
  const std::shared_ptr<UserCompleteInfoItem>& completeInfoItem() const { return completeInfoItem_; }
  // Whether the session the gate was made in goes on.
  bool inItsSession() const { return isCurrentSession(session_); }

  void bindCard();
  // True exactly for the real-name entry: whether the pops back animate.
  bool canPopWithAnination() const { return intoType_ == KTIntoTypeRealName; }

  // The request the decision is made on: the authenticate one (the user has an account, or it
  // failed) or the complete-info one (no account yet).
  using Checked = std::variant<std::shared_ptr<KestrovaUserAuthenticateRequest>,
                               std::shared_ptr<KestrovaUserCompleteInfoRequest>>;
  void afterUserCompleteInfoRequest(const Checked& checked);

  void cancelBindCardFromBindCard() override;
  void successBindCardFromBindCard() override;
  void errorBindCardFromBindCard() override;
  void cancelBindCardFromOpenAccount() override;
  void successBindCardFromOpenAccount() override;
  void errorBindCardFromOpenAccount() override;
  void successOpenAccount() override;

 private:
  static Checked doUserCompleteInfoRequest();
  void pushBindCard();
  void pushOpenAccount();
  void popBack(bool animated);
  // The delegate, while the gate's session goes on.
  std::shared_ptr<AccountAndCardManagerDelegate> sessionDelegate() const;

  SessionMark session_ = currentSessionMark();
  std::weak_ptr<AccountAndCardManagerDelegate> delegate_;
  std::weak_ptr<kit::ViewController> rootViewController_;
  int intoType_ = 0;
  std::shared_ptr<UserCompleteInfoItem> completeInfoItem_;
  std::shared_ptr<KestrovaUserCompleteInfoRequest> recordRequest_;
};

}  // namespace kestrova
