// Which addresses a request may reach, checked without any network: refused ones finish at once.

#include "platform/web/web.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A row is one address, where it is said to come from, and the error expected for it. The origin
// matters because the same address can be allowed from settings and refused from downloaded data.
struct Refused {
    const char* url;
    web::Origin origin;
    const char* error; // start of the error text
};

// A content folder with one file in it, and one file just outside it.
class WebFileTest : public ::testing::Test {
protected:
    // The process id and test name in the folder name keep tests that run side by side apart. The
    // feed's name contains a space, so its address only works if %20 is decoded. The symlink sits
    // inside the content folder but leads to a file outside it.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sp_web_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "content" / "feeds");
        std::ofstream(dir_ / "content" / "feeds" / "default feed.xml") << "<MoreGames/>";
        std::ofstream(dir_ / "secret.txt") << "outside";
        fs::create_symlink(dir_ / "secret.txt", dir_ / "content" / "link.txt");
        settings_.allowedSchemes = {"http", "https", "file"};
        settings_.contentRoot = dir_ / "content";
    }
    // remove_all deletes the symlink itself and does not follow it.
    void TearDown() override { fs::remove_all(dir_); }

    // The path is inserted unescaped, so callers write %20 themselves. An absolute path starts
    // with a slash, which gives the three slashes of a file address with no host.
    std::string fileUrl(const fs::path& p) const { return "file://" + p.string(); }

    fs::path dir_;
    web::Settings settings_;
};

TEST_F(WebFileTest, BundledFileFromSettingsIsReadAtOnce) {
    web::Client client(settings_);
    // The same file is named in three ways: by absolute path, by a path relative to contentRoot,
    // and with localhost as the host. All three must read the same text.
    for (const std::string& url :
         {fileUrl(dir_ / "content" / "feeds" / "default%20feed.xml"),
          std::string("file:feeds/default%20feed.xml"),
          "file://localhost" + (dir_ / "content" / "feeds" / "default%20feed.xml").string()}) {
        auto r = client.get(url, web::Origin::Settings);
        // There is no poll call before this check, so a file has to be read completely within get.
        ASSERT_TRUE(r->isDone()) << url;
        EXPECT_EQ(r->result(), web::Result::Success) << url << ": " << r->error();
        EXPECT_EQ(r->text(), "<MoreGames/>") << url;
    }
}

TEST_F(WebFileTest, FileAddressesThatLeaveTheContentFolderOrComeFromDataAreRefused) {
    // These strings are named variables because the table below keeps only their c_str() pointers,
    // which must stay valid through the loop.
    const std::string inside = fileUrl(dir_ / "content" / "feeds" / "default%20feed.xml");
    const std::string outside = fileUrl(dir_ / "secret.txt");
    const std::string dotdot = fileUrl(dir_ / "content" / "feeds" / ".." / ".." / "secret.txt");
    const std::string link = fileUrl(dir_ / "content" / "link.txt");
    const std::string missing = fileUrl(dir_ / "content" / "nope.xml");
    // The first row names a file that exists in the folder, so its origin alone gets it refused.
    // The ".." and symlink rows begin with the content folder's path, so comparing the start of
    // the text is not enough; the place they really lead to decides. A file that is merely absent
    // inside the folder gets its own error.
    const Refused cases[] = {
        {inside.c_str(), web::Origin::Downloaded,
         "address not allowed: file addresses only come from settings"},
        {outside.c_str(), web::Origin::Settings, "address not allowed: file outside the content folder"},
        {dotdot.c_str(), web::Origin::Settings, "address not allowed: file outside the content folder"},
        {link.c_str(), web::Origin::Settings, "address not allowed: file outside the content folder"},
        {"file:../secret.txt", web::Origin::Settings, "address not allowed: file outside the content folder"},
        {"file://example.org/etc/hostname", web::Origin::Settings,
         "address not allowed: file address with a host"},
        {"file:feeds/%00x", web::Origin::Settings, "malformed address"},
        {missing.c_str(), web::Origin::Settings, "file not found"},
    };
    web::Client client(settings_);
    for (const Refused& c : cases) {
        auto r = client.get(c.url, c.origin);
        ASSERT_TRUE(r->isDone()) << c.url;
        EXPECT_EQ(r->result(), web::Result::ConnectionError) << c.url;
        // The complete text is compared, so the reasons for refusal can't be mixed up.
        EXPECT_EQ(r->error(), c.error) << c.url;
        EXPECT_TRUE(r->text().empty()) << c.url;
    }
    // Refused requests must not stay behind in the client's list of running ones.
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(WebFileTest, FileLargerThanTheCapIsRefused) {
    settings_.maxResponseBytes = 12; // "<MoreGames/>" is exactly 12 bytes
    web::Client client(settings_);
    const std::string url = fileUrl(dir_ / "content" / "feeds" / "default%20feed.xml");
    // The cap is inclusive: 12 bytes pass with a cap of 12, and the same file fails with 11.
    EXPECT_TRUE(client.get(url, web::Origin::Settings)->succeeded());
    settings_.maxResponseBytes = 11;
    // The client was given its settings earlier, so changing settings_ has no effect until it is
    // handed over again.
    client.setSettings(settings_);
    auto r = client.get(url, web::Origin::Settings);
    EXPECT_EQ(r->result(), web::Result::ConnectionError);
    EXPECT_EQ(r->error(), "response larger than 11 bytes");
}

TEST_F(WebFileTest, FileSchemeNeedsToBeAllowed) {
    // contentRoot and the origin would both permit this file; only the missing scheme stands in
    // the way.
    settings_.allowedSchemes = {"http", "https"};
    web::Client client(settings_);
    auto r = client.get(fileUrl(dir_ / "content" / "feeds" / "default%20feed.xml"), web::Origin::Settings);
    EXPECT_EQ(r->error(), "address not allowed: scheme 'file'");
}

TEST(WebAddress, SchemesOutsideTheAllowListFinishAtOnceWithAnError) {
    // The FILE row shows that the scheme is compared and reported in lower case. The last two rows
    // have a space and a line break within the address, which makes it malformed; they are not
    // escaped on the caller's behalf.
    const Refused cases[] = {
        {"javascript:alert(1)", web::Origin::Settings, "address not allowed: scheme 'javascript'"},
        {"ftp://127.0.0.1/x", web::Origin::Downloaded, "address not allowed: scheme 'ftp'"},
        {"FILE:///etc/hostname", web::Origin::Downloaded, "address not allowed: scheme 'file'"},
        {"gopher://127.0.0.1/", web::Origin::Downloaded, "address not allowed: scheme 'gopher'"},
        {"/relative/path", web::Origin::Downloaded, "malformed address"},
        {"", web::Origin::Downloaded, "malformed address"},
        {"http://127.0.0.1/a b", web::Origin::Downloaded, "malformed address"},
        {"http://127.0.0.1/\r\nHost: x", web::Origin::Downloaded, "malformed address"},
    };
    web::Client client;
    for (const Refused& c : cases) {
        auto r = client.get(c.url, c.origin);
        // Checked with no poll in between, so the decision must be made inside get.
        ASSERT_TRUE(r->isDone()) << c.url;
        EXPECT_EQ(r->result(), web::Result::ConnectionError) << c.url;
        EXPECT_EQ(r->error(), c.error) << c.url;
    }
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(WebAddress, HttpsCanBeTurnedOff) {
    web::Settings s;
    s.allowedSchemes = {"http"};
    web::Client client(s);
    // The error is read straight from the new request, so the scheme is rejected before any
    // connection to that port could be tried.
    EXPECT_EQ(client.get("https://127.0.0.1:1/")->error(), "address not allowed: scheme 'https'");
}

TEST(WebAddress, QueryBuildingEscapesValuesOnly) {
    // Letters, digits and the four marks - _ . ~ pass unchanged. Everything else is escaped byte
    // by byte with capital hex digits, so a space becomes %20, never a plus sign, and byte 255
    // becomes %FF.
    EXPECT_EQ(web::escapeQueryValue("AZaz09-_.~"), "AZaz09-_.~");
    EXPECT_EQ(web::escapeQueryValue(" /?#&=+%\x01\xff"), "%20%2F%3F%23%26%3D%2B%25%01%FF");
    EXPECT_EQ(web::withQuery("http://h/p", {{"latlng", "52.5,13.4"}, {"sensor", "true"}}),
              "http://h/p?latlng=52.5%2C13.4&sensor=true");
    // An address that already has a query is extended with & and not a second question mark. With
    // no pairs to add, the address comes back unchanged, without a trailing question mark.
    EXPECT_EQ(web::withQuery("http://h/p?a=1", {{"b", "2"}}), "http://h/p?a=1&b=2");
    EXPECT_EQ(web::withQuery("http://h/p", {}), "http://h/p");
}

} // namespace
