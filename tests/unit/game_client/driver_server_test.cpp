/*
 * Exercises the driver's TCP server over real loopback sockets, together with the helpers that
 * confine and write screenshots. A Peer sends request lines and then polls the server itself while
 * waiting, so both ends advance in one thread. The server hands requests to a driver whose host
 * runs bare engine frames, and the frame counter shows whether a step really ran. Time limits are
 * tested on a clock the test moves by hand. A connection must send hello with the token before its
 * other requests count.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/game/client.h"
#include "apps/game/driver_server.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToken = "test-token-0123";
// Ends in a newline because a request is one line; the tests join it to other requests to send
// several in a single write.
const std::string kHello = std::string("{\"id\": 0, \"cmd\": \"hello\", \"token\": \"") + kToken + "\"}\n";

// The least a driver needs to run: frames of a fixed 1/60 second on an engine with no window. The
// server pointer closes a loop, letting a running command ask whether the client that sent it has
// gone.
class StepHost final : public driver::Host {
public:
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override {
        engine_.frame(1.0 / 60);
        return true;
    }
    double frameSeconds() const override { return 1.0 / 60; }
    void quit() override { quit_ = true; }
    std::string_view appName() const override { return "strikepoint"; }
    // False while no server is set, so the host also works before the fixture has connected the
    // two.
    bool requestCancelled() override { return server && server->servedClientGone(); }
    bool quit_ = false;
    DriverServer* server = nullptr;

private:
    engine::Engine engine_;
};

// A connected socket with a reader of its answer lines; polls the server (as the client's frame loop
// does) while it waits.
struct Peer {
    int fd = -1;
    std::string buffer;
    bool eof = false;

    explicit Peer(int port) {
        // Connecting succeeds before the server is polled, because the kernel completes the
        // handshake for a listening socket. That is why tests can create peers and write to them
        // first and poll later.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    ~Peer() { close(); }
    void close() {
        if (fd >= 0) ::close(fd);
        // Marks the descriptor as closed, so the destructor after an explicit close() does not
        // close a number the system may have given to something else.
        fd = -1;
    }
    void write(const std::string& s) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error; without it SIGPIPE
        // would end the test program.
        ASSERT_EQ(::send(fd, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
    }
    // Up to `lines` answers; stops early at end of stream. Waits at most `patience` polls with nothing.
    std::vector<engine::json::Value> answers(DriverServer& server, std::size_t lines, int patience = 300) {
        std::vector<engine::json::Value> out;
        // Idle counts only waits that brought nothing, so a slow but steady stream does not use up
        // the patience. At 10 ms a wait, the default 300 is about three seconds.
        for (int idle = 0; out.size() < lines && !eof && idle < patience;) {
            server.poll();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) {
                ++idle;
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                // A receive error counts as end of stream too, since a server that closes with
                // unread input can show up as a connection reset.
                eof = true;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            // One read may hold several lines or part of one. Complete lines are taken off the
            // front and the rest waits in buffer for the next read, so the result can hold more
            // answers than were asked for.
            for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
                auto parsed = engine::json::parse(buffer.substr(0, nl));
                EXPECT_TRUE(parsed) << buffer.substr(0, nl);
                if (parsed) out.push_back(*parsed.value);
                buffer.erase(0, nl + 1);
            }
        }
        return out;
    }
    // True once the server closed this connection (after any answers it sent).
    bool closedByServer(DriverServer& server) {
        // Asks for far more lines than a test expects, so the loop ends at end of stream or after
        // 100 empty waits, about one second.
        answers(server, 1000, 100);
        return eof;
    }
};

class DriverServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so test runs side by side do not collide;
        // tests read the choice from server.port().
        ASSERT_TRUE(server.listen(0, error)) << error;
        host.server = &server;
    }

    StepHost host;
    // Declaration order matters from here on: the driver is built on host, and the server on the
    // driver and on a clock that reads now. Destruction runs the other way, so the server goes
    // first.
    driver::Driver driver{host};
    double now = 0; // the server's clock, moved by hand
    DriverServer server{driver, kToken, 60, [this] { return now; }};
    std::string error;
};

TEST_F(DriverServerTest, ListensOnLoopbackOnly) {
    Peer peer(server.port());
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getpeername(peer.fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
    DriverServer second(driver, kToken);
    EXPECT_FALSE(second.listen(server.port(), error)) << "the port is taken";
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos);
    DriverServer tokenless(driver, "");
    EXPECT_FALSE(tokenless.listen(0, error));
}

TEST_F(DriverServerTest, AnswersRequestsAndSurvivesMalformedOnesAfterHello) {
    Peer peer(server.port());
    peer.write(kHello);
    // After a valid hello a bad line costs only an error answer: the connection stays open and the
    // later requests are still served.
    peer.write("this is not json\n");
    peer.write("{\"id\": 2, \"cmd\": \"no_such_command\"}\r\n");
    // The blank line gets no answer, so five lines sent give four answers and got[3] belongs to
    // the step.
    peer.write("\n");
    peer.write(std::string("{\"id\": 3, \"cmd\": \"step\", \"fra") + "mes\": 2}\n"); // split across writes
    const auto got = peer.answers(server, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].find("ok")->asBool());
    EXPECT_EQ(got[0].find("protocol")->asInt(), 1);
    EXPECT_FALSE(got[1].find("ok")->asBool());
    EXPECT_FALSE(got[2].find("ok")->asBool());
    EXPECT_EQ(got[2].find("id")->asInt(), 2);
    EXPECT_TRUE(got[3].find("ok")->asBool());
    EXPECT_EQ(host.engine().time().frameCount, 2u) << "step ran the host's frames";
}

TEST_F(DriverServerTest, ALastLineWithoutNewlineIsAnsweredWhenThePeerStopsSending) {
    Peer peer(server.port());
    peer.write(kHello);
    peer.write("{\"id\": 9, \"cmd\": \"status\"}");
    ::shutdown(peer.fd, SHUT_WR);
    // Only the sending half was shut down, so the answers can still be received.
    const auto got = peer.answers(server, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].find("id")->asInt(), 9);
}

// Another protocol aimed at the port (a web page's POST, a stray telnet) or a client without the
// run's token: one error answer, the connection closed, and nothing of what followed is run.
TEST_F(DriverServerTest, ConnectionsWithoutAValidHelloAreClosedBeforeAnythingRuns) {
    const std::string step = "{\"id\": 5, \"cmd\": \"step\", \"frames\": 3}\n";
    // The text the error answer must contain. The entry without one is the control: its token is
    // right, so it must be accepted.
    struct Case {
        std::string sent;
        const char* error;
    } cases[] = {
        {"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 40\r\n\r\n" + step, "not a driver request"},
        {"GET / HTTP/1.0\r\n\r\n" + kHello + step, "not a driver request"},
        {"[1, 2]\n" + kHello + step, "not a driver request"},
        {step + kHello, "send hello with the driver token first"},
        {"{\"id\": 1, \"cmd\": \"hello\"}\n" + step, "wrong or missing \"token\""},
        {"{\"id\": 1, \"cmd\": \"hello\", \"token\": \"test-token-0124\"}\n" + step, "wrong or missing \"token\""},
        {"{\"id\": 1, \"cmd\": \"hello\", \"token\": 12}\n" + step, "wrong or missing \"token\""},
        {"{\"id\": 1, \"cmd\": \"hello\", \"token\": \"test-token-0123\"}\n", ""},
        {std::string(driver::kMaxLineBytes + 10, 'x') + "\n" + kHello + step, "not a driver request"},
    };
    for (const Case& c : cases) {
        Peer peer(server.port());
        peer.write(c.sent);
        const auto got = peer.answers(server, 1);
        ASSERT_EQ(got.size(), 1u) << c.sent.substr(0, 60);
        if (!*c.error) {
            EXPECT_TRUE(got[0].find("ok")->asBool()) << "the right token opens the port";
            continue;
        }
        EXPECT_FALSE(got[0].find("ok")->asBool());
        EXPECT_NE(got[0].find("error")->asString().find(c.error), std::string::npos) << got[0].find("error")->asString();
        EXPECT_TRUE(peer.closedByServer(server)) << c.sent.substr(0, 60);
        // The engine is shared by the whole loop and its frame count is never reset, so a step run
        // by any earlier case would show here as well.
        EXPECT_EQ(host.engine().time().frameCount, 0u) << c.sent.substr(0, 60);
    }
}

TEST_F(DriverServerTest, OneClientIsServedAtATimeAndTheRestWaitOrAreRefused) {
    Peer first(server.port());
    first.write(kHello);
    ASSERT_EQ(first.answers(server, 1).size(), 1u);
    std::vector<std::unique_ptr<Peer>> waiting;
    // Starts at 1 because first already takes one of the kMaxClients places; after the loop they
    // are full and the next connection is refused.
    for (int i = 1; i < DriverServer::kMaxClients; ++i) {
        waiting.push_back(std::make_unique<Peer>(server.port()));
        waiting.back()->write(kHello);
    }
    Peer extra(server.port());
    const auto refused = extra.answers(server, 1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("error")->asString().find("driver busy"), std::string::npos);
    EXPECT_TRUE(extra.closedByServer(server));
    // The waiting peer has already sent its hello, so silence here means the server is holding it
    // back, not that there was nothing to answer.
    EXPECT_TRUE(waiting[0]->answers(server, 1, 20).empty()) << "waits while the first is served";
    first.write("{\"id\": 4, \"cmd\": \"status\"}\n");
    EXPECT_EQ(first.answers(server, 1).size(), 1u);
    first.close();
    for (auto& peer : waiting) {
        const auto got = peer->answers(server, 1);
        ASSERT_EQ(got.size(), 1u) << "served in arrival order once the one before left";
        EXPECT_TRUE(got[0].find("ok")->asBool());
        // Closing gives up the turn; without it the next peer in the list would go on waiting and
        // get no answer.
        peer->close();
    }
}

TEST_F(DriverServerTest, SilentClientsAreClosedSoTheNextIsServed) {
    // The cases sit on both sides of two limits: between 9 and 11 seconds for a connection that
    // has not said hello, and the fixture's 60 seconds, tried at 59 and 61, for one that has.
    struct Case {
        bool hello;
        double silence; // seconds of the server's clock
        bool closed;
    } cases[] = {{false, 9, false}, {false, 11, true}, {true, 59, false}, {true, 61, true}};
    for (const Case& c : cases) {
        Peer peer(server.port());
        if (c.hello) {
            peer.write(kHello);
            ASSERT_EQ(peer.answers(server, 1).size(), 1u);
        } else {
            peer.answers(server, 1, 5); // accepted and waiting for its first line
        }
        // Connected before the clock moves, so it is already waiting when the silent peer is
        // dropped.
        Peer next(server.port());
        // The clock only moves forward through the cases, so a silence is measured from the peer's
        // last activity and not from zero.
        now += c.silence;
        const auto got = peer.answers(server, 1, 20);
        if (c.closed) {
            ASSERT_EQ(got.size(), 1u) << c.silence;
            EXPECT_NE(got[0].find("error")->asString().find("no request for"), std::string::npos);
            EXPECT_TRUE(peer.closedByServer(server));
            next.write(kHello);
            EXPECT_EQ(next.answers(server, 1).size(), 1u) << "the next one is served";
        } else {
            EXPECT_TRUE(got.empty()) << c.silence;
            peer.close();
        }
        next.close();
        // Gives the server turns to notice the closed connections before the next case connects.
        server.poll();
        server.poll();
    }
}

TEST_F(DriverServerTest, ClosingTheConnectionCancelsALongStep) {
    Peer peer(server.port());
    peer.write(kHello);
    ASSERT_EQ(peer.answers(server, 1).size(), 1u);
    // A million frames would be more than four and a half hours of game time, so the test depends
    // on the step noticing the closed connection between frames.
    peer.write("{\"id\": 1, \"cmd\": \"step\", \"frames\": 1000000}\n");
    peer.close();
    // Polls directly because the peer has gone and there is no socket left to wait on.
    for (int i = 0; i < 20; ++i)
        server.poll();
    EXPECT_LT(host.engine().time().frameCount, 10u);
}

TEST(DriverScreenshots, StayInsideTheirFolder) {
    // The process id keeps test runs at the same time out of each other's folder; remove_all
    // clears what an earlier run with the same id may have left.
    const fs::path folder = fs::temp_directory_path() / ("sp-shots-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // With this link "root/etc/x.png" looks like a path inside the folder but leads out of it, so
    // comparing path text alone would accept it.
    fs::create_directory_symlink("/", folder / "root");
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"a.png", true},       {"run/b.png", true},         {"./c.png", true},    {"", false},
                 {"/tmp/x.png", false}, {"../x.png", false},         {"a/../../x.png", false},
                 {"root/etc/x.png", false}, {"/dev/full", false}};
    for (const Case& c : cases) {
        fs::path out;
        std::string error;
        EXPECT_EQ(screenshotPath(folder, c.name, out, error), c.accepted) << c.name << ": " << error;
        if (c.accepted) {
            // rfind with position 0 is a starts-with test: the normalised path must begin with the
            // folder.
            EXPECT_EQ(out.lexically_normal().string().rfind(folder.string(), 0), 0u) << out;
            // "run/b.png" needs a subfolder nobody made here, so screenshotPath must have created
            // it.
            EXPECT_TRUE(fs::is_directory(out.parent_path()));
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // Removes the link itself and does not follow it to the root directory.
    fs::remove_all(folder);
}

TEST(DriverScreenshots, WriteErrorsAreReported) {
    const std::vector<unsigned char> bytes(64 * 1024, 7);
    std::string error;
    // /dev/full opens normally and then fails writes with "no space left", so this covers an error
    // after the open; the path in the missing directory below covers the open itself.
    EXPECT_FALSE(writeWholeFile("/dev/full", bytes, error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_FALSE(writeWholeFile("/nonexistent/dir/x.png", bytes, error));
    const fs::path ok = fs::temp_directory_path() / ("sp-write-" + std::to_string(::getpid()));
    ASSERT_TRUE(writeWholeFile(ok, bytes, error)) << error;
    EXPECT_EQ(fs::file_size(ok), bytes.size());
    fs::remove(ok);
}

} // namespace
} // namespace game
