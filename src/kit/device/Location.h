#pragma once
// The device's position service. There is no receiver here: a manager only hears of positions that
// a test or the simulator plays with LocationManager::simulateFix(), and only while it is updating.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

namespace kit {

struct Location {
  double latitude = 0;
  double longitude = 0;
  double horizontalAccuracy = 0;  // metres
  double timestamp = 0;           // seconds since 1970
};

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  virtual void locationManagerDidUpdateLocations(LocationManager& manager,
                                                 const std::vector<Location>& locations) = 0;
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
 public:
  // A manager, or none when the device has no position service.
  static std::shared_ptr<LocationManager> make();
  static bool isServiceAvailable();
  // Plays a device with or without a position service (on by default).
  static void setServiceAvailable(bool available);
  // The device moves to `location`: every updating manager keeps it and tells its delegate.
  static void simulateFix(const Location& location);

  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
  void setDesiredAccuracyBest() { bestAccuracy_ = true; }
  bool wantsBestAccuracy() const { return bestAccuracy_; }
  void startUpdatingLocation() { updating_ = true; }
  void stopUpdatingLocation() { updating_ = false; }
  bool isUpdating() const { return updating_; }
  // The last position this manager heard of.
  const std::optional<Location>& location() const { return location_; }

 private:
  void deliver(const Location& location);

  std::weak_ptr<LocationManagerDelegate> delegate_;
  bool bestAccuracy_ = false;
  bool updating_ = false;
  std::optional<Location> location_;
};

}  // namespace kit
