#pragma once
// How the card screens report their outcome. Every operation has an empty default: a delegate
// implements only the outcomes it acts on.

#include <memory>
#include <string>

#include "api/AccountRecords.h"

namespace kestrova {

// The bind-card form's outcome; the form never closes itself, its delegate pops it.
class BindCardDelegate {
 public:
  virtual ~BindCardDelegate() = default;
  virtual void cancelBindCardFromBindCard() {}
  virtual void successBindCardFromBindCard() {}
  // The form cannot be used: its data did not load, or no bank is left to bind.
  virtual void errorBindCardFromBindCard() {}
};

// The account-opening screen's outcome.
class OpenAccountDelegate {
 public:
  virtual ~OpenAccountDelegate() = default;
  virtual void cancelBindCardFromOpenAccount() {}
  virtual void successBindCardFromOpenAccount() {}
  virtual void errorBindCardFromOpenAccount() {}
  virtual void successOpenAccount() {}
};

// The gate's outcome, for the screen that started it.
class AccountAndCardManagerDelegate {
 public:
  virtual ~AccountAndCardManagerDelegate() = default;
  virtual void successBindCard() {}
  virtual void errorBindCard() {}
  virtual void successOpenAccount() {}
};

// Entry kinds of the gate: why it was started.
enum KTIntoType : int {
  KTIntoTypeMyCards = 1,
  KTIntoTypeCrowdfund = 2,
  KTIntoTypeInsurance = 3,
  KTIntoTypeRealName = 5,
};

}  // namespace kestrova
