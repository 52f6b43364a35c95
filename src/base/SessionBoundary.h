#pragma once
// The end of a session on screen, in one place. Everything the session put up goes at once:
// alerts, sheets and dialogs (withdrawn, so no answer of theirs acts for anyone), window-wide
// progress boxes, and every pushed or presented screen that serves the account. A
// screen kept as a stack's first (the menu's centre) stays and returns to its logged-out state
// (XJNavBaseViewController::sessionDidEnd). What serves no account (kit::ViewController and
// kit::View servesAccount()) stays where it is: an alert or sheet asked for a public screen stays
// as long as that screen does, and the app's own notices say they serve no account.
//
// The session owner calls it when a session ends, before it offers the login page, so the login
// page is the only thing on top.

#include "kit/ui/Window.h"

namespace kestrova {

void endSessionOnScreen(kit::Window& window);

// Whether `screen` serves the account; a navigation controller does when its first screen does.
bool screenServesAccount(const kit::ViewController& screen);

}  // namespace kestrova
