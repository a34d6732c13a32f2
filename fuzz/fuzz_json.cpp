// The quick reader of data files against the JSON library: whatever the quick reader takes, the
// library takes too, as the very same value, kinds of number included; and the reader's verdict
// on any text is the library's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/json_reader.hpp"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int kDepth = 64;
    std::optional<engine::Json> library;
    try {
        library = engine::Json::parse(text.begin(), text.end(),
                                      [](int depth, engine::Json::parse_event_t, engine::Json&) {
                                          if (depth > kDepth) throw std::out_of_range("deep");
                                          return true;
                                      });
    } catch (const std::exception&) {
    }
    const std::optional<engine::Json> quick = engine::parse_json_quick(text, kDepth);
    if (quick) {
        fuzz::require(library.has_value(), "the quick reader takes only what the library takes");
        fuzz::require(engine::identical_json(*quick, *library),
                      "the quick reader's value is the library's");
    }
    std::string error;
    const std::optional<engine::Json> read = engine::parse_json_text(text, "x.json", error);
    fuzz::require(read.has_value() == library.has_value(), "the library's verdict");
    if (!read) fuzz::check_report(error, "x.json");
    return 0;
}
