// The preferences file: any text parses or is refused, and what parses saves as the same.
// Each input is tried as it is and as the body of a file with a right header and checksum,
// so the fuzzer reaches the lines behind the checksum too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/preferences.hpp"
#include "fuzz_common.hpp"

namespace {

void check(std::string_view text) {
    std::string error;
    auto values = engine::Preferences::parse(text, error);
    if (!values) {
        fuzz::require(!error.empty() && error.find('\n') == std::string::npos,
                      "a refusal is one line");
        return;
    }
    engine::Preferences p;
    for (const auto& [key, value] : *values)
        fuzz::require(p.set_int(key, value), "a parsed key is a valid key");
    auto again = engine::Preferences::parse(p.serialize(), error);
    fuzz::require(again && *again == *values, "what parses saves as the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    std::string body = "traceblade-preferences 1\n" + std::string(text);
    char tail[32];
    std::snprintf(tail, sizeof tail, "end %08x\n", engine::preferences_checksum(body));
    check(body + tail);
    return 0;
}
