// strikepoint-shotcheck: runs the client on a scene under a private X server (Xvfb started directly and
// stopped by its PID; SDL's offscreen driver when there is no Xvfb), takes its --screenshot and checks the
// picture: the size asked for, many distinct colours, not mostly one colour, and each --expect region
// ("x,y,w,h,#RRGGBB" in reference pixels of a 1080-tall screen from the top-left; a negative x or y
// counts from the right or bottom edge) covered by its colour. --expect-figures 1 also reads where the
// client's camera projected each figure (the ".figures.json" it writes beside the picture) and checks
// that the soldiers' olive silhouette fills one of those boxes and shows nowhere else below the HUD's
// top band. Exit 0 when it passes; reasons on stderr.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

struct Args {
    std::string client, content, scene = "Demo", out;
    int frames = 300, width = 1280, height = 720;
    bool offscreen = false; // skip Xvfb even when it exists
    bool figures = false;   // --expect-figures 1: the silhouettes where the camera projects them
    std::vector<std::string> expect;
    std::vector<std::string> clientArgs; // --client-arg: passed on to the client as they are
};

std::optional<std::string> findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        const fs::path candidate = fs::path(p.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// Starts Xvfb on a free display it picks itself; the display number or -1.
int startXvfb(const std::string& xvfb, int width, int height, pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    std::string text;
    char buf[32];
    pollfd p{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
        if (::poll(&p, 1, 200) <= 0) continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (text.find('\n') == std::string::npos) return -1;
    return std::atoi(text.c_str());
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Runs the client; its exit status, or -1 when it had to be killed.
int runClient(const Args& a, int display, const fs::path& dataDir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (display >= 0) {
            const std::string d = ":" + std::to_string(display);
            ::setenv("DISPLAY", d.c_str(), 1);
            ::unsetenv("SDL_VIDEODRIVER");
        } else {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string frames = std::to_string(a.frames), w = std::to_string(a.width), h = std::to_string(a.height);
        std::vector<std::string> args = {a.client, "--content", a.content, "--scene", a.scene, "--fresh",
                                         "--data-dir", dataDir.string(), "--screenshot", a.out, "--frames", frames,
                                         "--width", w, "--height", h, "--fps-cap", "0"};
        args.insert(args.end(), a.clientArgs.begin(), a.clientArgs.end());
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(a.client.c_str(), argv.data());
        ::_exit(127);
    }
    if (pid < 0) return -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "shotcheck: the client did not finish in 45 s\n");
    stop(pid);
    return -1;
}

struct Rgb {
    int r, g, b;
};

// Share of the pixels in [x0,x1)×[y0,y1) (from the top-left) within tol of c.
double share(const unsigned char* px, int w, int x0, int y0, int x1, int y1, Rgb c, int tol) {
    int hit = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
            ++all;
            hit += std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
        }
    return all ? static_cast<double>(hit) / all : 0;
}

// The soldiers' cloth (olive uniform, trousers, vest, helmet) lit or in shade: green above red a little,
// well above blue. Health bars are far greener than red, sand and crates redder, barrels bluer.
bool olive(const unsigned char* p) {
    const int r = p[0], g = p[1], b = p[2];
    return g >= r + 4 && g >= b + 10 && g * 10 <= r * 17;
}

struct Box {
    double x0, y0, x1, y1;
    bool contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The boxes of the figures' sidecar, in pixels; false when it cannot be read.
bool readFigureBoxes(const std::string& file, std::vector<Box>& out) {
    std::ifstream in(file);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find("\"box\""); at != std::string::npos; at = text.find("\"box\"", at + 1)) {
        Box b{};
        if (std::sscanf(text.c_str() + at, "\"box\": [%lf, %lf, %lf, %lf]", &b.x0, &b.y0, &b.x1, &b.y1) != 4) return false;
        out.push_back(b);
    }
    return true;
}

void checkFigures(const unsigned char* px, int w, int h, const std::string& sidecar, std::vector<std::string>& failures) {
    std::vector<Box> boxes;
    if (!readFigureBoxes(sidecar, boxes)) {
        failures.push_back("cannot read " + sidecar);
        return;
    }
    const int top = h / 4; // the HUD's panels and icons live above this
    double best = 0;
    int visible = 0;
    for (const Box& b : boxes) {
        const int x0 = std::max(0, static_cast<int>(b.x0)), x1 = std::min(w, static_cast<int>(b.x1));
        const int y0 = std::max(top, static_cast<int>(b.y0)), y1 = std::min(h, static_cast<int>(b.y1));
        if (x1 - x0 < 4 || y1 - y0 < 24) continue; // off screen, under the HUD or too far to tell
        ++visible;
        int hit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                hit += olive(px + (static_cast<std::size_t>(y) * w + x) * 4);
        best = std::max(best, static_cast<double>(hit) / ((x1 - x0) * (y1 - y0)));
    }
    if (visible == 0) failures.push_back("no figure projects onto the picture large enough to check");
    else if (best < 0.2) failures.push_back("no figure's box holds its silhouette (best " + std::to_string(best) + " olive)");
    int stray = 0, outside = 0;
    for (int y = top; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool in = false;
            for (const Box& b : boxes)
                in = in || b.contains(x, y);
            if (in) continue;
            ++outside;
            stray += olive(px + (static_cast<std::size_t>(y) * w + x) * 4);
        }
    std::printf("shotcheck: the best figure box is %.0f%% olive; %d of %d pixels outside the boxes are\n", best * 100, stray,
                outside);
    if (outside > 0 && stray > outside / 1000)
        failures.push_back(std::to_string(stray) + " olive pixels lie outside every figure's projected box");
}

} // namespace

int main(int argc, char** argv) {
    Args a;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--client") a.client = v;
        else if (k == "--content") a.content = v;
        else if (k == "--scene") a.scene = v;
        else if (k == "--out") a.out = v;
        else if (k == "--frames") a.frames = std::atoi(v.c_str());
        else if (k == "--offscreen") a.offscreen = v == "1";
        else if (k == "--expect") a.expect.push_back(v);
        else if (k == "--expect-not") a.expect.push_back("!" + v);
        else if (k == "--client-arg") a.clientArgs.push_back(v);
        else if (k == "--expect-figures") a.figures = v == "1";
    }
    if (a.client.empty() || a.content.empty() || a.out.empty()) {
        std::fprintf(stderr, "usage: strikepoint-shotcheck --client EXE --content DIR --out PNG [--scene S] "
                             "[--frames N] [--offscreen 1] [--expect X,Y,W,H,#RRGGBB]... [--expect-not X,Y,W,H,#RRGGBB]... "
                             "[--client-arg ARG]... [--expect-figures 1]\n");
        return 2;
    }
    std::error_code ec;
    fs::remove(a.out, ec);
    fs::remove(a.out + ".figures.json", ec);
    // A private, empty data directory: the user's preferences never leak into the picture.
    const fs::path dataDir = fs::temp_directory_path(ec) / ("strikepoint-shotcheck-" + std::to_string(::getpid()));
    fs::create_directories(dataDir, ec);

    pid_t xvfb = -1;
    int display = -1;
    if (auto path = findProgram("Xvfb"); path && !a.offscreen) {
        display = startXvfb(*path, a.width, a.height, xvfb);
        if (display < 0) {
            std::fprintf(stderr, "shotcheck: Xvfb did not start; using SDL's offscreen driver\n");
            stop(xvfb);
            xvfb = -1;
        }
    }
    const int status = runClient(a, display, dataDir);
    stop(xvfb);
    fs::remove_all(dataDir, ec);
    if (status != 0) {
        std::fprintf(stderr, "shotcheck: the client exited with %d\n", status);
        return 1;
    }

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(a.out.c_str(), &w, &h, &n, 4);
    if (!px) {
        std::fprintf(stderr, "shotcheck: cannot read %s\n", a.out.c_str());
        return 1;
    }
    std::vector<std::string> failures;
    if (w != a.width || h != a.height)
        failures.push_back("size " + std::to_string(w) + "x" + std::to_string(h) + ", expected " +
                           std::to_string(a.width) + "x" + std::to_string(a.height));
    std::set<uint32_t> colours;
    for (int i = 0; i < w * h; ++i)
        colours.insert((uint32_t(px[i * 4]) << 16) | (uint32_t(px[i * 4 + 1]) << 8) | px[i * 4 + 2]);
    if (colours.size() < 64) failures.push_back("only " + std::to_string(colours.size()) + " distinct colours");
    if (w == a.width && h == a.height) {
        const double k = h / 1080.0;
        for (const std::string& expectation : a.expect) {
            // "!" marks an --expect-not: the colour must be (nearly) absent from the region.
            const bool absent = !expectation.empty() && expectation[0] == '!';
            const std::string e = absent ? expectation.substr(1) : expectation;
            double x = 0, y = 0, rw = 0, rh = 0;
            unsigned colour = 0;
            if (std::sscanf(e.c_str(), "%lf,%lf,%lf,%lf,#%6x", &x, &y, &rw, &rh, &colour) != 5 || rw <= 0 || rh <= 0) {
                failures.push_back("bad --expect \"" + e + "\"");
                continue;
            }
            int x0 = static_cast<int>((x < 0 ? w / k + x : x) * k), y0 = static_cast<int>((y < 0 ? 1080 + y : y) * k);
            const int x1 = std::min(w, x0 + std::max(1, static_cast<int>(rw * k)));
            const int y1 = std::min(h, y0 + std::max(1, static_cast<int>(rh * k)));
            x0 = std::max(0, x0);
            y0 = std::max(0, y0);
            const Rgb c{static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 255), static_cast<int>(colour & 255)};
            const double got = share(px, w, x0, y0, x1, y1, c, 3);
            if (!absent && got < 0.9) failures.push_back(e + ": the colour covers " + std::to_string(got) + " of the region");
            if (absent && got > 0.1) failures.push_back(e + ": the colour should be gone but covers " + std::to_string(got));
        }
        if (a.figures) checkFigures(px, w, h, a.out + ".figures.json", failures);
        // No single colour (the sky, a blank clear) may fill most of the picture.
        std::vector<uint32_t> all(static_cast<std::size_t>(w) * h);
        for (int i = 0; i < w * h; ++i)
            all[static_cast<std::size_t>(i)] = (uint32_t(px[i * 4]) << 16) | (uint32_t(px[i * 4 + 1]) << 8) | px[i * 4 + 2];
        std::sort(all.begin(), all.end());
        std::size_t run = 0, best = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            run = i > 0 && all[i] == all[i - 1] ? run + 1 : 1;
            best = std::max(best, run);
        }
        if (best > all.size() * 7 / 10) failures.push_back("one colour fills " + std::to_string(best * 100 / all.size()) + "% of it");
    }
    stbi_image_free(px);
    for (const std::string& f : failures)
        std::fprintf(stderr, "shotcheck: %s\n", f.c_str());
    if (failures.empty())
        std::printf("shotcheck: %s passes (%dx%d, %zu colours)\n", a.out.c_str(), w, h, colours.size());
    return failures.empty() ? 0 : 1;
}
