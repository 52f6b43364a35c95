#pragma once
// Puts the lists "我的项目" opens in their places: a project's rights and transactions, its badges,
// all projects' lists, and a transaction's order and confirmation.

namespace kestrova {

void installCrowdFundMineScreens();

}  // namespace kestrova
