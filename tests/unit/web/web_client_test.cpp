// Requests against a real HTTP server on 127.0.0.1 (test_server.py), started once for this binary.

#include "platform/web/web.h"

#include <gtest/gtest.h>

#include "tests/unit/web/loopback_server.h"

#include <chrono>
#include <thread>

namespace {

using webtest::LoopbackServer;
using webtest::RefusingPort;

// One server process is shared by the tests of this suite, while each test makes its own client,
// so settings and running requests don't carry over.
class WebClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // A fatal failure in SetUp makes the test body be skipped, so a server that failed to start
    // gives this one message and not a row of connection errors.
    void SetUp() override { ASSERT_GT(server_->port(), 0) << "the loopback test server did not start"; }

    // Polls until w finishes; the bound only keeps a broken build from hanging the run.
    template <class W> static bool pollUntilDone(web::Client& client, const W& w) {
        // A steady clock is used so that a change of the system time can't shorten or stretch the
        // limit.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!w.isDone() && std::chrono::steady_clock::now() < giveUp) {
            client.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asking again tells the two ways out of the loop apart: the result is false if time ran
        // out, and the caller's ASSERT then ends the test.
        return w.isDone();
    }

    static std::string url(std::string_view path) { return server_->url(path); }
    // The test server is on this machine: downloaded addresses may reach it only with this setting.
    static web::Settings loopback() {
        web::Settings s;
        s.allowLocalAddresses = true;
        return s;
    }
    static LoopbackServer* server_;
};

// Null outside the suite's run: SetUpTestSuite creates the server before the first test, and
// TearDownTestSuite deletes it, which also stops the child process.
LoopbackServer* WebClientTest::server_ = nullptr;

TEST_F(WebClientTest, SuccessKeepsStatusTextAndBytes) {
    web::Client client(loopback());
    auto r = client.get(url("/ok"));
    // A network request is still open when get returns, unlike a file or a refused address, and is
    // finished by polling.
    EXPECT_FALSE(r->isDone());
    ASSERT_TRUE(pollUntilDone(client, *r));
    EXPECT_EQ(r->result(), web::Result::Success);
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(), "hello from loopback");
    // The text and the bytes are two views of one body, so their lengths must agree.
    ASSERT_EQ(r->bytes().size(), r->text().size());
    EXPECT_EQ(r->bytes()[0], 'h');
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(WebClientTest, AddressesReadFromDocumentsMayCarrySurroundingWhitespace) {
    web::Client client(loopback());
    // Whitespace around the address is trimmed, and url() returns the trimmed form. Whitespace
    // within an address is a different case and makes it malformed.
    auto r = client.get("\n\t  " + url("/ok") + "\r\n  ");
    ASSERT_TRUE(pollUntilDone(client, *r));
    EXPECT_EQ(r->result(), web::Result::Success) << r->error();
    EXPECT_EQ(r->url(), url("/ok"));
}

TEST_F(WebClientTest, HttpErrorStatusIsAProtocolErrorWithItsBody) {
    web::Client client(loopback());
    auto r = client.get(url("/missing"));
    ASSERT_TRUE(pollUntilDone(client, *r));
    // The server did answer, so this is kept apart from a ConnectionError: the status and the body
    // remain readable even though the request counts as failed.
    EXPECT_EQ(r->result(), web::Result::ProtocolError);
    EXPECT_EQ(r->status(), 404);
    EXPECT_EQ(r->error(), "HTTP 404");
    EXPECT_EQ(r->text(), "nothing here");
}

TEST_F(WebClientTest, RefusedConnectionIsAConnectionError) {
    // The object has to live as long as the request. It keeps the port bound, so no other program
    // can start listening there in the meantime.
    RefusingPort closed;
    ASSERT_GT(closed.port(), 0);
    web::Client client(loopback());
    auto r = client.get("http://127.0.0.1:" + std::to_string(closed.port()) + "/ok");
    ASSERT_TRUE(pollUntilDone(client, *r));
    EXPECT_EQ(r->result(), web::Result::ConnectionError);
    EXPECT_FALSE(r->error().empty());
    // With no answer there is no status, so it stays 0.
    EXPECT_EQ(r->status(), 0);
}

TEST_F(WebClientTest, SlowAnswerEndsWithATimeoutError) {
    web::Settings s = loopback();
    // Far below the 20 s limit of pollUntilDone, so it is the client's own timeout that ends the
    // request.
    s.timeoutSeconds = 0.3;
    web::Client client(s);
    auto r = client.get(url("/slow"));
    ASSERT_TRUE(pollUntilDone(client, *r));
    EXPECT_EQ(r->result(), web::Result::ConnectionError);
    EXPECT_EQ(r->error(), "timed out after 0.3 s");
    EXPECT_EQ(r->text(), "");
}

struct SizeCase {
    const char* path;  // with or without a length header
    std::size_t bytes; // body size the server sends
    bool fits;
};

// The cap has to hold for both kinds of answer. A length header could be judged up front, but
// without one the bytes must be counted as they arrive. A body of exactly 65536 bytes passes,
// 65537 fails, and the part already received is dropped.
TEST_F(WebClientTest, BodiesAboveTheCapEndWithAnErrorAndNoBody) {
    const std::size_t cap = 64 * 1024;
    const SizeCase cases[] = {
        {"/bytes", cap, true},  {"/bytes", cap + 1, false},  {"/bytes", 3 * cap, false},
        {"/stream", cap, true}, {"/stream", cap + 1, false}, {"/stream", 3 * cap, false},
    };
    web::Settings s = loopback();
    s.maxResponseBytes = cap;
    // A single client handles every case in turn, so a body that was cut off must not disturb the
    // request after it.
    web::Client client(s);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.bytes));
        auto r = client.get(url(c.path) + "?n=" + std::to_string(c.bytes));
        ASSERT_TRUE(pollUntilDone(client, *r));
        if (c.fits) {
            EXPECT_EQ(r->result(), web::Result::Success) << r->error();
            EXPECT_EQ(r->bytes().size(), c.bytes);
        } else {
            EXPECT_EQ(r->result(), web::Result::ConnectionError);
            EXPECT_EQ(r->error(), "response larger than 65536 bytes");
            EXPECT_TRUE(r->text().empty());
        }
    }
}

TEST_F(WebClientTest, EscapedQueryValuesArriveIntact) {
    web::Client client(loopback());
    auto r = client.get(web::withQuery(url("/echo"), {{"email", "a+b@x.org"}, {"city", "São Paulo & co=1"}}));
    ASSERT_TRUE(pollUntilDone(client, *r));
    // The query comes back as the server received it. The ã is two bytes in UTF-8 and so becomes
    // %C3%A3, and the & and = inside a value are escaped, so they can't be taken for separators.
    EXPECT_EQ(r->text(), "email=a%2Bb%40x.org&city=S%C3%A3o%20Paulo%20%26%20co%3D1");
}

TEST_F(WebClientTest, RedirectToALocalFileIsRefused) {
    web::Settings s = loopback();
    // Everything that could permit the file is switched on: the scheme, a content root of "/" and
    // an address from settings. The refusal can therefore only come from the file address being
    // reached through a redirect.
    s.allowedSchemes = {"http", "https", "file"};
    s.contentRoot = "/";
    web::Client client(s);
    auto r = client.get(url("/to-file"), web::Origin::Settings);
    ASSERT_TRUE(pollUntilDone(client, *r));
    EXPECT_EQ(r->result(), web::Result::ConnectionError);
    EXPECT_TRUE(r->text().empty());
}

TEST_F(WebClientTest, PngArrivesAsItsPixels) {
    web::Client client(loopback());
    auto image = client.getImage(url("/small.png"));
    // Before anything has arrived there is already a picture of one pixel, so callers can draw it
    // without checking whether loading is done.
    EXPECT_EQ(image->picture().width, 1);
    EXPECT_EQ(image->picture().height, 1);
    ASSERT_TRUE(pollUntilDone(client, *image));
    ASSERT_TRUE(image->decoded()) << image->error();
    EXPECT_EQ(image->picture().width, 3);
    EXPECT_EQ(image->picture().height, 2);
    // Four bytes per pixel: 3 × 2 × 4 = 24.
    ASSERT_EQ(image->picture().rgba.size(), 3u * 2u * 4u);
    EXPECT_EQ(image->picture().rgba[0], 10);
    EXPECT_EQ(image->picture().rgba[1], 20);
    EXPECT_EQ(image->picture().rgba[2], 30);
}

struct BadImage {
    const char* path;
    const char* error; // start of the error text
};

// Whether the data is damaged, isn't a picture, is too large or never came, the one-pixel picture
// stays in place and the error names the cause. In the last row the HTTP error is passed on from
// the request beneath.
TEST_F(WebClientTest, BadPicturesKeepTheOnePixelPictureAndSayWhy) {
    const BadImage cases[] = {
        {"/broken.png", "corrupt image"},
        {"/page.png", "not a PNG or JPEG image"},
        {"/huge.png", "image too large: 5000x5000 (limit 4096)"},
        {"/missing", "HTTP 404"},
    };
    web::Client client(loopback());
    for (const BadImage& c : cases) {
        SCOPED_TRACE(c.path);
        auto image = client.getImage(url(c.path));
        ASSERT_TRUE(pollUntilDone(client, *image));
        EXPECT_FALSE(image->decoded());
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // leaves room for further detail in the message.
        EXPECT_EQ(image->error().rfind(c.error, 0), 0u) << image->error();
        EXPECT_EQ(image->picture().width, 1);
        EXPECT_EQ(image->picture().rgba.size(), 4u);
    }
}

TEST_F(WebClientTest, DroppedRequestsAreCancelled) {
    web::Client client(loopback());
    {
        auto r = client.get(url("/slow"));
        auto image = client.getImage(url("/slow"));
        client.poll();
        // Two calls make three entries, because an image request counts alongside the download it
        // holds.
        EXPECT_EQ(client.inFlight(), 3u);
    }
    // Dropping an image takes two polls since it holds a request of its own: until the image is
    // gone, that request still has an owner.
    client.poll(); // the image lets go of its request here...
    client.poll(); // ...and the transfers of both, with nobody waiting, stop here
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST_F(WebClientTest, RequestsStillRunningFinishWhenTheClientGoesAway) {
    // Declared outside the block so that they outlive the client. Its destructor must finish both;
    // otherwise a holder would wait for ever on a request that nobody polls.
    std::shared_ptr<web::Request> r;
    std::shared_ptr<web::ImageRequest> image;
    {
        web::Client client(loopback());
        r = client.get(url("/slow"));
        image = client.getImage(url("/slow"));
        client.poll();
    }
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), web::Result::ConnectionError);
    EXPECT_EQ(r->error(), "cancelled");
    EXPECT_TRUE(image->isDone());
    EXPECT_FALSE(image->decoded());
}

// A link in a feed, or a redirect of any address, must not reach this machine (the driver port) or the
// local network unless the setting allows it; an address from settings may.
TEST_F(WebClientTest, DownloadedAddressesAndRedirectsMayNotReachThisMachine) {
    const std::string port = std::to_string(server_->port());
    struct Case {
        std::string url;
        web::Origin origin;
        bool allowLocal;
        const char* error; // nullptr: succeeds
    } cases[] = {
        {url("/ok"), web::Origin::Downloaded, false, "address not allowed: 127.0.0.1 is on this machine"},
        {"http://localhost:" + port + "/ok", web::Origin::Downloaded, false, "address not allowed: "},
        {"http://127.1:" + port + "/ok", web::Origin::Downloaded, false, "address not allowed: 127.0.0.1"},
        {url("/ok"), web::Origin::Settings, false, nullptr},
        {url("/to-local"), web::Origin::Settings, false, "address not allowed: "},
        {url("/to-local"), web::Origin::Downloaded, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        web::Settings s;
        s.allowLocalAddresses = c.allowLocal;
        // The setting differs between rows, so each one gets a client of its own.
        web::Client client(s);
        auto r = client.get(c.url, c.origin);
        // A request refused right away is already done, and then this returns without polling.
        ASSERT_TRUE(pollUntilDone(client, *r));
        if (!c.error) {
            EXPECT_EQ(r->result(), web::Result::Success) << r->error();
            EXPECT_EQ(r->text(), "hello from loopback");
        } else {
            EXPECT_EQ(r->result(), web::Result::ConnectionError);
            EXPECT_EQ(r->error().rfind(c.error, 0), 0u) << r->error();
            EXPECT_TRUE(r->text().empty());
        }
    }
}

TEST(WebAddresses, LocalRangesAreKnown) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},     {"127.255.0.9", true},   {"0.0.0.0", true},        {"10.1.2.3", true},
        {"172.16.0.1", true},    {"172.31.255.255", true}, {"172.32.0.1", false},   {"192.168.1.1", true},
        {"169.254.169.254", true}, {"100.64.0.1", true},  {"100.128.0.1", false},   {"224.0.0.1", true},
        {"255.255.255.255", true}, {"8.8.8.8", false},    {"93.184.216.34", false}, {"::1", true},
        {"::", true},            {"fe80::1", true},       {"fd00::5", true},        {"fc12::1", true},
        {"ff02::1", true},       {"::ffff:127.0.0.1", true}, {"::ffff:8.8.8.8", false},
        {"2001:4860:4860::8888", false}, {"example.org", false}, {"", false},
    };
    for (const auto& [ip, local] : cases)
        EXPECT_EQ(web::isLocalAddress(ip), local) << ip;
}

} // namespace
