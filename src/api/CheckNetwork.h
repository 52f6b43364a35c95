#pragma once
// Whether the server can be reached now, read from the network flags at the moment of the call.

namespace kestrova {

class CheckNetwork {
 public:
  // YES when the network can be used: reachable without a connection still to be made, or on a
  // transient connection. NO when the flags cannot be read.
  static bool checkNetWorkIsOk();
  // YES when the flags could be read and say the connection is not transient.
  static bool checkIsWifiNewWork();
};

}  // namespace kestrova
