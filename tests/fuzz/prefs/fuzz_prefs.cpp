// The input bytes become the store file; opening it (and using the store) must never crash, whatever
// the file holds. A tmpfs directory keeps the fsyncs of a fresh file cheap.
#include "platform/prefs/store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path makeDir() {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string pattern = base + "/sp-fuzz-prefs-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void clear(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        fs::remove_all(e.path());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = makeDir();
    static const bool cleanup = [] { return std::atexit([] { fs::remove_all(dir); }) == 0; }();
    (void)cleanup;
    clear(dir);
    const fs::path file = dir / "prefs.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto store = prefs::Store::open(file, [](std::string_view) {});
    // Whatever loaded must read back and take writes.
    (void)store->getInt("Dollars", 1);
    (void)store->getFloat("Sensitivity", 0.5f);
    (void)store->getString("Country");
    store->setInt("Dollars", 5);
    store->setString("Country", "SE");
    store->deleteKey("Sensitivity");
    if (store->getInt("Dollars") != 5 || store->getString("Country") != "SE") std::abort();
    return 0;
}
