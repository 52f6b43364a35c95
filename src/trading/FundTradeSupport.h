#pragma once
// What the fund buy and sell forms share: the grey form background, the red footer button, the
// card value text ("招商银行 尾号1234"), the default card of a list, plain alerts, statistics and
// the in-place height refresh of a form table.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/CardRecords.h"
#include "kit/ui/Asker.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "ui/StyledText.h"

namespace kestrova {

extern const kit::Color kFormBackground;

// "尾号" and the last four characters of an account text longer than three, else the text itself.
std::string accountTailText(const std::string& account);
// "%@ %@" of a name and the account's tail, the tail coloured.
StyledText cardValueText(const std::string& name, const std::string& account, const kit::Color& tailColor);

// The red button of a form's footer (at 10, 18; full width less 20; 45 high).
std::shared_ptr<kit::Button> makeRedButton(const std::string& title, double width);
// The 81-point footer holding it.
std::shared_ptr<kit::View> footerWith(const std::shared_ptr<kit::Button>& button, double width);

// The first card, replaced by every later card whose defaultStatus is 1 (the last one wins).
std::shared_ptr<BankInfoItem> chooseDefaultCard(const std::vector<std::shared_ptr<BankInfoItem>>& cards);

// An alert with one "alert_confirm" button; `then` runs when it is tapped.
// `asker`: the screen whose question it is (kit::Asker).
void showPlainAlert(kit::Asker asker, const std::string& title, const std::string& message,
                    std::function<void()> then = nullptr);

void logStatistics(const std::string& event, const std::string& label);

// Row and header heights recomputed in place, the cells kept.
void refreshHeights(kit::TableView& table);
// The bottom of the row showing `cell`, in the table's superview.
double rowBottomIn(kit::TableView& table, const kit::TableViewCell& cell);

}  // namespace kestrova
