#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/context_menu.h"

using lumeo::context_menu::filter;
using lumeo::context_menu::keeps;

TEST(ContextMenu, KeepsEditingAndDropsNavigation) {
    for (const char* a : {"cut", "copy", "paste", "paste-as-plain-text", "select-all",
                          "spelling-guess", "no-guesses-found", "ignore-spelling", "learn-spelling",
                          "input-methods", "unicode", "copy-link-to-clipboard"})
        EXPECT_TRUE(keeps(a)) << a;
    for (const char* a :
         {"go-back", "go-forward", "stop", "reload", "open-link", "open-link-in-new-window",
          "download-link-to-disk", "download-image-to-disk", "open-image-in-new-window",
          "open-frame-in-new-window", "inspect-element", "media-play", "custom", "no-action", "",
          "Reload", "reload "})
        EXPECT_FALSE(keeps(a)) << a;
}

TEST(ContextMenu, FilterLeavesDividersOnlyBetweenKeptEntries) {
    struct row {
        std::vector<std::string> in, out;
    };
    const std::vector<row> rows = {
        // the menu on the page's background: nothing is left, so no menu
        {{"go-back", "go-forward", "stop", "reload"}, {}},
        // a text field: the editing entries and the spelling block, dividers kept between them
        {{"spelling-guess", "separator", "ignore-spelling", "learn-spelling", "separator", "cut",
          "copy", "paste", "delete", "separator", "select-all", "separator", "input-methods",
          "unicode"},
         {"spelling-guess", "separator", "ignore-spelling", "learn-spelling", "separator", "cut",
          "copy", "paste", "delete", "separator", "select-all", "separator", "input-methods",
          "unicode"}},
        // a selection with navigation around it: no divider at either end, none doubled
        {{"separator", "go-back", "separator", "copy", "separator", "reload", "separator",
          "separator", "select-all", "separator", "inspect-element"},
         {"copy", "separator", "select-all"}},
        // a link: opening it goes, copying its address stays
        {{"open-link", "open-link-in-new-window", "download-link-to-disk",
          "copy-link-to-clipboard"},
         {"copy-link-to-clipboard"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(filter(r.in), r.out);
}
