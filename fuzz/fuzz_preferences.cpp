// The preferences file: any text parses or is refused, and what parses saves as the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/preferences.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto values = engine::Preferences::parse(text, error);
    if (!values) {
        fuzz::require(!error.empty() && error.find('\n') == std::string::npos,
                      "a refusal is one line");
        return 0;
    }
    engine::Preferences p;
    for (const auto& [key, value] : *values)
        fuzz::require(p.set_int(key, value), "a parsed key is a valid key");
    auto again = engine::Preferences::parse(p.serialize(), error);
    fuzz::require(again && *again == *values, "what parses saves as the same");
    return 0;
}
