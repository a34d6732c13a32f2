#pragma once
// The one reader of the game's data files. Files are read only when they are regular files of
// bounded size; parsing bounds the nesting and turns every failure of the JSON library into one
// line. Walking a document, the first problem found is kept in one form:
//   "<file>: <path.to.field> = <value>: expected <what>"
// Fields whose name starts with '_' are notes for people and are accepted everywhere.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::json;

struct JsonLimits {
    std::uintmax_t max_bytes = 4u << 20;  // a level or controller is a few kilobytes
    int max_depth = 64;
};

// Reads and parses a data file. `shown` names it in messages ("content/controllers/hero.json").
std::optional<Json> read_json_file(const std::filesystem::path& file, const std::string& shown,
                                   std::string& error, const JsonLimits& limits = {});
// Parses text already in memory under the same limits.
std::optional<Json> parse_json_text(std::string_view text, const std::string& shown,
                                    std::string& error, const JsonLimits& limits = {});

// The quick reader parse_json_text tries first: the library's value for a well-formed text,
// or nullopt when it is not sure (and then the library reads it). Never accepts what the
// library refuses.
std::optional<Json> parse_json_quick(std::string_view text, int max_depth);

// The same value down to its kind of number and the sign of a zero, which the library's own ==
// does not tell apart (it takes 1 and 1.0 as equal): what the quick reader is held to.
bool identical_json(const Json& a, const Json& b);

// A short one-line rendering of a value for messages; never serialises a large value whole,
// and escapes control characters.
std::string quote_json(const Json& value, std::size_t max_chars = 48);
std::string quote_text(std::string_view text, std::size_t max_chars = 48);
std::string number_text(double value);
// A field name as shown in a path: as it is when plain, quoted and escaped otherwise.
std::string shown_key(std::string_view key);

// Collects the first problem of a document; once one is found, later reports are ignored.
class JsonProblems {
public:
    explicit JsonProblems(std::string_view source) : source_(source) {}
    bool any() const { return !first_.empty(); }
    const std::string& line() const { return first_; }
    const std::string& source() const { return source_; }

    void bad(const std::string& path, const std::string& value_text, std::string_view expected);
    void bad(const std::string& path, const Json& value, std::string_view expected) {
        if (!any()) bad(path, quote_json(value), expected);
    }
    void missing(const std::string& path, std::string_view expected);
    void note(const std::string& path, std::string_view text);

    static std::string join(const std::string& path, std::string_view key);
    static std::string indexed(const std::string& path, std::string_view key, std::size_t i);

private:
    static std::string where(const std::string& path) { return path.empty() ? "top level" : path; }
    std::string source_;
    std::string first_;
};

// Typed reads from objects of a document, reporting to a JsonProblems.
class JsonReader {
public:
    explicit JsonReader(JsonProblems& p) : p_(p) {}
    JsonProblems& problems() { return p_; }

    // Rejects fields the format does not know: a misspelt optional field would otherwise be
    // silently ignored. Note fields ('_...') pass.
    bool only(const Json& obj, const std::string& path,
              std::initializer_list<std::string_view> keys);
    bool object(const Json& v, const std::string& path);
    const Json* array(const Json& obj, const std::string& path, const char* key);
    bool string(const Json& obj, const std::string& path, const char* key, std::string& out,
                bool required, std::string_view expected);
    bool string_value(const Json& v, const std::string& path, std::string& out,
                      std::string_view expected);
    bool number(const Json& obj, const std::string& path, const char* key, float& out,
                bool required, std::string_view expected);
    bool integer_value(const Json& v, const std::string& path, int& out, std::string_view expected);
    bool boolean(const Json& obj, const std::string& path, const char* key, bool& out);

    static bool is_note(std::string_view key) { return !key.empty() && key.front() == '_'; }
    static bool integer_fits(const Json& v);
    // A number that fits a float and is finite.
    static bool float_fits(const Json& v);

private:
    JsonProblems& p_;
};

}  // namespace engine
