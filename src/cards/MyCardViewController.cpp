/*
 * Shows the signed-in user's cards. loadData fetches the bank list and then the card list, merges
 * them with dealCustomCards into dataArray_, and rebuilds the table and its footer, or shows the
 * retry cover on failure. A row pushes that card's detail screen, and the footer's add button
 * pushes the product choice, whose success pops back here and reloads. Loads start from
 * viewDidLoad, a login notification, the menu frame making this screen its centre, and the retry
 * view. loading_ allows one load at a time, and sessionDidEnd clears the screen and that flag.
 */
#include "cards/MyCardViewController.h"

#include "api/SessionMark.h"
#include "base/StatisticsRecorder.h"
#include "base/XJNavigationBarView.h"
#include "cards/CardQueries.h"
#include "cards/MyCardDetailViewController.h"
#include "cards/MyCardTableViewCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ProgressOverlay.h"
#include "kit/ui/Toast.h"
#include "session/AccountManager.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

namespace {

const kit::Color kBackground = kit::Color::white(239.0 / 255);
constexpr int32_t kNoNetwork = 900000;

std::shared_ptr<MyCardViewController> selfOf(kit::ViewController& controller) {
  // Callbacks hold the screen through the weak form of this shared pointer, so the controller must
  // already be owned by a shared_ptr.
  return std::dynamic_pointer_cast<MyCardViewController>(controller.shared_from_this());
}

// The stretchable button image, or none when the package lacks it.
kit::ImagePtr buttonImage(const std::string& name) {
  const kit::Image image = kit::Image::named(name);
  // Returning null lets callers skip setBackgroundImage rather than set an empty image.
  if (image.isEmpty()) return nullptr;
  return stretchableImageByCenter(image);
}

}  // namespace

void MyCardViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("我的银行卡");
  view()->setBackgroundColor(kBackground);
  std::weak_ptr<MyCardViewController> weak = selfOf(*this);
  if (isInMenuFrame) {
    setLeftBarButton(XJNavigationBarView::userButtonWithTarget([weak](kit::Control&) {
      if (auto self = weak.lock()) self->menuAction();
    }));
  }
  const auto bounds = view()->bounds();
  const double width = bounds.size.width;
  const double top = heightNavBar();
  tableView_ = std::make_shared<kit::TableView>(kit::Rect(0, top, width, bounds.size.height - top));
  tableView_->setSeparatorStyle(kit::TableViewSeparatorStyle::None);
  tableView_->setBackgroundColor(kBackground);
  tableView_->setRowHeight(44);
  auto header = std::make_shared<kit::View>(kit::Rect(0, 0, width, 15));
  header->setBackgroundColor(kit::Color::white(239.0 / 255, 0.8));
  tableView_->setTableHeaderView(header);
  auto self = selfOf(*this);
  tableView_->setDataSource(std::static_pointer_cast<kit::TableViewDataSource>(self));
  tableView_->setDelegate(std::static_pointer_cast<kit::TableViewDelegate>(self));
  view()->addSubview(tableView_);

  // The cover spans the same area as the table and hides it on error; it stays hidden until
  // tipError shows it.
  coverView_ = std::make_shared<kit::View>(kit::Rect(0, top, width, bounds.size.height - top));
  coverView_->setBackgroundColor(kBackground);
  coverView_->setHidden(true);
  retryView_ = std::make_shared<RetryView>(kit::Rect(0, 110, width, 200));
  retryView_->setDelegate(std::static_pointer_cast<RetryViewDelegate>(self));
  coverView_->addSubview(retryView_);
  view()->addSubview(coverView_);
  bringNavigationBarToFront();
  // Kept as the centre through a logout, the screen shows the next user's cards once they log in.
  observeNotification(UserDidLogin_Notification, [weak](const kit::Notification&) {
    if (auto self = weak.lock()) self->loadData();
  });
  loadData();
}

void MyCardViewController::loadData() {
  // A call made while a load is still out is dropped, not queued.
  if (loading_) return;
  loading_ = true;
  kit::ProgressOverlay::showOn(*view(), true);
  std::weak_ptr<MyCardViewController> weak = selfOf(*this);
  // A load answered after its session ended is of the account that left: nothing of it shows.
  const SessionMark session = currentSessionMark();
  CardQueries::getBankCardListBlock([weak, session](const std::optional<kit::Error>& bankError,
                                                    std::optional<BankInfoList> bankList) {
    // The card list is asked for only after the bank list answers. If the screen is gone or the
    // session has ended in between, the load is dropped without clearing loading_, and
    // sessionDidEnd resets that flag.
    if (!weak.lock() || !isCurrentSession(session)) return;
    CardQueries::getKTCardListBlock([weak, session, bankError, bankList = std::move(bankList)](
                                        const std::optional<kit::Error>& cardError,
                                        std::optional<BankInfoList> cardList) {
      auto self = weak.lock();
      if (!self || !isCurrentSession(session)) return;
      self->loading_ = false;
      kit::ProgressOverlay::hideAllOn(*self->view(), true);
      // dataArray_ is replaced only when both lists have arrived; otherwise the earlier rows stay
      // under the cover.
      if (!bankError && !cardError) {
        self->dataArray_ = dealCustomCards(cardList, bankList);
        self->tableView_->reloadData();
        self->addFooterView();
        return;
      }
      // When both requests failed, the card list's error is the one shown.
      self->tipError(cardError ? *cardError : *bankError);
    });
  });
}

void MyCardViewController::tipError(const kit::Error& error) {
  coverView_->setHidden(false);
  view()->bringSubviewToFront(coverView_.get());
  bringNavigationBarToFront();
  // With no network, the cover and its retry view show without an alert.
  if (error.code == kNoNetwork) return;
  auto alert = std::make_shared<KTAlertView>(*this, "提示", error.domain,
                                             std::weak_ptr<kit::AlertViewDelegate>(), "我知道了");
  alert->show();
}

BankInfoList MyCardViewController::dealCustomCards(const std::optional<BankInfoList>& customCards,
                                                   const std::optional<BankInfoList>& otherCards) {
  // An absent or empty card list gives the bank list as it is, or no rows. An absent or empty bank
  // list gives the card list as it is.
  if (!customCards || customCards->empty()) return otherCards.value_or(BankInfoList{});
  if (!otherCards || otherCards->empty()) return *customCards;
  BankInfoList rows;
  std::vector<bool> merged(customCards->size(), false);
  // For example, bank list [A, B] and card list [B2, C] with B2 == B give [A, then B with B's
  // products followed by B2's, then C].
  for (const auto& bankCard : *otherCards) {
    auto row = bankCard;
    for (size_t i = 0; i < customCards->size(); ++i) {
      const auto& custom = (*customCards)[i];
      // The first card-list entry equal to this bank card is used, whether or not an earlier bank
      // card already took it.
      if (!(*custom == *bankCard)) continue;
      // A copy carries the card list's own limits after the bank list's products.
      row = std::make_shared<BankInfoItem>(*bankCard);
      // An absent product list on either side counts as empty.
      auto items = bankCard->supportItemArray.value_or(std::vector<std::shared_ptr<SupportProductItem>>{});
      const auto& own = custom->supportItemArray.value_or(std::vector<std::shared_ptr<SupportProductItem>>{});
      items.insert(items.end(), own.begin(), own.end());
      row->supportItemArray = std::move(items);
      merged[i] = true;
      break;
    }
    rows.push_back(row);
  }
  for (size_t i = 0; i < customCards->size(); ++i) {
    if (merged[i]) continue;
    const auto& custom = (*customCards)[i];
    bool inBankList = false;
    // A card-list entry equal to some bank card but not merged is left out, so a second card-list
    // copy of a bank card adds no row.
    for (const auto& bankCard : *otherCards) inBankList = inBankList || *bankCard == *custom;
    if (!inBankList) rows.push_back(custom);
  }
  return rows;
}

std::string MyCardViewController::tailText(const std::string& display) {
  // Characters, not bytes: count back over UTF-8 lead bytes.
  size_t start = display.size();
  int characters = 0;
  // For example, "6222****1234" stops with start at 8 and gives "尾号1234", and an empty display
  // gives just "尾号".
  while (start > 0 && characters < 4) {
    --start;
    // Continuation bytes have the form 10xxxxxx; every other byte begins a character.
    if ((static_cast<unsigned char>(display[start]) & 0xC0) != 0x80) ++characters;
  }
  return "尾号" + display.substr(start);
}

int MyCardViewController::numberOfRows(kit::TableView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<kit::TableViewCell> MyCardViewController::cellForRow(kit::TableView& tableView,
                                                                     kit::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<MyCardTableViewCell>(
      tableView.dequeueReusableCell(MyCardTableViewCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<MyCardTableViewCell>();
  const auto& card = *dataArray_.at(static_cast<size_t>(indexPath.row));
  cell->bankName = card.bankName;
  cell->bankCode = card.bankCode;
  cell->cardNum = tailText(card.accountNumberDisplay);
  // The flags depend on the row count, so each row's lines follow the current size of dataArray_.
  cell->sepratorState = MyCardTableViewCell::sepratorStateFor(indexPath.row, static_cast<int>(dataArray_.size()));
  cell->updateCell();
  return cell;
}

void MyCardViewController::didSelectRow(kit::TableView& tableView, kit::IndexPath indexPath) {
  tableView.deselectRow(indexPath, false);
  // Rows outside dataArray_ are ignored.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= dataArray_.size()) return;
  auto detail = std::make_shared<MyCardDetailViewController>();
  detail->bankItem = dataArray_[static_cast<size_t>(indexPath.row)];
  // Without a navigation controller, the detail screen is made but not shown.
  if (auto* nav = navigationController()) nav->pushViewController(detail, true);
}

void MyCardViewController::addFooterView() {
  const double width = view()->bounds().size.width;
  std::weak_ptr<MyCardViewController> weak = selfOf(*this);
  // Each call builds a new button and footer, which replace the previous ones.
  addButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 0, 0));
  addButton_->setTitle("+ 添加银行卡");
  addButton_->setTitleColor(kit::Color::white(0.4));
  addButton_->titleLabel()->setFont(kit::Font::system(15));
  if (auto normal = buttonImage("btn_default_add.png")) addButton_->setBackgroundImage(normal);
  if (auto pressed = buttonImage("address_add_btn_sel.png")) {
    addButton_->setBackgroundImage(pressed, kit::controlstate::Highlighted);
  }
  addButton_->addAction(kit::ControlEvent::TouchUpInside, [weak](kit::Control&) {
    if (auto self = weak.lock()) self->clickAddButton();
  });
  std::shared_ptr<kit::View> footer;
  // With cards, the footer is just the button, 20 below the last row. With none, it holds a
  // centred picture, a caption and a narrower button, and scrolling is turned off.
  if (!dataArray_.empty()) {
    footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 84));
    addButton_->setFrame(kit::Rect(13, 20, width - 26, 44));
    tableView_->setScrollEnabled(true);
  } else {
    auto picture = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 0, 0));
    picture->setImage(std::make_shared<const kit::Image>(kit::Image::named("icon_card_156x107.png")));
    // The size falls back to 78 × 53.5 when the picture is missing.
    auto size = picture->image() && !picture->image()->isEmpty() ? picture->image()->size() : kit::Size{78, 53.5};
    picture->setFrame(kit::Rect((width - size.width) / 2, 70, size.width, size.height));
    auto label = std::make_shared<kit::Label>(kit::Rect(0, picture->frame().maxY() + 22, width, 17));
    label->setFont(kit::Font::system(14));
    label->setTextColor(kit::Color::white(165.0 / 255));
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setText("请添加银行卡");
    addButton_->setFrame(kit::Rect((width - 240) / 2, label->frame().y() + 70, 240, 44));
    footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, addButton_->frame().y() + 64));
    footer->addSubview(picture);
    footer->addSubview(label);
    tableView_->setScrollEnabled(false);
  }
  footer->addSubview(addButton_);
  tableView_->setTableFooterView(footer);
}

void MyCardViewController::clickAddButton() {
  if (auto recorder = statisticsRecorder()) recorder->logEvent("b_click_addcare", std::nullopt);
  auto choice = std::make_shared<MyCardSelectProductVC>();
  // The choice screen holds this one weakly and reports a bound card back through
  // successBindCardFromSelect.
  choice->delegate = std::static_pointer_cast<MyCardSelectProductDelegate>(selfOf(*this));
  if (auto* nav = navigationController()) nav->pushViewController(choice, true);
}

void MyCardViewController::successBindCardFromSelect() {
  kit::Toast::show("添加成功", 3.0, kit::ToastPosition::Center);
  if (auto* nav = navigationController()) {
    // In the side-menu frame the screen is a child of the frame, which is what the stack holds.
    kit::ViewController* stop = this;
    if (auto frame = frameController(); frame && frame->centerViewController().get() == this) stop = frame.get();
    // Pops every screen above this one, or above its frame, and the reload below then shows the
    // new card.
    nav->popToViewController(stop, true);
  }
  loadData();
}

void MyCardViewController::sessionDidEnd() {
  BaseViewController::sessionDidEnd();
  // The table and the cover exist only after viewDidLoad, so before then there is nothing to
  // clear.
  if (!isViewLoaded()) return;
  // A load still out belongs to the account that left (its answer is dropped): the next may start.
  loading_ = false;
  dataArray_.clear();
  kit::ProgressOverlay::hideAllOn(*view(), false);
  coverView_->setHidden(true);
  // The add entry would bind a card to nobody.
  tableView_->setTableFooterView(nullptr);
  addButton_.reset();
  tableView_->reloadData();
}

void MyCardViewController::frameControllerDidChangeCenter(XJMenuFrameController& frame) {
  // Becoming the centre starts a reload, and loading_ drops the call if the first load is still
  // out.
  if (frame.centerViewController().get() == this) loadData();
}

void MyCardViewController::didClickToResty(RetryView&) {
  // The cover is hidden before the reload, and a failing reload shows it again through tipError.
  coverView_->setHidden(true);
  loadData();
}

}  // namespace kestrova
