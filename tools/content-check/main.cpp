// content-check CONTENT_DIR: prints every content error as file:line: message; exits 1 on any error.
#include <cstdio>
#include <string>

#include "tools/content-check/check.h"

int main(int argc, char** argv) {
    // argc is tested first, so argv[1] is read only when it exists. Status 2 keeps a usage message
    // apart from content errors.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr, "usage: content-check CONTENT_DIR\n");
        return 2;
    }
    const contentcheck::Report report = contentcheck::check(argv[1]);
    for (const std::string& w : report.warnings)
        std::printf("%s\n", w.c_str());
    for (const std::string& e : report.errors)
        std::printf("%s\n", e.c_str());
    std::printf("content-check: %s: %d files checked, %zu errors, %zu warnings\n", argv[1],
                report.filesChecked, report.errors.size(), report.warnings.size());
    // Warnings don't affect the status: a folder with three warnings and no errors exits with 0.
    return report.errors.empty() ? 0 : 1;
}
