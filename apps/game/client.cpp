// The client's frame: events → input mapping → engine frame → 3D view, overlays, UI → screenshot → swap.
#include "apps/game/client.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "apps/driver/driver.h"
#include "apps/driver/have.h"
#include "apps/game/driver_server.h"
#include "apps/sim/bot.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/weapon_holder.h"
#include "platform/prefs/store.h"
#include "platform/render/camera.h"
#include "platform/render/overlays.h"
#include "platform/render/screen.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text_focus.h"
#include "platform/ui/rect.h"

#if SP_HAVE_ADS
#include "platform/ads/ads_service.h"
#endif

namespace game {

bool writeWholeFile(const std::filesystem::path& file, const std::vector<unsigned char>& bytes, std::string& error) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    // Saved before fclose, which can change errno; the message uses it when the write or flush
    // failed, and the later errno when just the close did.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = "cannot write " + file.string() + ": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}

// The close button in drawable pixels, scaled from a 1080-pixel-high layout with y up. At
// 1920x1080 it spans x 1770 to 1890 and y 930 to 1050, the top right corner. addAdvert draws this
// box and advertTakes tests presses against it, so both must keep using the same one.
ui::Box advertCloseBox(Size screen) {
    const float k = static_cast<float>(screen.height) / 1080.0f;
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    return {{w - 150 * k, h - 150 * k}, {w - 30 * k, h - 30 * k}};
}

Client::Client(Backend& backend, engine::Engine& engine, const Options& options, ButtonMap buttons)
    : backend_(backend), engine_(engine), options_(options), input_(std::move(buttons)), batch_(&font_) {
    events_.reserve(64);
    drawList_.reserve(256);
    fpsCap_ = options.fpsCap;
    if (options.touchLayout) {
        input_.setLayout(Layout::Touch);
        (void)input_.layoutChanged(); // chosen on the command line: no notice
    }
    // This capacity is also the limit of what recordFrame stores, so the history does not
    // reallocate during play.
    history_.reserve(100000);
}

Client::~Client() = default;

bool Client::setAutoplay(bool on, std::string&) {
    if (!bot_) bot_ = std::make_unique<bot::Bot>(engine_);
    bot_->setEnabled(on);
    return true;
}

bool Client::key(input::Key k, bool down) {
    Event e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.key = k;
    input_.handle(e); // applied with the next frame's input, as a key from the window would be
    return true;
}

bool Client::typeText(std::string_view text) {
    Event e;
    e.type = EventType::TextInput;
    e.text = text;
    input_.handle(e); // typed with the next frame's input, as the window's text input would be
    return true;
}

// Just the renderer decides the result. A font that fails to load is logged and start-up goes on,
// and so is a failed blur, which is tried after the renderer has succeeded.
bool Client::init(const std::filesystem::path& font, std::string& error) {
    std::string fontError;
    if (!font_.load(font, fontError)) engine_.log().error("strikepoint: font: " + fontError + "; text is not drawn");
    std::vector<std::string> warnings;
    renderer_.highQuality = !options_.lowQuality;
    const bool ok = renderer_.init(backend_.glES(), font_, error, &warnings);
    for (const std::string& w : warnings)
        engine_.log().error("strikepoint: " + w);
    batch_.setSprites(&renderer_.sprites());
    std::string blurError;
    if (ok && !blur_.init(backend_.glES(), blurError))
        engine_.log().error("strikepoint: blur: " + blurError + "; menus show no blurred capture");
    return ok;
}

// One driver step runs the same frame as the main loop, with a fixed length in place of wall-clock
// time, so a given number of steps covers the same game time on a slow or a fast machine.
bool Client::advanceFrame() {
    frame(kDriverFrameSeconds);
    return !quit_ && !engine_.quitRequested();
}

bool Client::advertShown() const {
#if SP_HAVE_ADS
    if (auto* ads = engine_.service<ads::AdsService>()) return ads->network().screen() != ads::Network::Screen::None;
#endif
    return false;
}

// True means the event belongs to the advert and must not reach the input mapping. While one is
// shown, that covers presses, moves and releases of mouse and fingers; keys, text and gamepad
// events still go through. A press inside the close box also closes the screen.
bool Client::advertTakes(const Event& e, Size size) {
    if (!advertShown()) return false;
    const bool press = e.type == EventType::MouseDown || e.type == EventType::FingerDown;
    const bool pointer = press || e.type == EventType::MouseUp || e.type == EventType::FingerUp ||
                         e.type == EventType::MouseMove || e.type == EventType::FingerMove;
#if SP_HAVE_ADS
    if (press && advertCloseBox(size).contains(e.position))
        if (auto* ads = engine_.service<ads::AdsService>()) ads->network().closeScreen();
#endif
    return pointer;
}

// Runs one whole frame of dt seconds, from events to swap. The order matters: options are applied
// before input, so changed bindings and sensitivity hold for this frame; input is applied before
// the engine steps; drawing follows the step, so the picture shows its result.
void Client::frame(double dt) {
    const double start = backend_.seconds();
    events_.clear();
    backend_.pollEvents(events_);
    const Size size = backend_.drawableSize();
    // A card that comes up takes the screen: whatever the player held is let go (its release would be lost).
    const bool advert = advertShown();
    if (advert && !advertWasShown_) input_.releaseAll();
    advertWasShown_ = advert;
    for (const Event& e : events_) {
        if (e.type == EventType::Quit) quit_ = true;
        else if (!advertTakes(e, size)) input_.handle(e);
    }
    if (input_.overlayToggled()) overlay_ = !overlay_;
    render::Screen& screen = render::screen(engine_);
    screen.width = std::max(1, size.width);
    screen.height = std::max(1, size.height);

    applyOptions();
    // Captions of sounds started during this frame are stamped with this time, and addCaptions
    // measures their age against it.
    if (mix_) mix_->now = backend_.seconds();
    input_.apply(engine_, static_cast<float>(dt));
    if (input_.pointerCaptured() != captured_) {
        captured_ = input_.pointerCaptured();
        backend_.setPointerCaptured(captured_);
    }
    if (input_.layoutChanged()) layoutNoticeUntil_ = backend_.seconds() + kLayoutNoticeSeconds;
    engine_.frame(dt);
    // The system's text input is on exactly while a field has the focus (opened or closed this frame).
    if (const bool typing = ui::TextFocus::of(engine_).focused() != nullptr; typing != textInput_) {
        textInput_ = typing;
        backend_.setTextInput(typing);
    }
    draw(size);
    ++frames_;
    // frames_ also counts frames the driver ran, including those of the scene load, so the limit
    // can be reached before run enters its loop. Equality makes this happen once.
    if (options_.frames && frames_ == *options_.frames) {
        if (options_.screenshot) {
            std::string error;
            if (!writePng(*options_.screenshot, size, error)) {
                engine_.log().fatal("strikepoint: --screenshot: " + error);
                status_ = 1;
            } else {
                engine_.log().info("strikepoint: wrote " + options_.screenshot->string() + " after " +
                                   std::to_string(frames_) + " frames");
            }
        } else {
            engine_.log().info("strikepoint: stopped after --frames " + std::to_string(frames_));
        }
        quit_ = true;
    }
    // Taken before swap, so time spent waiting there for vertical sync is not counted as work.
    workSeconds_ = backend_.seconds() - start;
    backend_.swap();
    if (engine_.quitRequested()) quit_ = true;
}

// Draws the current state without stepping the engine, which lets screenshot call it again between
// frames. Scene and blur come first; the rest is gathered into one batch and drawn after them,
// added in this order: scene overlays, UI, focus frame, white-out, advert, then the client's own
// lines.
void Client::draw(Size size) {
    renderer_.refreshSprites();
    renderer_.drawScene(engine_, size);
    blur_.drawIfShown(engine_, size);
    batch_.clear();
    // Off play (briefing, pause, outcomes) the screen belongs to the panel: no bars or arrows over it.
    if (input_.inPlay(engine_)) renderer_.addSceneOverlays(engine_, size, batch_);
    drawList_.clear();
    ui::EventSystem::of(engine_).collectDrawList(drawList_);
    dropTouchOnly(drawList_);
    batch_.addDrawList(drawList_);
    if (engine::SceneObject* focus = input_.focus()) addFocusFrame(*focus, size);
    const render::Overlays& fx = render::Overlays::of(engine_);
    if (fx.whiteOut > 0) {
        engine::Color c = fx.whiteOutColor;
        // The strength scales the colour's own alpha and is capped at 1: strength 0.5 with alpha
        // 0.8 gives 0.4, strength 1.5 gives 0.8.
        c.a *= std::clamp(fx.whiteOut, 0.0f, 1.0f);
        batch_.rect({{0, 0}, {static_cast<float>(size.width), static_cast<float>(size.height)}}, c);
    }
    if (advertShown()) addAdvert(size);
    if (overlay_) addFrameOverlay(size);
    if (backend_.seconds() < layoutNoticeUntil_) addLayoutNotice(size);
    if (player_.captions && mix_) addCaptions(size);
    renderer_.drawBatch(batch_, size);
    blur_.captureIfAsked(engine_, size);
}

void Client::addAdvert(Size size) {
#if SP_HAVE_ADS
    auto* ads = engine_.service<ads::AdsService>();
    if (!ads) return;
    ads::Network& net = ads->network();
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height), k = h / 1080.0f;
    batch_.rect({{0, 0}, {w, h}}, {0.06f, 0.07f, 0.12f, 1});
    batch_.rect({{w * 0.15f, h * 0.2f}, {w * 0.85f, h * 0.8f}}, {0.95f, 0.75f, 0.2f, 1});
    const char* title = "Advertisement";
    switch (net.screen()) {
    case ads::Network::Screen::Rewarded: title = "Rewarded video"; break;
    case ads::Network::Screen::TestSuite: title = "Mediation test suite"; break;
    default: break;
    }
    batch_.text(title, {{w * 0.15f, h * 0.45f}, {w * 0.85f, h * 0.8f}}, 96 * k, {0.1f, 0.1f, 0.15f, 1});
    // Without a closing time above 0 there is no countdown line. Rounding up shows 2.1 seconds
    // left as 3, so 0 appears when the time is up, and the lower bound keeps it from going
    // negative.
    if (net.screenClosesAt() > 0) {
        char line[64];
        const double left = std::max(0.0, net.screenClosesAt() - net.now());
        std::snprintf(line, sizeof line, "Closes in %d", static_cast<int>(std::ceil(left)));
        batch_.text(line, {{w * 0.15f, h * 0.2f}, {w * 0.85f, h * 0.45f}}, 60 * k, {0.1f, 0.1f, 0.15f, 1});
    }
    const ui::Box close = advertCloseBox(size);
    batch_.rect(close, {0.85f, 0.85f, 0.85f, 1});
    batch_.text("X", close, 80 * k, {0.1f, 0.1f, 0.1f, 1});
#else
    (void)size;
#endif
}

// Removes items in place: out is the next slot to keep and never passes i, so no unread item is
// overwritten. With depths 1, 2, 3, 3, 2 and the first 2 touch-only, that item and both 3s go,
// while 1 and the last 2 stay.
void Client::dropTouchOnly(std::vector<ui::DrawItem>& list) const {
    // The list is depth first: a hidden element takes every deeper item after it along.
    std::size_t out = 0;
    int skipBelow = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ui::DrawItem& item = list[i];
        if (skipBelow >= 0) {
            // An item at the same depth or shallower ends the skipped branch and is then tested
            // itself, as it may be touch-only too.
            if (item.depth > skipBelow) continue;
            skipBelow = -1;
        }
        if (item.object && input_.touchOnly(*item.object)) {
            skipBelow = item.depth;
            continue;
        }
        list[out++] = item;
    }
    list.resize(out);
}

void Client::addFocusFrame(engine::SceneObject& focus, Size size) {
    // The gamepad's focus: a bright frame just outside the button.
    const auto* rect = focus.getComponent<ui::Rect>();
    if (!rect || !focus.activeInHierarchy()) return;
    const float k = static_cast<float>(size.height) / 1080.0f, t = 6 * k;
    const ui::Box b = rect->screenBox();
    const engine::Color c{1.0f, 0.85f, 0.2f, 1.0f};
    // The top and bottom strips reach over the corners and the side strips fill just the height
    // between them, so nothing overlaps.
    batch_.rect({{b.min.x - t, b.max.y}, {b.max.x + t, b.max.y + t}}, c);
    batch_.rect({{b.min.x - t, b.min.y - t}, {b.max.x + t, b.min.y}}, c);
    batch_.rect({{b.min.x - t, b.min.y}, {b.min.x, b.max.y}}, c);
    batch_.rect({{b.max.x, b.min.y}, {b.max.x + t, b.max.y}}, c);
}

// Runs each frame but returns early unless the stored options' revision or the current weapon
// holder has changed. A new revision reloads and hands out the options; a new holder, as well as a
// new revision, gets the player's field of view again.
void Client::applyOptions() {
    auto* store = engine_.service<prefs::Store>();
    kit::WeaponHolder* holder = kit::WeaponHolder::instance.get();
    const int revision = store ? options::revision(*store) : 0;
    if (revision == optionsRevision_ && holder == fovHolder_.get()) return;
    // A negative revision means no options have been applied yet; then fullscreen and vsync are
    // set even if they equal the values player_ started with, unless the command line gave a size,
    // which leaves fullscreen alone.
    const bool first = optionsRevision_ < 0;
    if (revision != optionsRevision_) {
        optionsRevision_ = revision;
        const PlayerOptions before = player_;
        player_ = store ? PlayerOptions::load(*store) : PlayerOptions{};
        if (mix_) {
            mix_->master = player_.masterVolume;
            mix_->music = player_.musicVolume;
            mix_->effects = player_.effectsVolume;
            // Music already playing keeps its old level until remix sends the new one.
            if (mixer_) mixer_->remix();
        }
        // The command line's window and frame rate win over the stored ones.
        if (!options_.sizeGiven) {
            if (first || before.fullscreen != player_.fullscreen) backend_.setFullscreen(player_.fullscreen);
            if (!player_.fullscreen) backend_.setWindowSize(player_.windowWidth, player_.windowHeight);
        }
        if (first || before.vsync != player_.vsync) backend_.setVsync(player_.vsync);
        fpsCap_ = options_.fpsCapGiven ? options_.fpsCap : player_.frameCap;
        input_.mouseSensitivity = player_.mouseSensitivity;
        input_.invertLook = player_.invertLook;
        for (std::string_view action : kBindableActions) {
            input_.bindKey(action, player_.keyFor(action));
            input_.bindPad(action, player_.padFor(action));
        }
        batch_.textScale = player_.textSize;
        batch_.colourSafe = renderer_.colourSafe = player_.colourSafe;
    }
    // The unzoomed view of whichever player holds the weapons now (a scene load brings a new one).
    fovHolder_ = holder;
    if (holder) {
        render::Camera* camera = holder->camera.get();
        // Compares with the old normalFov, so this must run before the assignment below. With a
        // normal of 60 and a new setting of 75, a camera at 60 moves to 75, while one zoomed to 30
        // stays there and just its unzoomed value changes.
        if (camera && camera->fieldOfView == holder->normalFov) camera->fieldOfView = player_.fieldOfView;
        holder->normalFov = player_.fieldOfView;
    }
}

// Stacks the captions upwards from 150 pixels at a height of 1080, starting from the back of the
// array. Rows are 58 apart, so three captions sit at 150, 208 and 266. Empty or expired ones take
// no row, so there are no gaps.
void Client::addCaptions(Size size) {
    const float w = static_cast<float>(size.width), k = static_cast<float>(size.height) / 1080.0f;
    float y = 150 * k;
    for (auto it = mix_->captions.rbegin(); it != mix_->captions.rend(); ++it) {
        if (it->text.empty() || mix_->now - it->at > kCaptionSeconds) continue;
        const float width = font_.measure(it->text, 34 * k) + 40 * k;
        const ui::Box box{{w * 0.5f - width * 0.5f, y}, {w * 0.5f + width * 0.5f, y + 50 * k}};
        batch_.rect(box, {0, 0, 0, 0.7f});
        batch_.text(it->text, box, 34 * k, {1, 1, 0.85f, 1});
        y += 58 * k;
    }
}

void Client::addLayoutNotice(Size size) {
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height), k = h / 1080.0f;
    const char* text = input_.layout() == Layout::Desktop ? "Desktop controls: mouse and keyboard (F2: touch)"
                                                          : "Touch controls: the mouse is a finger (F2: desktop)";
    const ui::Box box{{w * 0.5f - 520 * k, h - 250 * k}, {w * 0.5f + 520 * k, h - 170 * k}};
    batch_.rect(box, {0, 0, 0, 0.7f});
    batch_.text(text, box, 36 * k, {1, 1, 1, 1});
}

// Feeds two stores: recent_ is a ring indexed by the frame count, for the overlay, and history_
// stops growing at its reserved capacity, so the report of a longer run covers its earlier part.
void Client::recordFrame(double seconds) {
    recent_[static_cast<std::size_t>(frames_ % static_cast<long long>(recent_.size()))] = static_cast<float>(seconds);
    if (history_.size() < history_.capacity()) history_.push_back(static_cast<float>(seconds));
}

void Client::addFrameOverlay(Size size) {
    const std::size_t n = std::min<std::size_t>(recent_.size(), static_cast<std::size_t>(frames_));
    float sum = 0, worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += recent_[i];
        worst = std::max(worst, recent_[i]);
    }
    const float mean = n ? sum / static_cast<float>(n) : 0;
    char line[128];
    // The cpu figure is from the frame before, because workSeconds_ is set after drawing. A mean
    // of 0 prints as 0 fps instead of dividing by zero.
    std::snprintf(line, sizeof line, "%.2f ms  (max %.2f, cpu %.2f)  %.0f fps  %s", mean * 1000, worst * 1000,
                  workSeconds_ * 1000, mean > 0 ? 1 / mean : 0.0,
                  input_.layout() == Layout::Desktop ? "desktop" : "touch");
    const float k = static_cast<float>(size.height) / 1080.0f;
    // Bottom middle: the HUD's panels sit in the corners and along the top.
    const float w = static_cast<float>(size.width);
    const ui::Box box{{w * 0.5f - 450 * k, 10 * k}, {w * 0.5f + 450 * k, 60 * k}};
    batch_.rect(box, {0, 0, 0, 0.55f});
    batch_.text(line, {{box.min.x + 10 * k, box.min.y}, box.max}, 32 * k, {0.6f, 1, 0.6f, 1}, UiBatch::Align::Start);
}

// Encodes the frame just drawn into memory and then writes the file, so a failed encoding leaves
// no file. Must be called after draw and before swap, as the back buffer's content is undefined
// after a swap.
bool Client::writePng(const std::filesystem::path& file, Size size, std::string& error) {
    renderer_.readPixels(size, pixels_);
    std::vector<unsigned char> png;
    const auto append = [](void* context, void* data, int n) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + n);
    };
    if (!stbi_write_png_to_func(append, &png, size.width, size.height, 4, pixels_.data(), size.width * 4)) {
        error = "cannot encode the picture";
        return false;
    }
    // Beside the picture: where the camera projects each figure, for the screenshot check.
    const std::string json = renderer_.figureBoxesJson(engine_);
    std::string sidecarError;
    writeWholeFile(file.string() + ".figures.json", std::vector<uint8_t>(json.begin(), json.end()), sidecarError);
    return writeWholeFile(file, png, error);
}

bool Client::screenshot(const std::filesystem::path& file, std::string& error) {
    std::filesystem::path path;
    if (!screenshotPath(options_.screenshotDir.value_or("screenshots"), file.string(), path, error)) return false;
    // Drawn again without advancing the game, so the picture is the state the driver sees.
    const Size size = backend_.drawableSize();
    draw(size);
    const bool ok = writePng(path, size, error);
    backend_.swap();
    return ok;
}

// server_ is null when no driver port was given, and then no request counts as cancelled.
bool Client::requestCancelled() {
    return server_ && server_->servedClientGone();
}

// Starts the driver and, with a port given, its server, opens the scene, then loops until
// something asks to quit. Each turn runs one frame, lets the server handle requests, which may run
// more frames through advanceFrame, and sleeps off the rest under a frame cap. Returns the exit
// status: 1 when the port cannot be opened, otherwise status_.
int Client::run() {
    driver_ = std::make_unique<driver::Driver>(*this);
    std::unique_ptr<DriverServer> server;
    if (options_.driverPort) {
        const std::string token = options_.driverToken.value_or(DriverServer::randomToken());
        server = std::make_unique<DriverServer>(*driver_, token);
        std::string error;
        if (!server->listen(*options_.driverPort, error)) {
            engine_.log().fatal("strikepoint: --driver-port: " + error);
            return 1;
        }
        server_ = server.get();
        engine_.log().info("strikepoint: driver on 127.0.0.1:" + std::to_string(server->port()));
        // The token goes to standard output only, never into the log file.
        if (!options_.driverToken) {
            std::printf("strikepoint: driver token %s\n", token.c_str());
            std::fflush(stdout);
        }
    }
    std::string error;
    const std::string scene = options_.scene.value_or("");
    if (!driver_->openScene(scene, error)) {
        if (options_.frames && frames_ >= *options_.frames) {
            // Not a failure: the frames asked for ran out first.
            engine_.log().info("strikepoint: the scene was still loading when the --frames ran out");
        } else {
            engine_.log().fatal("strikepoint: " + (scene.empty() ? std::string("boot scene") : "--scene " + scene) +
                                ": " + error);
            // A named scene that cannot be opened makes the run fail, though the loop below still
            // runs; a failed boot scene is just logged.
            if (options_.scene) status_ = 1;
        }
    }
    if (options_.autoplay && !setAutoplay(true, error)) engine_.log().fatal("strikepoint: --autoplay: " + error);
    double last = backend_.seconds();
    bool afterDriver = false;
    while (!quit_ && !engine_.quitRequested()) {
        const double start = backend_.seconds();
        // The clamp keeps a long stall from reaching the game as one huge step; a fixed step is
        // taken as given.
        const double dt =
            options_.fixedDt ? *options_.fixedDt : std::clamp(start - last, kMinFrameSeconds, kMaxFrameSeconds);
        last = start;
        // The first frame and the one after driver frames have no meaningful wall-clock length, so
        // they are left out of the statistics and run at the driver's step, even when a fixed step
        // is set.
        if (frames_ > 0 && !afterDriver) recordFrame(dt);
        frame(frames_ == 0 || afterDriver ? kDriverFrameSeconds : dt);
        afterDriver = false;
        if (server) {
            const long long before = frames_;
            server->poll();
            // Frames the driver ran are not wall-clock time for the next one.
            if (frames_ != before) {
                afterDriver = true;
                last = backend_.seconds();
            }
        }
        if (driver_->quitAnswered()) quit_ = true;
        // Gives back what is left of the frame's budget: at a cap of 50, a turn that took 8 ms
        // sleeps 12 ms. A cap of 0 means no limit.
        if (fpsCap_ > 0) backend_.sleep(start + 1.0 / fpsCap_ - backend_.seconds());
    }
    if (history_.size() > 30) {
        // The first frames carry the load and the driver's warm-up; the report is about steady play.
        std::vector<float> steady(history_.begin() + 30, history_.end());
        // Sorted, so the percentiles can be read by position: of 200 samples, index 100 is the
        // median and 190 the 95th percentile.
        std::sort(steady.begin(), steady.end());
        double sum = 0;
        for (float s : steady)
            sum += s;
        char line[200];
        std::snprintf(line, sizeof line, "strikepoint: %lld frames; frame time mean %.2f ms, median %.2f ms, 95th %.2f ms",
                      frames_, sum / static_cast<double>(steady.size()) * 1000, steady[steady.size() / 2] * 1000,
                      steady[steady.size() * 95 / 100] * 1000);
        engine_.log().info(line);
    }
    // The raw pointer is cleared first so that requestCancelled cannot follow it, then the server
    // goes before the driver it was built on.
    server_ = nullptr;
    server.reset();
    driver_.reset();
    return status_;
}

} // namespace game
