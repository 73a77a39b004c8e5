/*
 * Checks the compiled-in configuration and permissions, then builds app contexts from hand-made
 * resources to see how make_app_context binds the bridge channel and which incomplete inputs it
 * refuses. The download tests give unique_name a fake existence check, give sanitize_name names
 * that try to climb out of the folder, and give failure_reason made-up folder states, so none of
 * them touch the disk. resources_fixture packs one Brotli-compressed page into an index and a
 * blob, and each TEST_F gets a fresh fixture, so a test that edits the returned struct affects no
 * other test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/brotli_codec.h"
#include "core/download_name.h"

// Pins the values the build bakes in, so a change to the product config must change these
// expectations with it.
TEST(Config, CompiledInValues) {
    const auto& c = lumeo::compiled_config();
    EXPECT_EQ(c.product_name, "Lumeo Dravo");
    EXPECT_EQ(c.version, "1.0.0");
    EXPECT_EQ(c.identifier, "com.lumeo.dravo");
    EXPECT_EQ(c.start_url, "lumeo://app/home.html");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Lumeo Dravo");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 800);
    EXPECT_TRUE(w.resizable);
    EXPECT_TRUE(w.decorated);
    EXPECT_FALSE(w.maximized);

    // Grants are per window label and per command: main may use shell.open but not shell.execute,
    // and a label such as child gets nothing.
    auto permissions = lumeo::compiled_permissions();
    EXPECT_TRUE(permissions.allows("main", "shell.open"));
    EXPECT_FALSE(permissions.allows("main", "shell.execute"));
    EXPECT_FALSE(permissions.allows("child", "shell.open"));
}

namespace {

// Members initialize in declaration order: packed compresses home, and index reads both of their
// sizes, so home must stay above packed and packed above index.
struct resources_fixture : ::testing::Test {
    std::string home = "<!doctype html><title>t</title>";
    std::string packed = lumeo::brotli::compress(std::as_bytes(std::span(home)), 5).value();
    // The entry starts at offset 0 and covers the whole blob: compressed length packed.size(),
    // decompressed length home.size().
    std::vector<lumeo::packed_entry> index{{"/home.html", 0, packed.size(), home.size()}};
    // A 16 by 16 icon at four bytes per pixel is 1024 bytes, all 0xff.
    std::vector<unsigned char> icon = std::vector<unsigned char>(16 * 16 * 4, 0xff);

    // Positional init in field order: index, blob, icon, then three scripts. The two bridge
    // templates carry @CHANNEL@, the first one twice, so the test can see that every occurrence is
    // replaced.
    lumeo::embedded_resources resources() const {
        return {index,
                std::as_bytes(std::span(packed)),
                icon,
                "const a = '@CHANNEL@'; const b = '@CHANNEL@';",
                "listen('@CHANNEL@')",
                "links"};
    }
};

} // namespace

// Two contexts come from identical resources. The first shows the substitution, and the second
// shows that the token differs from one context to the next.
TEST_F(resources_fixture, BuildsContextAndBindsOnePrivateChannel) {
    auto first = lumeo::make_app_context(resources());
    auto second = lumeo::make_app_context(resources());
    ASSERT_TRUE(first.ok()) << first.error_message();
    ASSERT_TRUE(second.ok());
    const auto& main_script = first.value().bridge_main_script;
    EXPECT_EQ(main_script.find("@CHANNEL@"), std::string::npos);
    // The token starts at offset 11, just past the 11 characters of "const a = '", and runs up to
    // the next quote.
    std::string token = main_script.substr(11, main_script.find('\'', 11) - 11);
    EXPECT_EQ(token.size(), 32u);
    // Both placeholders get the same token, and the rest of the template is left exactly as it
    // was.
    EXPECT_EQ(main_script, "const a = '" + token + "'; const b = '" + token + "';");
    EXPECT_EQ(first.value().bridge_isolated_script, "listen('" + token + "')");
    // Each run gets a fresh token, so no page can hard-code the channel.
    EXPECT_NE(second.value().bridge_main_script, main_script);
    // "/home" without ".html" loads, so the store inside the context falls back to the .html
    // entry.
    EXPECT_TRUE(first.value().store.load("/home").ok());
}

// Each case starts from a fresh copy and breaks one thing: an icon of the wrong size, an empty
// link script, an index without /home.html, or an entry that runs off the blob.
TEST_F(resources_fixture, RefusesIncompleteResources) {
    auto r = resources();
    // 16*16*3 = 768 bytes, the size three bytes per pixel would need, against the 1024 an RGBA
    // icon has.
    r.window_icon_rgba = std::span(icon).first(16 * 16 * 3);
    EXPECT_FALSE(lumeo::make_app_context(r).ok());

    r = resources();
    r.link_script = {};
    EXPECT_FALSE(lumeo::make_app_context(r).ok());

    r = resources();
    // Only the key differs from the good index. The configured start page is home.html, and this
    // index has no such entry.
    std::vector<lumeo::packed_entry> other{{"/index.html", 0, packed.size(), home.size()}};
    r.page_index = other;
    EXPECT_FALSE(lumeo::make_app_context(r).ok());

    r = resources();
    // Offset 1 plus packed.size() ends one byte past the end of the blob.
    std::vector<lumeo::packed_entry> outside{{"/home.html", 1, packed.size(), home.size()}};
    r.page_index = outside;
    EXPECT_FALSE(lumeo::make_app_context(r).ok());
}

// unique_name asks exists about each candidate in turn. The rows show that the first free number
// wins and that gaps get filled ((1) when only (2) is taken). The number goes before the last
// extension only, and a name with no extension, or with only a leading dot, gets it at the end.
TEST(Downloads, NeverReusesAnExistingName) {
    struct row {
        std::string suggested;
        std::vector<std::string> existing;
        std::string expected;
    };
    const std::vector<row> rows = {
        {"LumeoArchive.Lumeo", {}, "LumeoArchive.Lumeo"},
        {"LumeoArchive.Lumeo", {"LumeoArchive.Lumeo"}, "LumeoArchive (1).Lumeo"},
        {"LumeoArchive.Lumeo",
         {"LumeoArchive.Lumeo", "LumeoArchive (1).Lumeo", "LumeoArchive (2).Lumeo"},
         "LumeoArchive (3).Lumeo"},
        {"LumeoArchive.Lumeo",
         {"LumeoArchive.Lumeo", "LumeoArchive (2).Lumeo"},
         "LumeoArchive (1).Lumeo"},
        {"notes", {"notes"}, "notes (1)"},
        {".hidden", {".hidden"}, ".hidden (1)"},
        {"a.tar.gz", {"a.tar.gz"}, "a.tar (1).gz"},
    };
    // exists only searches the row's list, so the file system is never asked.
    for (const auto& r : rows) {
        auto exists = [&](const std::string& name) {
            return std::find(r.existing.begin(), r.existing.end(), name) != r.existing.end();
        };
        EXPECT_EQ(lumeo::downloads::unique_name(r.suggested, exists), r.expected) << r.suggested;
    }
}

// sanitize_name keeps only the last component after either / or \. A name that leaves nothing
// usable (empty, "..", a trailing slash) becomes "download". A line break becomes an underscore,
// and non-ASCII UTF-8 is kept.
TEST(Downloads, SuggestedNamesCannotLeaveTheFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"a\\b\\c.txt", "c.txt"},
        {"..", "download"},
        {"", "download"},
        {"dir/", "download"},
        {"line\nbreak.txt", "line_break.txt"},
        {"Résumé.pdf", "Résumé.pdf"},
    };
    for (const auto& [suggested, expected] : cases)
        EXPECT_EQ(lumeo::downloads::sanitize_name(suggested), expected) << suggested;
}

// An unwritable folder is reported first, with the path and write_error, even with a gigabyte
// free. Next comes no space, when free_bytes is known and below what was needed: 0 or 5 MiB
// against 10 MiB. Otherwise the engine's message comes back unchanged.
TEST(Downloads, AFailureIsToldInWordsTheUserCanActOn) {
    using lumeo::downloads::folder_state;
    struct row {
        bool writable;
        const char* write_error;
        std::optional<std::uint64_t> free_bytes;
        std::uint64_t needed;
        std::string expected;
    };
    const std::string cancelled = "Load request cancelled";
    const std::vector<row> rows = {
        {false, "Read-only file system", 1u << 30, 10,
         "the download folder cannot be written (/home/r/Fetched: Read-only file system)"},
        {true, "", 0, 10, "no space left in the download folder (/home/r/Fetched)"},
        // the engine removed a large partial file: the room back is still less than it needed
        {true, "", 5u << 20, 10u << 20, "no space left in the download folder (/home/r/Fetched)"},
        {true, "", 1u << 30, 10, cancelled},
        {true, "", std::nullopt, 10, cancelled},
    };
    // A fresh folder_state per row keeps any field from carrying over from the row before.
    for (const auto& r : rows) {
        folder_state state;
        state.writable = r.writable;
        state.write_error = r.write_error;
        state.free_bytes = r.free_bytes;
        EXPECT_EQ(lumeo::downloads::failure_reason("/home/r/Fetched", state, r.needed, cancelled),
                  r.expected);
    }
}
