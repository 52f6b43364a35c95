#include "session/AccountCoreDataHelper.h"

#include "kit/foundation/UserDefaults.h"
#include "kit/security/Digest.h"
#include "kit/security/Keychain.h"
#include "session/CoreDataHelper.h"

namespace kestrova {

namespace {

// The records marked active, by uid descending; the last of them counts.
kit::ObjectRef activeAccount(kit::StoreContext& context) {
  kit::StoreError error;
  auto found = context.fetch(
      kit::FetchRequest(AccountCoreDataHelper::kEntity, kit::Predicate::equals("isActive", kit::Value(true)),
                        {kit::SortKey("accountUid", false)}),
      &error);
  return found.empty() ? nullptr : found.back();
}

std::optional<std::string> uidOf(const kit::ObjectRef& account) {
  if (!account) return std::nullopt;
  const kit::Value uid = account->value("accountUid");
  if (!uid.is_string()) return std::nullopt;
  return uid.get<std::string>();
}

}  // namespace

std::string AccountCoreDataHelper::md5(const std::string& text) { return kit::md5Hex(text); }

bool AccountCoreDataHelper::addAccount(const std::string& uid) {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return false;
  kit::StoreError error;
  error.code = 0;
  auto accounts = context->fetch(kit::FetchRequest(kEntity, {}, {kit::SortKey("accountUid", false)}), &error);
  if (error.code != 0) return false;
  bool matched = false;
  for (const auto& account : accounts) {
    const bool same = uidOf(account) == uid;
    matched = matched || same;
    account->setValue("isActive", kit::Value(same));
  }
  if (!matched) {
    auto account = context->insert(kEntity);
    if (!account) return false;
    account->setValue("accountUid", kit::Value(uid));
    account->setValue("isActive", kit::Value(true));
    account->setValue("hasPassword", kit::Value(false));
  }
  return !context->save();
}

bool AccountCoreDataHelper::setCurrentPassword(const std::optional<std::string>& key) {
  const bool storing = key && !key->empty();
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  auto account = context ? activeAccount(*context) : nullptr;
  const auto uid = uidOf(account);
  if (storing) {
    // A pattern is on only once it is stored: a keychain that is busy (or failing) leaves the
    // account, the switch and any earlier pattern as they were.
    if (uid && kit::Keychain::shared().save(kPatternService, *uid, kit::toBytes(md5(*key))) !=
                   kit::KeychainStatus::ok)
      return false;
  } else if (uid) {
    // Turning the lock off needs no keychain: an item a busy keychain keeps is never asked for
    // while the account has no pattern, and the next pattern replaces it.
    kit::Keychain::shared().remove(kPatternService, *uid);
  }
  if (account) account->setValue("hasPassword", kit::Value(storing));
  auto& defaults = kit::UserDefaults::standard();
  defaults.setBool(kPatternSwitchKey, storing);
  defaults.synchronize();
  if (!context) return false;
  return !context->save();
}

AccountCoreDataHelper::PasswordCheck AccountCoreDataHelper::verifyPassword(const std::string& key) {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return PasswordCheck::unavailable;
  const auto uid = uidOf(activeAccount(*context));
  if (!uid) return PasswordCheck::mismatch;
  const auto stored = kit::Keychain::shared().find(kPatternService, *uid);
  if (stored.status == kit::KeychainStatus::busy) return PasswordCheck::unavailable;
  return stored.found() && kit::toString(stored.data) == md5(key) ? PasswordCheck::match
                                                                  : PasswordCheck::mismatch;
}

AccountCoreDataHelper::PatternState AccountCoreDataHelper::currentPasswordState() {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return PatternState::unknown;
  auto account = activeAccount(*context);
  if (!account) return PatternState::none;
  const kit::Value flag = account->value("hasPassword");
  return flag.is_boolean() && flag.get<bool>() ? PatternState::set : PatternState::none;
}

std::optional<std::string> AccountCoreDataHelper::activeAccountUid() {
  auto context = CoreDataHelper::sharedCoreDataHelper().context();
  if (!context) return std::nullopt;
  return uidOf(activeAccount(*context));
}

}  // namespace kestrova
