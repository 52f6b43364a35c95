/*
 * Tells bank and insurance products apart by a signed read of the type.
 */
#include "api/ProductRecords.h"

namespace kestrova {

bool ProductItem::isBankOrInsurance() const {
  const auto type = static_cast<int32_t>(productType);
  return type == -1 || type == 3;
}

}  // namespace kestrova
