#pragma once
// The one call that ties the card screens to the rest of the app at start-up: the bind-card form
// chooses its regions with the province and city picker of the region tables, and the card screens
// look products up in the loaded catalogue.

namespace kestrova {

void installCardScreens();

}  // namespace kestrova
