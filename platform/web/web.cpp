/*
 * Turns GETs for network, file and picture addresses into request objects that finish at once or
 * later. get() checks the address, then completes the request on the spot, reads a file, or hands
 * a Transfer to curl. poll() advances curl, maps each outcome to a Result and decodes pictures
 * whose bytes have arrived. During a transfer curl calls back into openSocket, which screens
 * addresses, and onWrite, which collects the body; both work on the Transfer. Ownership doubles as
 * cancellation: poll() drops a transfer whose request nobody else holds.
 */
#include "platform/web/web.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <system_error>

// Transfers run on a curl multi handle that poll() drives without waiting; curl enforces the timeout,
// our write callback enforces the size cap, and the allowed protocols are set per transfer so a
// redirect cannot lead anywhere the first address could not.

namespace web {

namespace {

// libcurl's global setup is process-wide, so clients share this flag and the first one constructed
// does the work.
std::once_flag gCurlInit;

// The comparison is exact and schemeOf() hands in lower case, so an entry such as "HTTPS" in
// allowedSchemes would match nothing.
bool allows(const Settings& s, std::string_view scheme) {
    return std::find(s.allowedSchemes.begin(), s.allowedSchemes.end(), scheme) != s.allowedSchemes.end();
}

// The network schemes curl may use: the allowed ones among those we support over the network.
std::string curlProtocols(const Settings& s) {
    // With both schemes allowed this gives "http,https"; with https alone it gives "https", and a
    // redirect down to http then fails. "file" is not a candidate even when settings allow it, so
    // a redirect cannot reach a local file.
    std::string out;
    for (const char* p : {"http", "https"}) {
        if (!allows(s, p)) continue;
        if (!out.empty()) out += ',';
        out += p;
    }
    return out;
}

// %g drops needless zeros: 30.0 becomes "30" and 2.5 stays "2.5".
std::string formatSeconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", s);
    return buf;
}

std::string tooLargeText(std::size_t limit) {
    return "response larger than " + std::to_string(limit) + " bytes";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes a path; false on a bad escape or an encoded NUL.
bool decodePath(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two characters must follow the percent sign. In "a%4" i is 1 and the size 3, so 3 >= 3
        // refuses it before in[i + 2] is read.
        if (i + 2 >= in.size()) return false;
        int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
        // An encoded NUL is refused because it would cut the path short wherever it is passed on
        // as a C string.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        // "%2E" gives 2 * 16 + 14 = 46, a dot.
        out += static_cast<char>(hi * 16 + lo);
        // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
        i += 2;
    }
    return true;
}

// Compares whole path components, so /data/content2 is not inside /data/content although the text
// begins alike. Both paths must already be canonical, since a ".." left in p would count as an
// ordinary component. An empty root would contain every path, so the caller has to rule it out.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

// State of one network transfer. curl keeps raw pointers to this object and its errorBuffer, so it
// must stay at one address and outlive the easy handle. limit, timeout and allowLocal are copied
// in get(), so a later setSettings() does not alter a running transfer.
struct Transfer {
    std::shared_ptr<Request> request;
    CURL* easy = nullptr;
    std::size_t limit = 0;
    // Set by onWrite, because curl reports that stop as a general write error.
    bool tooLarge = false;
    bool localAllowed = false;   // the first connection may be local (an address from settings)
    bool allowLocal = false;     // Settings::allowLocalAddresses
    std::string refusedAddress;  // the local address a connection was refused for
    double timeout = 0;
    std::string body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

bool isLocalV4(uint32_t a) { // host order
    const auto in = [a](uint32_t net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return in(0x00000000, 8) || in(0x0A000000, 8) || in(0x64400000, 10) || in(0x7F000000, 8) ||
           in(0xA9FE0000, 16) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xC0000000, 24) ||
           in(0xE0000000, 4) || in(0xF0000000, 4);
}

// Expects 16 bytes in network order, as in6_addr stores them.
bool isLocalV6(const unsigned char* b) {
    static constexpr unsigned char kZero[16] = {};
    if (std::equal(b, b + 15, kZero) && (b[15] == 0 || b[15] == 1)) return true; // :: and ::1
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::equal(b, b + 12, kMapped))
        return isLocalV4((uint32_t(b[12]) << 24) | (uint32_t(b[13]) << 16) | (uint32_t(b[14]) << 8) | b[15]);
    return (b[0] & 0xFE) == 0xFC ||                 // fc00::/7 unique local
           (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || // fe80::/10 link-local
           (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) || // fec0::/10 old site-local
           b[0] == 0xFF;                              // multicast
}

bool isLocalSocketAddress(const sockaddr* a, std::string& text) {
    char buffer[INET6_ADDRSTRLEN] = {};
    if (a->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
        inet_ntop(AF_INET, &v4->sin_addr, buffer, sizeof buffer);
        text = buffer;
        return isLocalV4(ntohl(v4->sin_addr.s_addr));
    }
    if (a->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
        inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer);
        text = buffer;
        return isLocalV6(v6->sin6_addr.s6_addr);
    }
    // An unknown family counts as local, so it is refused unless local addresses are permitted.
    text = "an address of another family";
    return true;
}

// Every connection curl makes, redirects included, comes through here with the resolved address, so
// a name that resolves to this machine is caught as well as a literal one.
curl_socket_t openSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(user);
    std::string text;
    if (purpose == CURLSOCKTYPE_IPCXN && !t->allowLocal && isLocalSocketAddress(&address->addr, text)) {
        long redirects = 0;
        curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_COUNT, &redirects);
        // An address from settings may name a local host, but after a redirect the target was
        // chosen by a server, so the privilege covers just the first address.
        if (!t->localAllowed || redirects > 0) {
            t->refusedAddress = text;
            // curl sees a failed connect and may go on to the host's next address, so
            // refusedAddress can be set on a transfer that still succeeds.
            return CURL_SOCKET_BAD;
        }
    }
    // Close-on-exec keeps the socket from leaking into programs this process starts.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The body never exceeds the limit, so the subtraction cannot wrap, while adding n to the size
    // might. With a limit of 10 and 8 bytes held, a block of 3 is refused whole because 3 > 2.
    if (n > t->limit - t->body.size()) {
        t->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    t->body.append(data, n);
    return n;
}

} // namespace

struct Client::Impl {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;  // running
    std::vector<std::shared_ptr<ImageRequest>> images; // waiting for their transfer

    // The order matters: the handle leaves the multi handle first, then is freed, and last goes
    // the Transfer it points into. The request is not completed here, so callers do that first if
    // someone may still be waiting.
    void remove(std::size_t index) {
        Transfer& t = *transfers[index];
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(index));
    }
};

Client::Client(Settings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Requests are completed before the images, so that completeImage() finds each one finished and
// passes on its "cancelled" error. The multi handle goes last, once no easy handle is attached.
Client::~Client() {
    while (!impl_->transfers.empty()) {
        complete(*impl_->transfers.back()->request, Result::ConnectionError, "cancelled");
        impl_->remove(impl_->transfers.size() - 1);
    }
    for (auto& image : impl_->images)
        completeImage(*image, settings_.maxImageSide);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

// Running transfers keep their copied limits, but maxImageSide is read when a picture is decoded,
// so a new value also applies to pictures still arriving.
void Client::setSettings(Settings settings) {
    settings_ = std::move(settings);
}

// Setting result_ to anything but InProgress is what makes isDone() true for waiters.
void Client::complete(Request& r, Result result, std::string error, long status, std::string body) {
    r.result_ = result;
    r.error_ = std::move(error);
    r.status_ = status;
    r.body_ = std::move(body);
}

// When the transfer or the decode fails, picture_ keeps its initial white pixel.
void Client::completeImage(ImageRequest& image, int maxSide) {
    const Request& r = *image.request_;
    image.done_ = true;
    if (!r.isDone()) {
        image.error_ = "cancelled";
    } else if (!r.succeeded()) {
        image.error_ = r.error();
    } else if (decodeImage(r.bytes(), image.picture_, image.error_, maxSide)) {
        image.decoded_ = true;
    }
}

// Every path returns a request, never null. Refusals and file reads come back already done;
// network transfers finish in a later poll().
std::shared_ptr<Request> Client::get(std::string url, Origin origin) {
    // Addresses read from documents often carry the surrounding line breaks and indentation.
    const std::size_t first = url.find_first_not_of(" \t\r\n\f\v");
    url = first == std::string::npos ? std::string()
                                     : url.substr(first, url.find_last_not_of(" \t\r\n\f\v") - first + 1);
    auto r = std::make_shared<Request>(ClientKey(), std::move(url));
    // Refers to the string inside r, so it stays valid as long as r is held here.
    const std::string& address = r->url();
    const std::string scheme = schemeOf(address);
    if (scheme.empty()) {
        complete(*r, Result::ConnectionError, "malformed address");
        return r;
    }
    if (!allows(settings_, scheme)) {
        complete(*r, Result::ConnectionError, "address not allowed: scheme '" + scheme + "'");
        return r;
    }
    if (scheme == "file") {
        if (origin != Origin::Settings) {
            complete(*r, Result::ConnectionError,
                     "address not allowed: file addresses only come from settings");
        } else {
            // Drops "file:", which is five characters in whatever case it was written.
            readFile(*r, std::string_view(address).substr(5));
        }
        return r;
    }
    if (scheme != "http" && scheme != "https") {
        complete(*r, Result::ConnectionError,
                 "address not allowed: scheme '" + scheme + "' is not supported");
        return r;
    }

    if (!impl_->multi) impl_->multi = curl_multi_init();
    CURL* easy = curl_easy_init();
    if (!impl_->multi || !easy) {
        if (easy) curl_easy_cleanup(easy);
        complete(*r, Result::ConnectionError, "could not start the request");
        return r;
    }
    auto t = std::make_unique<Transfer>();
    t->request = r;
    t->easy = easy;
    t->limit = settings_.maxResponseBytes;
    t->timeout = settings_.timeoutSeconds;
    t->localAllowed = origin == Origin::Settings;
    t->allowLocal = settings_.allowLocalAddresses;
    // curl takes 0 as no time limit for the transfer, so the value is at least 1: 0.0004 s would
    // otherwise truncate to 0 ms.
    const long timeoutMs = std::max(1L, static_cast<long>(settings_.timeoutSeconds * 1000.0));
    const std::string protocols = curlProtocols(settings_);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Stops early when the server announces a larger size; onWrite covers bodies whose size is not
    // known in advance.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // decoded bytes still count against the cap
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Strikepoint/1.0");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
    // Moving the unique_ptr into the list later does not move the Transfer, so this pointer stays
    // good.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, t.get());
    if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        complete(*r, Result::ConnectionError, "could not start the request");
        return r;
    }
    impl_->transfers.push_back(std::move(t));
    return r;
}

std::shared_ptr<ImageRequest> Client::getImage(std::string url, Origin origin) {
    auto image = std::make_shared<ImageRequest>(ClientKey(), get(std::move(url), origin));
    // A refused address or a file is finished already, so the picture is decoded or failed here
    // without waiting for poll().
    if (image->request_->isDone()) {
        completeImage(*image, settings_.maxImageSide);
    } else {
        impl_->images.push_back(image);
    }
    return image;
}

void Client::readFile(Request& r, std::string_view rest) {
    namespace fs = std::filesystem;
    if (settings_.contentRoot.empty()) {
        complete(r, Result::ConnectionError, "address not allowed: no content folder for file addresses");
        return;
    }
    // file:///abs/path, file://localhost/abs/path, or file:relative/to/content
    std::string_view encoded = rest;
    if (encoded.substr(0, 2) == "//") {
        encoded.remove_prefix(2);
        std::size_t slash = encoded.find('/');
        std::string_view host = encoded.substr(0, slash);
        // For "//localhost/a" the host is "localhost"; for "///a" it is empty. Any other host
        // would mean a file on another machine.
        if (slash == std::string_view::npos || !(host.empty() || host == "localhost")) {
            complete(r, Result::ConnectionError, "address not allowed: file address with a host");
            return;
        }
        // The slash itself stays, which makes the path absolute.
        encoded.remove_prefix(slash);
    }
    std::string decoded;
    if (encoded.empty() || !decodePath(encoded, decoded)) {
        complete(r, Result::ConnectionError, "malformed address");
        return;
    }
    std::error_code ec;
    // Resolves symlinks and ".." on both sides after decoding, so the containment check sees real
    // locations and an encoded ".." gains nothing.
    const fs::path root = fs::weakly_canonical(settings_.contentRoot, ec);
    fs::path p(decoded);
    if (p.is_relative()) p = settings_.contentRoot / p;
    p = fs::weakly_canonical(p, ec);
    if (ec || root.empty() || !isInside(root, p)) {
        complete(r, Result::ConnectionError, "address not allowed: file outside the content folder");
        return;
    }
    // Directories, pipes and devices are turned away; opening a pipe could block the frame.
    if (!fs::is_regular_file(p, ec)) {
        complete(r, Result::ConnectionError, "file not found");
        return;
    }
    const auto size = fs::file_size(p, ec);
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (ec || size > settings_.maxResponseBytes) {
        complete(r, Result::ConnectionError,
                 ec ? "file not readable" : tooLargeText(settings_.maxResponseBytes));
        return;
    }
    std::ifstream in(p, std::ios::binary);
    std::string body(static_cast<std::size_t>(size), '\0');
    // Fails both when the file did not open and when it has become shorter than the measured size.
    // An empty file reads zero bytes and succeeds.
    if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) {
        complete(r, Result::ConnectionError, "file not readable");
        return;
    }
    complete(r, Result::Success, {}, 0, std::move(body));
}

void Client::poll() {
    Impl& im = *impl_;
    if (im.transfers.empty() && im.images.empty()) return;

    if (!im.transfers.empty()) {
        int running = 0;
        curl_multi_perform(im.multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(im.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(im.transfers.begin(), im.transfers.end(),
                                   [&](const auto& t) { return t->easy == msg->easy_handle; });
            if (it == im.transfers.end()) continue;
            Transfer& t = **it;
            // Copied now because msg is no longer valid once the handle is removed below.
            const CURLcode code = msg->data.result;
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            // curl counts a 404 as a successful transfer, so the status decides here.
            if (code == CURLE_OK && status >= 400) {
                complete(*t.request, Result::ProtocolError, "HTTP " + std::to_string(status), status,
                         std::move(t.body));
            } else if (code == CURLE_OK) {
                complete(*t.request, Result::Success, {}, status, std::move(t.body));
            } else if (!t.refusedAddress.empty()) {
                complete(*t.request, Result::ConnectionError,
                         "address not allowed: " + t.refusedAddress +
                             " is on this machine or the local network",
                         status);
            } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
                complete(*t.request, Result::ConnectionError, tooLargeText(t.limit), status);
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                complete(*t.request, Result::ConnectionError,
                         "timed out after " + formatSeconds(t.timeout) + " s", status);
            } else {
                std::string text = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
                complete(*t.request, Result::ConnectionError, std::move(text), status);
            }
            // Ends the life of t and it, so it has to come last in the loop body.
            im.remove(static_cast<std::size_t>(it - im.transfers.begin()));
        }
        // Nobody waits for a request whose only owner is us: stop spending bandwidth on it.
        for (std::size_t i = im.transfers.size(); i-- > 0;) {
            // A count of 1 is the Transfer's own reference. Walking backwards keeps the remaining
            // indexes right after an erase.
            if (im.transfers[i]->request.use_count() == 1) im.remove(i);
        }
    }

    for (std::size_t i = im.images.size(); i-- > 0;) {
        ImageRequest& image = *im.images[i];
        // Keeps an unfinished picture while a caller holds it. Erasing an abandoned one releases
        // its request, and the next poll() then finds that request unowned and stops the transfer.
        if (!image.request_->isDone() && im.images[i].use_count() > 1) continue;
        if (image.request_->isDone()) completeImage(image, settings_.maxImageSide);
        im.images.erase(im.images.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A picture still downloading sits in both lists and counts as 2.
std::size_t Client::inFlight() const {
    return impl_->transfers.size() + impl_->images.size();
}

// The copy supplies the terminating NUL inet_pton needs. Host names, bracketed forms such as
// "[::1]" and short forms such as "127.1" do not parse and give false.
bool isLocalAddress(std::string_view ip) {
    const std::string text(ip);
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return isLocalV4(ntohl(v4.s_addr));
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return isLocalV6(v6.s6_addr);
    return false;
}

std::string escapeQueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        // char may be signed; without the cast a byte such as 0xE9 could be negative and index
        // outside kHex. As unsigned it gives "%E9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string withQuery(std::string_view base,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> params) {
    std::string out(base);
    // Only the first parameter may need "?". For base "/s?a=1" and q = "b c" the result is
    // "/s?a=1&q=b%20c"; with no parameters base comes back unchanged.
    char sep = out.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [key, value] : params) {
        out += sep;
        out += key;
        out += '=';
        out += escapeQueryValue(value);
        sep = '&';
    }
    return out;
}

std::string schemeOf(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Digits and + - . are accepted after the first character, which must be a letter.
        if (!letter && (i == 0 || !other)) return {};
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Controls and spaces have no place in an address; refusing them here keeps them out of every backend.
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return {};
    }
    return scheme;
}

} // namespace web
