/*
 * Derives display texts and status codes from the crowdfunding records: counts shortened with 万,
 * fen turned into grouped whole yuan, and one status chosen from the time and amount statuses; it
 * also picks the element subclass for a kind.
 */
#include "api/CrowdFundRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/SafeValue.h"
#include "kit/foundation/Format.h"

namespace kestrova {

namespace {

std::string packageCountText(int32_t count) {
  // Example: 12345 gives "1.2万", while 9999 stays "9999".
  if (count < 10000) return std::to_string(count);
  return kit::stringWithFormat("%.1f万", count / 10000.0);
}

}  // namespace

std::string CrowdFundPackage::buyerCountString() const { return packageCountText(buyerCount); }
std::string CrowdFundPackage::remainCountString() const { return packageCountText(remainCount); }
std::string CrowdFundPackage::totalCountString() const { return packageCountText(totalCount); }
std::string CrowdFundPackage::priceString() const { return kit::groupedWholeNumber(price / 100.0); }

uint32_t CrowdFundProject::crowdFundStatus() const {
  // Order matters: not started wins even when amountStatus is 1, and a reached target beats ended,
  // so timeStatus 2 with amountStatus 1 gives 1.
  if (timeStatus == 0) return 0;
  if (amountStatus == 1) return 1;
  if (timeStatus == 2) return 3;
  return 2;
}

std::string CrowdFundProject::statusDescription() const {
  if (timeStatus == 0) return "未开始";
  if (timeStatus == 2 || amountStatus == 1) return "筹集结束";
  return kit::stringWithFormat("筹集中%.0f%%", static_cast<double>(progress));
}

std::string CrowdFundProject::soldAmountString() const { return kit::groupedWholeNumber(soldAmount / 100.0); }

std::string CrowdFundProject::supportCountString() const {
  if (supportCount < 100000) return std::to_string(supportCount);
  // Exact multiples of 10000 drop the decimal: 120000 gives "12万", while 125000 gives "12.5万".
  if (supportCount % 10000 == 0) return std::to_string(supportCount / 10000) + "万";
  return kit::stringWithFormat("%.1f万", static_cast<double>(supportCount) / 10000.0);
}

std::string CrowdFundProject::remainDayString() const {
  // Before the start the days read "0", whatever remainDay holds.
  return timeStatus == 0 ? std::string("0") : std::to_string(remainDay);
}

std::shared_ptr<CrowdFundElement> CrowdFundElement::createElementWithType(const std::string& type) {
  switch (intValueOf(kit::Value(type))) {
    case 1:
    case 3:
      return std::make_shared<CrowdFundGoods>();
    case 2:
      return std::make_shared<CrowdFundBonus>();
    default:
      return std::make_shared<CrowdFundElement>();
  }
}

}  // namespace kestrova
