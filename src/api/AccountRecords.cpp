/*
 * Maps risk type codes to style names and classifies holdings by their type code.
 */
#include "api/AccountRecords.h"

namespace kestrova {

std::optional<std::string> AccountInfoModel::getRiskName(uint32_t riskType) {
  switch (riskType) {
    case 1:
      return "谨慎型";
    case 2:
      return "稳健型";
    case 4:
      return "平衡型";
    case 6:
      return "进取型";
    case 7:
      return "激进型";
    default:
      return std::nullopt;
  }
}

bool AccountItemAsset::isBankOrInsurance() const {
  // An unsigned itemType of 0xFFFFFFFF reads as -1 here.
  const auto type = static_cast<int32_t>(itemType);
  return type == -1 || type == 3;
}

}  // namespace kestrova
