#pragma once
// HTTP GET requests that routines wait on. No thread is created: Client::poll() drives every transfer
// a little each frame, so nothing here ever blocks the frame. Every request ends: success, an HTTP
// error status, or a connection error (refused, timed out, too large, address not allowed).
//
//   std::shared_ptr<web::Request> r = client.get(web::withQuery(url, {{"id", id}}));
//   co_await engine::waitFor(*r);        // r stays in the routine's frame while waiting; never await
//                                        // on a temporary (g++ 12 destroys those twice)
//   if (r->succeeded()) use(r->text());

#include "platform/engine/routine.h"
#include "platform/web/image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {

inline constexpr double kDefaultTimeoutSeconds = 30;                     // whole request
inline constexpr std::size_t kDefaultMaxResponseBytes = 8 * 1024 * 1024; // body size cap

enum class Result {
    InProgress,      // not finished yet
    Success,         // a 2xx/3xx answer (or a bundled file) was received in full
    ConnectionError, // no usable answer: refused, timed out, too large, address not allowed
    ProtocolError,   // the server answered with an HTTP error status (4xx, 5xx); the body is kept
};

// Who supplied an address. Addresses found in downloaded data may never reach local files.
enum class Origin {
    Downloaded, // from the network or any other outside data (the default)
    Settings,   // from the bundled or user settings
};

struct Settings {
    double timeoutSeconds = kDefaultTimeoutSeconds; // a request still running then ends with an error
    std::size_t maxResponseBytes = kDefaultMaxResponseBytes;  // larger bodies end with an error
    std::vector<std::string> allowedSchemes{"http", "https"}; // lower case; "file" only for Origin::Settings
    std::filesystem::path contentRoot;       // the bundled content folder file: addresses must stay in
    int maxImageSide = kDefaultMaxImageSide; // larger pictures are refused before decoding
    // Downloaded addresses, and any redirect, may connect to this machine or the local network
    // (loopback, private, link-local). Off: a link in a feed must not reach the driver port or a
    // router's page. Tests turn it on for their own loopback server.
    bool allowLocalAddresses = false;
};

class Client;

// Only the client makes requests.
class ClientKey {
    friend class Client;
    ClientKey() {}
};

// One GET. Shared by the caller and the client while it runs; dropping the last caller's copy cancels it.
class Request : public engine::Waitable {
public:
    bool isDone() const override { return result_ != Result::InProgress; } // finished, either way
    Result result() const { return result_; }                              // how it ended
    bool succeeded() const { return result_ == Result::Success; }          // a full, good answer
    const std::string& error() const { return error_; }                    // why it failed; empty on success
    long status() const { return status_; }         // HTTP status, 0 when none (or a file)
    std::string_view text() const { return body_; } // body as text
    std::span<const std::uint8_t> bytes() const {   // body as bytes
        return {reinterpret_cast<const std::uint8_t*>(body_.data()), body_.size()};
    }
    const std::string& url() const { return url_; } // the address asked for

    Request(ClientKey, std::string url) : url_(std::move(url)) {}

private:
    friend class Client;
    std::string url_;
    Result result_ = Result::InProgress;
    std::string error_;
    long status_ = 0;
    std::string body_;
};

// A picture download: shows a 1×1 white picture until the image has arrived and decoded.
class ImageRequest : public engine::Waitable {
public:
    bool isDone() const override { return done_; }       // transfer finished and decode attempted
    const Request& request() const { return *request_; } // the underlying GET
    const Picture& picture() const { return picture_; }  // the image, or 1×1 white when it failed
    bool decoded() const { return decoded_; }            // picture() holds the downloaded image
    const std::string& error() const { return error_; }  // transfer or decode error; empty on success

    ImageRequest(ClientKey, std::shared_ptr<Request> request) : request_(std::move(request)) {}

private:
    friend class Client;
    std::shared_ptr<Request> request_;
    Picture picture_;
    bool done_ = false;
    bool decoded_ = false;
    std::string error_;
};

// Runs requests on libcurl's multi interface. Main thread only.
class Client {
public:
    explicit Client(Settings settings = {});
    ~Client(); // requests still running end with a connection error ("cancelled")
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const Settings& settings() const { return settings_; } // current settings
    void setSettings(Settings settings);                   // for requests started from now on

    // Starts a GET. An address that is not allowed finishes at once with a connection error.
    std::shared_ptr<Request> get(std::string url, Origin origin = Origin::Downloaded);
    // Starts a picture download (PNG or JPEG).
    std::shared_ptr<ImageRequest> getImage(std::string url, Origin origin = Origin::Downloaded);

    void poll();                  // advances transfers and finishes those that ended; free when idle
    std::size_t inFlight() const; // transfers and decodes not finished yet

private:
    struct Impl;
    static void complete(Request& r, Result result, std::string error, long status = 0,
                         std::string body = {});
    static void completeImage(ImageRequest& image, int maxSide);
    void readFile(Request& r, std::string_view url);

    Settings settings_;
    std::unique_ptr<Impl> impl_;
};

// Percent-encodes a query value (everything but A-Z a-z 0-9 - _ . ~).
std::string escapeQueryValue(std::string_view value);
// base + "?k=v&k2=v2" (or "&..." when base already has a query), values escaped, keys as given.
std::string withQuery(std::string_view base,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> params);
// A numeric IPv4 or IPv6 address on this machine or the local network: loopback, unspecified, private,
// shared (100.64/10), link-local, unique-local, multicast and broadcast, v4-mapped forms included.
// False for public addresses and for text that is not a numeric address.
bool isLocalAddress(std::string_view ip);

// The scheme of an address in lower case ("https"), or empty when it has none or a malformed one.
std::string schemeOf(std::string_view url);

} // namespace web
