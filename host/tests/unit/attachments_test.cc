/*
 * Tests the attachments store, which keeps bytes in a folder under their SHA-256 hex digest plus
 * ".pdf", and the bridge commands that reach it. The pure functions (sha256_hex, file_path and the
 * base64 pair) are checked against fixed answers. folder_fixture gives the file-system tests a
 * fresh temporary root, which TearDown deletes. The attachments folder sits two levels below that
 * root and is not created in advance, so keep must create it. The last test goes through the
 * dispatcher to show that the page names files only by id.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/attachments.h"
#include "core/bridge.h"

namespace {

namespace fs = std::filesystem;
namespace att = lumeo::attachments;
using lumeo::bridge::message;

// The length comes from the view, so a std::string argument with embedded NULs is copied whole.
std::vector<unsigned char> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The digest of "abc", as Sha256KnownAnswers confirms. The folder tests expect keep to return it
// for those three bytes.
const std::string abc_id = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

struct folder_fixture : ::testing::Test {
    fs::path root;
    fs::path folder;
    // mkdtemp fills in the XXXXXX in place and creates the directory, so every test gets its own
    // root.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "lumeo-kept-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        folder = root / "data" / std::string(att::folder_name);
    }
    // remove_all takes the whole root, including any folder, stray file or link that a test made.
    void TearDown() override { fs::remove_all(root); }
    // An absent folder yields an empty list instead of an error from directory_iterator.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                out.push_back(e.path().filename().string());
        return out;
    }
};

} // namespace

// Covers the empty input, a single-block input, a multi-block input and a million bytes.
TEST(attachments, Sha256KnownAnswers) {
    // [input, digest]
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", abc_id},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The second loop checks only the length of the result. At 55 bytes, the 0x80 marker byte and
    // the 8-byte length still fit in one 64-byte block (55+1+8=64), while at 56 they spill into a
    // second block.
    for (const auto& [input, digest] : cases)
        EXPECT_EQ(att::sha256_hex(bytes_of(input)), digest) << input.size();
    // Lengths around the padding boundary: one block or two.
    for (std::size_t n : {55u, 56u, 63u, 64u, 65u})
        EXPECT_EQ(att::sha256_hex(bytes_of(std::string(n, 'x'))).size(), 64u);
}

// file_path accepts exactly 64 lowercase hex characters and returns folder/id.pdf. Any other
// length, case or character fails.
TEST(attachments, PathsStayInsideTheFolder) {
    const fs::path folder = "/data/attachments";
    // valid
    auto p = att::file_path(folder, abc_id);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.value(), folder / (abc_id + ".pdf"));
    // A parent equal to folder shows the file lands directly in the folder and not in a subfolder.
    EXPECT_EQ(p.value().parent_path(), folder);
    // invalid
    const std::vector<std::string> invalid = {std::string(),        std::string(63, 'a'),
                                              std::string(65, 'a'), std::string(64, 'A'),
                                              std::string(64, 'g'), abc_id.substr(0, 63) + " "};
    // 'A' is rejected because only lowercase is accepted, and 'g' is the first letter past the hex
    // range.
    for (const auto& id : invalid)
        EXPECT_FALSE(att::file_path(folder, id).ok()) << id;
    // hostile
    const std::vector<std::string> hostile = {"../../../etc/passwd",
                                              "/etc/passwd",
                                              "..",
                                              ".",
                                              abc_id.substr(0, 61) + "/..",
                                              abc_id.substr(0, 63) + std::string(1, '\0'),
                                              "..%2F..%2Fetc",
                                              "~/x",
                                              abc_id + "/../x",
                                              std::string("\xd9\xbe") + std::string(62, 'a'),
                                              "$(rm -rf ~)",
                                              "a;b|c`d`"};
    // Three of these are exactly 64 bytes long (61+3, 63+1, 2+62), so length alone cannot reject
    // them: they must fail on their characters.
    for (const auto& id : hostile)
        EXPECT_FALSE(att::file_path(folder, id).ok()) << id;
}

// keep names the file by its content, so keeping the same bytes twice returns the same id and
// leaves one file. A second remove still succeeds, and reading a removed id fails with a fixed
// message.
TEST_F(folder_fixture, KeepsByContentHashAndReadsBack) {
    auto id = att::keep(folder, bytes_of("abc"));
    ASSERT_TRUE(id.ok()) << id.error_message();
    EXPECT_EQ(id.value(), abc_id);
    EXPECT_EQ(names(), std::vector<std::string>{abc_id + ".pdf"});
    auto again = att::keep(folder, bytes_of("abc"));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), abc_id);
    EXPECT_EQ(names().size(), 1u);
    auto back = att::read(folder, abc_id);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), bytes_of("abc"));
    ASSERT_TRUE(att::remove(folder, abc_id).ok());
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(att::remove(folder, abc_id).ok()) << "removing a file already gone";
    auto missing = att::read(folder, abc_id);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error_message(), "the kept file is missing");
}

// "in the way" is 10 bytes long. keep must fail, and file_size still reading 10 shows that nothing
// was written over the file.
TEST_F(folder_fixture, AFailedWriteLeavesNothing) {
    // The folder cannot be made: a file stands where it would be.
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "in the way";
    EXPECT_FALSE(att::keep(folder, bytes_of("abc")).ok());
    EXPECT_EQ(fs::file_size(folder), 10u);
}

// The file under the right name is a symbolic link to a file outside the folder, and read must
// refuse it instead of returning the target's bytes.
TEST_F(folder_fixture, ALinkPlantedInTheFolderIsNotFollowed) {
    fs::create_directories(folder);
    std::ofstream(root / "secret") << "secret";
    fs::create_symlink(root / "secret", folder / (abc_id + ".pdf"));
    EXPECT_FALSE(att::read(folder, abc_id).ok());
}

// Padded base64: every case round-trips, including the bytes 0x00 and 0xff. Decoding refuses short
// or excess padding, padding at the front or followed by data, whitespace, and a second quantum
// after padding.
TEST(attachments, Base64RoundTripAndRefusals) {
    // [bytes, base64]
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x10", 3), "AP8Q"}};
    for (const auto& [raw, text] : cases) {
        EXPECT_EQ(att::base64_encode(bytes_of(raw)), text);
        auto back = att::base64_decode(text);
        ASSERT_TRUE(back.ok()) << text;
        EXPECT_EQ(back.value(), bytes_of(raw));
    }
    for (std::string bad :
         std::vector<std::string>{"Zg=", "Zg=a", "Z===", "=Zg=", "Zm9v\n", "Zm 9", "Zg==Zg=="})
        EXPECT_FALSE(att::base64_decode(bad).ok()) << bad;
}

// The opener passed in ignores its argument. put takes base64 data and answers with the id, and
// get answers with base64. "YWJj" encodes "abc", so the id must be abc_id.
TEST_F(folder_fixture, BridgeCommandsTakeIdsNeverPaths) {
    lumeo::bridge::dispatcher d{lumeo::compiled_permissions(), [](const std::string&) {}};
    // id and data are left untouched when empty, so the dispatcher sees them as absent.
    auto msg = [](std::string cmd, std::string id = {}, std::string data = {}) {
        message m;
        m.cmd_kind = message::kind::string;
        m.cmd = std::move(cmd);
        if (!id.empty()) {
            m.id_kind = message::kind::string;
            m.id = std::move(id);
        }
        if (!data.empty()) {
            m.data_kind = message::kind::string;
            m.data = std::move(data);
        }
        return m;
    };
    // No folder is set yet, so put has nowhere to keep the bytes.
    EXPECT_FALSE(d.handle("main", msg("attachments.put", {}, "YWJj")).ok) << "no folder set yet";
    d.set_attachments_folder(folder);
    auto put = d.handle("main", msg("attachments.put", {}, "YWJj"));
    ASSERT_TRUE(put.ok) << put.error;
    EXPECT_EQ(put.value, abc_id);
    auto get = d.handle("main", msg("attachments.get", abc_id));
    ASSERT_TRUE(get.ok);
    EXPECT_EQ(get.value, "YWJj");
    // A path, a name or a foreign window is refused before the file system is asked.
    for (const auto& id :
         std::vector<std::string>{"../secret", (root / "secret").string(), "abc.pdf"}) {
        // A relative path, an absolute path into the temp root and a bare file name: none of them
        // is a 64-character id, so get and remove both refuse them.
        EXPECT_FALSE(d.handle("main", msg("attachments.get", id)).ok) << id;
        EXPECT_FALSE(d.handle("main", msg("attachments.remove", id)).ok) << id;
    }
    // The child label lacks the grant, so even a valid id is refused.
    EXPECT_FALSE(d.handle("child", msg("attachments.get", abc_id)).ok);
    EXPECT_FALSE(d.handle("main", msg("attachments.put", {}, "not base64!")).ok);
    // Ending with an empty folder shows that put wrote exactly one file.
    EXPECT_TRUE(d.handle("main", msg("attachments.remove", abc_id)).ok);
    EXPECT_TRUE(names().empty());
}
