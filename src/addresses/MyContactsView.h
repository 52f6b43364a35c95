#pragma once
// The contact form of an order: the caption "个人信息", the name (read only), the mobile number and
// the e-mail address, over a background that holds the row titles and their lines. Each accepted
// edit goes to the delegate.

#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"

namespace kestrova {

// The row titles and the line under each row.
class ContactsBackgroundView : public kit::View {
 public:
  ContactsBackgroundView(const kit::Rect& frame, std::vector<std::string> titleArray, double rowHeight);
  std::string className() const override { return "ContactsBackgroundView"; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  double rowHeight() const { return rowHeight_; }

 private:
  std::vector<std::string> titleArray_;
  double rowHeight_;
};

class MyContactsViewDelegate {
 public:
  virtual ~MyContactsViewDelegate() = default;
  virtual void phoneDidChange(const std::string& /*text*/) {}
  virtual void emailDidChange(const std::string& /*text*/) {}
};

class MyContactsView : public kit::View, public kit::TextFieldDelegate {
 public:
  static constexpr double kViewHeight = 171;
  static double viewHeight() { return kViewHeight; }
  static constexpr size_t kPhoneLimit = 11;

  static std::shared_ptr<MyContactsView> create(const kit::Rect& frame);
  explicit MyContactsView(const kit::Rect& frame);
  std::string className() const override { return "MyContactsView"; }

  void setDelegate(std::weak_ptr<MyContactsViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<ContactsBackgroundView>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<kit::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<kit::TextField>& phoneTextField() const { return phoneTextField_; }
  const std::shared_ptr<kit::TextField>& emailTextField() const { return emailTextField_; }

  bool textFieldShouldChangeCharacters(kit::TextField& field, kit::TextRange range,
                                       const std::string& replacement) override;
  bool textFieldShouldReturn(kit::TextField& field) override;

 private:
  void initSubviews();

  std::weak_ptr<MyContactsViewDelegate> delegate_;
  std::shared_ptr<ContactsBackgroundView> backgroundView_;
  std::shared_ptr<kit::Label> nameLabel_;
  std::shared_ptr<kit::TextField> phoneTextField_;
  std::shared_ptr<kit::TextField> emailTextField_;
};

}  // namespace kestrova
