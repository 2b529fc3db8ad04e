/*
 * Cuts incoming chunks at newlines, carrying an unfinished line over between feed calls; once a
 * line passes the limit, only its byte count is kept.
 */
#include "apps/driver/line_reader.h"

namespace driver {

void LineReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t nl = bytes.find('\n');
        const std::string_view part = bytes.substr(0, nl);
        if (dropped_ > 0 || line_.size() + part.size() > max_) {
            // With a limit of 10, 8 held bytes and a part of 5, dropped_ becomes 13; later parts
            // add just their own size.
            dropped_ += (dropped_ == 0 ? line_.size() : 0) + part.size();
            line_.clear();
        } else {
            line_.append(part);
        }
        if (nl == std::string_view::npos) return;
        complete();
        bytes.remove_prefix(nl + 1);
    }
}

void LineReader::finish() {
    if (!line_.empty() || dropped_ > 0) complete();
}

void LineReader::complete() {
    if (dropped_ > 0) {
        const std::size_t n = dropped_;
        dropped_ = 0;
        onOverlong_(n);
        return;
    }
    std::string line;
    line.swap(line_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    onLine_(line);
}

} // namespace driver
