/*
 * Shared helpers of the fund buy and sell forms. They build the card row's text with its coloured
 * account tail, the red footer button and its footer, and pick the default card from a list. They
 * also show one-button alerts, log statistics events and measure rows in a form table. No helper
 * keeps state; kFormBackground is the only shared value.
 */
#include "trading/FundTradeSupport.h"

#include "base/StatisticsRecorder.h"
#include "kit/foundation/Localized.h"
#include "kit/foundation/Text.h"
#include "kit/ui/ImageView.h"
#include "ui/ImageUtilities.h"
#include "ui/KTAlertView.h"

namespace kestrova {

const kit::Color kFormBackground = kit::Color::white(239.0 / 255);

namespace {
// Loads a bundled image and makes it stretch from its centre. A missing image gives null, so the
// button has no background for that state.
kit::ImagePtr stretched(const std::string& name) {
  auto image = kit::imageNamed(name);
  return image ? stretchableImageByCenter(*image) : nullptr;
}
}  // namespace

std::string accountTailText(const std::string& account) {
  // Character starts (not continuation bytes) of the UTF-8 text.
  std::vector<size_t> starts;
  for (size_t i = 0; i < account.size(); ++i) {
    // A byte whose top two bits are 10 continues a UTF-8 character; every other byte starts one,
    // so `starts` holds one index per character.
    if ((static_cast<unsigned char>(account[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  // Texts of three characters or fewer, including the empty text, come back unchanged.
  if (starts.size() <= 3) return account;
  // The tail starts at the fourth character from the end; for "6222021234" that is index 6, giving
  // "尾号1234".
  return "尾号" + account.substr(starts[starts.size() - 4]);
}

StyledText cardValueText(const std::string& name, const std::string& account, const kit::Color& tailColor) {
  const std::string tail = accountTailText(account);
  StyledText text{name + " " + tail, {}};
  kit::TextStyleRun run;
  // The run is measured in UTF-16 units and skips the name and the joining space; a four-character
  // name like "招商银行" puts the tail at 5.
  run.range = kit::TextRange{kit::utf16Length(name) + 1, kit::utf16Length(tail)};
  run.color = tailColor;
  text.runs.push_back(run);
  return text;
}

std::shared_ptr<kit::Button> makeRedButton(const std::string& title, double width) {
  auto button = std::make_shared<kit::Button>(kit::Rect(10, 18, width - 20, 45));
  button->setBackgroundImage(stretched("btn_default_red.png"), kit::controlstate::Normal);
  button->setBackgroundImage(stretched("btn_focus_red.png"), kit::controlstate::Highlighted);
  button->setTitle(title);
  button->setTitleColor(kit::Color::white());
  button->setTitleColor(kit::Color::white(1, 0.6), kit::controlstate::Disabled);
  return button;
}

std::shared_ptr<kit::View> footerWith(const std::shared_ptr<kit::Button>& button, double width) {
  auto footer = std::make_shared<kit::View>(kit::Rect(0, 0, width, 81));
  footer->setBackgroundColor(kit::Color::clear());
  footer->addSubview(button);
  return footer;
}

std::shared_ptr<BankInfoItem> chooseDefaultCard(const std::vector<std::shared_ptr<BankInfoItem>>& cards) {
  // An empty list gives null; with no card marked default, the front card stays chosen.
  std::shared_ptr<BankInfoItem> chosen = cards.empty() ? nullptr : cards.front();
  for (const auto& card : cards) {
    if (card && card->defaultStatus == 1) chosen = card;
  }
  return chosen;
}

void showPlainAlert(kit::Asker asker, const std::string& title, const std::string& message,
                    std::function<void()> then) {
  auto alert =
      std::make_shared<KTAlertView>(std::move(asker), title, message, std::weak_ptr<kit::AlertViewDelegate>(),
                                    kit::localizedString("alert_confirm"));
  // Without `then` no handler is set; the tapped button's index is ignored either way.
  if (then) alert->setHandler([then](kit::AlertView&, int) { then(); });
  alert->show();
}

void logStatistics(const std::string& event, const std::string& label) {
  // Nothing is logged when no recorder is available.
  if (auto recorder = statisticsRecorder()) recorder->logEvent(event, label);
}

void refreshHeights(kit::TableView& table) {
  // An empty update pair makes the table ask for row heights again without reloading, so the cells
  // and their typed text stay.
  table.beginUpdates();
  table.endUpdates();
}

double rowBottomIn(kit::TableView& table, const kit::TableViewCell& cell) {
  const kit::Rect inTable = cell.frame();
  const kit::View* parent = table.superview();
  // The cell's frame is in table coordinates; with no superview it is used unconverted.
  const kit::Rect converted = parent ? table.convertRectTo(inTable, parent) : inTable;
  return converted.maxY();
}

}  // namespace kestrova
