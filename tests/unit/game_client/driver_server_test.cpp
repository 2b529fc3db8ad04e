#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/game/driver_server.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"

namespace game {
namespace {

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
    bool quit_ = false;

private:
    engine::Engine engine_;
};

class DriverServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(0, error)) << error;
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(server.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
    }
    void write(const std::string& s) { ASSERT_EQ(::send(fd, s.data(), s.size(), 0), static_cast<ssize_t>(s.size())); }
    // Polls the server (as the client's frame loop does) until `lines` answers arrived.
    std::vector<engine::json::Value> answers(std::size_t lines) {
        std::vector<engine::json::Value> out;
        std::string buffer;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (out.size() < lines && std::chrono::steady_clock::now() < until) {
            server.poll();
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
                auto parsed = engine::json::parse(buffer.substr(0, nl));
                EXPECT_TRUE(parsed) << buffer.substr(0, nl);
                if (parsed) out.push_back(*parsed.value);
                buffer.erase(0, nl + 1);
            }
        }
        return out;
    }

    StepHost host;
    driver::Driver driver{host};
    DriverServer server{driver};
    std::string error;
    int fd = -1;
};

TEST_F(DriverServerTest, ListensOnLoopbackOnly) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
    DriverServer second(driver);
    EXPECT_FALSE(second.listen(server.port(), error)) << "the port is taken";
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos);
}

TEST_F(DriverServerTest, AnswersRequestsAndSurvivesMalformedOnes) {
    write("{\"id\": 1, \"cmd\": \"hello\"}\n");
    write("this is not json\n");
    write("{\"id\": 2, \"cmd\": \"no_such_command\"}\r\n");
    write("\n");
    write(std::string("{\"id\": 3, \"cmd\": \"step\", \"fra") + "mes\": 2}\n"); // split across writes
    const auto got = answers(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].find("ok")->asBool());
    EXPECT_EQ(got[0].find("id")->asInt(), 1);
    EXPECT_FALSE(got[1].find("ok")->asBool());
    EXPECT_FALSE(got[2].find("ok")->asBool());
    EXPECT_EQ(got[2].find("id")->asInt(), 2);
    EXPECT_TRUE(got[3].find("ok")->asBool());
    EXPECT_EQ(host.engine().time().frameCount, 2u) << "step ran the host's frames";
}

TEST_F(DriverServerTest, ALastLineWithoutNewlineIsAnsweredWhenThePeerStopsSending) {
    write("{\"id\": 9, \"cmd\": \"status\"}");
    ::shutdown(fd, SHUT_WR);
    const auto got = answers(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].find("id")->asInt(), 9);
}

} // namespace
} // namespace game
