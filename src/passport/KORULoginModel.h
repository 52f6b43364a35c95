#pragma once
// The logged-in passport account: `KORULoginModel` is what the app sees; `KORUTOLoginModel` is the
// library's transfer form with three more fields. Both read and write the same flat dictionary of
// texts, so either reads what the other wrote. Code that takes "a login model" takes the base
// class and uses only the eight common fields and toDictionary(), so either class may be passed.
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace koru {

using OptionalText = std::optional<std::string>;

class KORULoginModel {
 public:
  KORULoginModel() = default;
  virtual ~KORULoginModel() = default;

  // Null when the value is not a dictionary (the platform's nil); missing keys leave fields empty.
  static std::shared_ptr<KORULoginModel> initWithDictionary(const kit::Value& dictionary);

  // The model's fields under their keys; an empty field leaves its key out.
  virtual kit::Value toDictionary() const;
  // A new model of the same class with every field copied.
  virtual std::shared_ptr<KORULoginModel> copy() const;

  // How every dictionary value is read: null stays none, text as it is, a number as its integer
  // digits, anything else as its JSON text.
  static OptionalText stringFromObject(const kit::Value& object);

  OptionalText uname;
  OptionalText vruss;
  OptionalText ptoken;
  OptionalText stoken;
  OptionalText uid;
  OptionalText displayname;
  OptionalText oauthType;  // dictionary key "os_type"
  OptionalText app;

 protected:
  KORULoginModel(const KORULoginModel&) = default;
  KORULoginModel& operator=(const KORULoginModel&) = default;
  void readCommon(const kit::Value& dictionary);
  void copyCommonTo(KORULoginModel& target) const;
};

class KORUTOLoginModel : public KORULoginModel {
 public:
  KORUTOLoginModel() = default;

  static std::shared_ptr<KORUTOLoginModel> initWithDictionary(const kit::Value& dictionary);

  kit::Value toDictionary() const override;
  std::shared_ptr<KORULoginModel> copy() const override;
  std::shared_ptr<KORUTOLoginModel> copyTransfer() const;

  // The avatar address with a cache-busting "?cdnversion=<seconds since 1970>". A stored address
  // that already carries "cdnversion" loses its query first (and is stored that way), so the
  // version never stacks.
  OptionalText portrait() const;
  void setPortrait(OptionalText portrait) { portrait_ = std::move(portrait); }
  // The address as stored, without a version added.
  const OptionalText& storedPortrait() const { return portrait_; }

  OptionalText email;
  OptionalText phonenum;

 private:
  mutable OptionalText portrait_;
};

}  // namespace koru
