#pragma once
// The crowdfunding notices, posted on the main thread.

namespace kestrova {

// After a successful crowdfunding payment, without an object: the project detail reloads its
// packages, the my-crowdfunding list its first page and the home screen its crowdfunding tab.
inline constexpr const char* CrowdfundDidTransation_Notification = "CrowdfundDidTransation_Notification";
// When a reopened order is found in another state than the one it was opened for; the object is
// the freshly loaded order (std::shared_ptr<OrderModel>).
inline constexpr const char* BuyDetailStatusDidChange = "BuyDetailStatusDidChange";

}  // namespace kestrova
