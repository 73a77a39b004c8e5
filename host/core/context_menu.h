#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeo::context_menu {

// What the engine offers on a right click, each entry by its action's name (the engine's
// enumeration nick: "copy", "reload", "spelling-guess"; "separator" for a divider).
// The Workspace is one page, not a browser: an entry that navigates, reloads, opens or saves
// something elsewhere would lose the researcher's unsaved state, so only editing, spelling and
// copying entries stay.
bool keeps(std::string_view action);

// The entries left of `actions`, with dividers only between two kept entries (none at the ends,
// never two together). An empty result means no menu is shown at all.
std::vector<std::string> filter(const std::vector<std::string>& actions);

} // namespace lumeo::context_menu
