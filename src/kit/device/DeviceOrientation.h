#pragma once
// How the phone is held, and turning it. Turning posts kDeviceOrientationDidChangeNotification on
// the default notification centre, then turns the interface (the status bar's orientation) when the
// key window's screen accepts the new orientation: the screen hears willRotate.../didRotate... around
// the turn and its view tree is laid out again. Flat and unknown positions turn nothing.
// Main thread only; tests and the simulator's `turn` drive it.

namespace kit {

// The phone platform's numbering; 1 to 4 are the same numbers as the interface orientations.
enum class DeviceOrientation : int {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

inline constexpr const char* kDeviceOrientationDidChangeNotification =
    "DeviceOrientationDidChangeNotification";
// How long the interface takes to turn.
inline constexpr double kInterfaceTurnDuration = 0.3;

DeviceOrientation deviceOrientation();
// Nothing happens when the phone already is in that position.
void setDeviceOrientation(DeviceOrientation orientation);
// Lays the interface out for the key window's screen after the key window or its screen changed:
// turned to where the phone is held when the screen accepts that position, else kept, else turned
// to a position the screen accepts (portrait first). A turn happens only on a device turn
// otherwise, so a window that takes or gives back the key calls this.
void attemptRotationToDeviceOrientation();
// Back to portrait without notifications (between tests).
void resetDeviceOrientation();

// "portrait", "upside-down", "landscape-left", "landscape-right", "face-up", "face-down".
bool deviceOrientationFromName(const char* name, DeviceOrientation& out);

}  // namespace kit
