#pragma once
// The card screens ask the product catalogue about a product by its id: whether it is a bank or
// insurance product (the card picker's add-card row) and its name (a card's limits per product).
// Start-up installs the catalogue's lookup (installCardScreens).

#include <functional>
#include <memory>
#include <string>

#include "api/ProductRecords.h"

namespace kestrova {

using CardProductLookup = std::function<std::shared_ptr<const ProductItem>(const std::string& itemId)>;
void setCardProductLookup(CardProductLookup lookup);

// The loaded product with that id, or none.
std::shared_ptr<const ProductItem> cardProductFor(const std::string& itemId);

}  // namespace kestrova
