#include <gtest/gtest.h>

#include "app/account/SessionTestSupport.h"
#include "cards/KTBindCardViewController.h"
#include "cards/KTSupportCardViewController.h"
#include "cards/MyCardSelectProductCell.h"
#include "cards/MyCardSelectProductVC.h"
#include "cards/MyCardTableViewCell.h"
#include "cards/MyCardViewController.h"
#include "kit/foundation/Localized.h"
#include "kit/ui/Toast.h"

using namespace kestrova;
using sampleservice::Answer;

namespace {

std::shared_ptr<BankItemItem> bank(const std::string& code, const std::string& name) {
  auto item = std::make_shared<BankItemItem>();
  item->bankCode = code;
  item->bankName = name;
  return item;
}

class BankPicks : public KTSupportCardDelegate {
 public:
  void clickCardIndex(int row) override { rows.push_back(row); }
  std::vector<int> rows;
};

class BankListTest : public sessiontest::SessionTest {
 protected:
  std::shared_ptr<KTSupportCardViewController> open(std::vector<std::shared_ptr<BankItemItem>> banks, int selected) {
    auto list = std::make_shared<KTSupportCardViewController>();
    list->bankArray = std::move(banks);
    list->selectIndex = selected;
    list->delegate = picks;
    root->pushViewController(list, false);
    tester.pump(0.5);
    return list;
  }
  std::vector<bool> checks(KTSupportCardViewController& list) {
    std::vector<bool> out;
    for (int row = 0; row < static_cast<int>(list.bankArray.size()); ++row) {
      auto cell = std::dynamic_pointer_cast<MyCardTableViewCell>(list.tableView()->cellForRow({0, row}));
      out.push_back(cell && cell->selectCell());
    }
    return out;
  }
  std::shared_ptr<BankPicks> picks = std::make_shared<BankPicks>();
};

TEST_F(BankListTest, TicksTheChosenBankOnlyAndReportsTapsWithoutClosing) {
  const std::vector<std::shared_ptr<BankItemItem>> banks = {bank("4004", "招商银行"), bank("1002", "工商银行"),
                                                            bank("1003", "建设银行")};
  auto first = open(banks, -1);
  EXPECT_TRUE(tester.isShown("选择您的银行"));
  EXPECT_EQ(checks(*first), (std::vector<bool>{false, false, false}));
  tester.tap("工商银行");
  EXPECT_EQ(picks->rows, std::vector<int>{1});
  EXPECT_EQ(root->viewControllers().back(), first);  // the opener pops it
  root->popToRootViewController(false);
  tester.pump(0.5);

  auto again = open(banks, 1);
  EXPECT_EQ(checks(*again), (std::vector<bool>{false, true, false}));
  root->popToRootViewController(false);
  tester.pump(0.5);

  auto empty = open({}, -1);
  EXPECT_EQ(empty->tableView()->numberOfRows(0), 0);
}

TEST_F(BankListTest, TheRowsLinesFollowItsPosition) {
  const struct {
    int row, count;
    unsigned flags;
    bool top;
    double bottomX;
  } cases[] = {
      {0, 1, 2 | 8, true, 0}, {0, 3, 2 | 4, true, 56}, {1, 3, 1 | 4, false, 56}, {2, 3, 1 | 8, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " of " + std::to_string(c.count));
    MyCardTableViewCell cell;
    cell.bankName = "招商银行";
    cell.bankCode = "4004";
    cell.sepratorState = MyCardTableViewCell::sepratorStateFor(c.row, c.count);
    EXPECT_EQ(cell.sepratorState, c.flags);
    cell.updateCell();
    std::vector<std::shared_ptr<kit::View>> lines;
    for (const auto& sub : cell.contentView()->subviews()) {
      if (sub->frame().height() == 0.5) lines.push_back(sub);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(!lines[0]->isHidden(), c.top);
    EXPECT_FALSE(lines[1]->isHidden());
    EXPECT_EQ(lines[1]->frame().x(), c.bottomX);
  }
}

TEST_F(BankListTest, TheCardNumberSitsThirtyPointsRightOfTheBankName) {
  MyCardTableViewCell cell;
  cell.bankName = "招商银行";
  cell.bankCode = "4004";
  cell.cardNum = "";
  cell.updateCell();
  EXPECT_TRUE(cell.cardNumLabel()->isHidden());
  const auto name = cell.bankNameLabel()->frame();
  EXPECT_EQ(name.x(), 56);
  EXPECT_NEAR(name.midY(), 22, 0.5);

  cell.cardNum = "尾号1234";
  cell.updateCell();
  EXPECT_FALSE(cell.cardNumLabel()->isHidden());
  EXPECT_DOUBLE_EQ(cell.cardNumLabel()->frame().x(), name.maxX() + 30);
  EXPECT_NEAR(cell.cardNumLabel()->frame().midY(), 22, 0.5);
}

class Chosen : public MyCardSelectProductDelegate {
 public:
  void successBindCardFromSelect() override { ++count; }
  int count = 0;
};

class ProductChoiceTest : public sessiontest::SessionTest {
 protected:
  void open() {
    choice->delegate = chosen;
    root->pushViewController(choice, false);
    tester.pump(0.5);
  }
  std::shared_ptr<MyCardSelectProductCell> row0() {
    return std::dynamic_pointer_cast<MyCardSelectProductCell>(choice->tableView()->cellForRow({0, 0}));
  }
  std::shared_ptr<MyCardSelectProductVC> choice = std::make_shared<MyCardSelectProductVC>();
  std::shared_ptr<Chosen> chosen = std::make_shared<Chosen>();
};

TEST_F(ProductChoiceTest, TheOneProductStaysTicked) {
  open();
  EXPECT_TRUE(tester.isShown("选择绑卡业务类型"));
  EXPECT_EQ(choice->productArray(), std::vector<std::string>{"消费金融和保险理财产品"});
  ASSERT_TRUE(row0());
  EXPECT_TRUE(row0()->hasSelected());
  tester.tap("消费金融和保险理财产品");
  EXPECT_EQ(choice->selectedIndex(), 0);
  EXPECT_TRUE(row0()->hasSelected());
  EXPECT_FALSE(choice->tableView()->indexPathForSelectedRow());
}

TEST_F(ProductChoiceTest, NextWithoutNetworkStartsNoGate) {
  open();
  kit::Reachability::forceFlags(std::optional<uint32_t>(0));
  tester.tap("下一步");
  EXPECT_TRUE(tester.isShown(kit::localizedString("no_network_string")));
  EXPECT_FALSE(choice->accountCardManager());
  tester.pump(1);
  EXPECT_TRUE(received("GET", "/app/0/user/0/get_user_auth_status/0").empty());
}

TEST_F(ProductChoiceTest, NextRunsTheGateForMyCardsAndABoundCardReachesTheList) {
  // The road from the list: add, choose, bind; the list then says so and loads again.
  holdSession();  // my cards are the account's own
  service.on("GET", "/app/0/user/0/get_user_auth_status/0", Answer::json(R"({"ret":"0","sign_status":"2"})"));
  auto cards = std::make_shared<MyCardViewController>();
  root->pushViewController(cards, false);
  ASSERT_TRUE(tester.pumpUntil([&] { return !cards->isLoading(); }));
  tester.pump(1);
  tester.tap("+ 添加银行卡");
  tester.pump(1);
  auto* shownChoice = dynamic_cast<MyCardSelectProductVC*>(root->viewControllers().back().get());
  ASSERT_TRUE(shownChoice);
  tester.tap("下一步");
  ASSERT_TRUE(tester.pumpUntil([&] { return root->viewControllers().size() == 4; }));
  tester.pump(1);
  ASSERT_TRUE(shownChoice->accountCardManager());
  EXPECT_EQ(shownChoice->accountCardManager()->intoType(), KTIntoTypeMyCards);
  auto* form = dynamic_cast<KTBindCardViewController*>(root->viewControllers().back().get());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->nextButton()->currentTitle(), "完成");

  const size_t loadsBefore = received("GET", "/app/0/bank/0/get_user_bank_card_list/0").size();
  form->delegate()->successBindCardFromBindCard();
  tester.pump();
  EXPECT_TRUE(tester.isShown("添加成功"));
  tester.pump(1);
  EXPECT_EQ(root->viewControllers().back(), cards);
  ASSERT_TRUE(tester.pumpUntil([&] { return !cards->isLoading(); }));
  EXPECT_EQ(received("GET", "/app/0/bank/0/get_user_bank_card_list/0").size(), loadsBefore + 1);
}

}  // namespace
