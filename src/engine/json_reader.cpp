/*
 * Turns JSON text into values and reads typed fields out of them, with each failure put as one
 * line of text. Text goes first through a strict hand-written parser; what that declines is parsed
 * again by the library, whose verdict reaches the caller. Reading a file only puts a bounded read
 * in front of that same path. The typed reads check a field's kind and range before they write to
 * the caller's variable, and report to a shared collector that keeps the first problem. The
 * quoting helpers render keys and values for those reports, and one UTF-8 check serves both the
 * parser and the quoting.
 */
#include "engine/json_reader.hpp"

#include "engine/file_read.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Thrown from the parser's callback to stop a document nested beyond the limit before it is
// built (deep values would otherwise cost stack in every recursive walk after it).
struct TooDeep {};

std::string one_line(std::string what) {
    // Drop the library's "[json.exception.parse_error.101] " tag; keep it on one line.
    if (auto close = what.find("] "); what.rfind("[json.", 0) == 0 && close != what.npos)
        what = what.substr(close + 2);
    // The library's message can quote bytes of the input, so control characters become spaces here
    // rather than breaking the one-line form.
    for (char& c : what)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (what.size() > 160) what = what.substr(0, 160) + "...";
    return what;
}

std::size_t line_of(std::string_view text, std::size_t byte) {
    byte = std::min(byte, text.size());
    return 1 + static_cast<std::size_t>(
                   std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n'));
}

// Declared ahead for QuickParser::string(); the definition sits with the quoting code below, in
// the same unnamed namespace.
std::size_t utf8_length(std::string_view s);

// A direct reader for the well-formed files the game ships, several times quicker than the
// library's parser. It builds the very values the library would and gives up (nullopt) on
// anything it is not sure of: bad syntax, escapes beyond the plain ones, numbers out of range,
// nesting near the limit. The library then reads the file again and is the one that decides,
// and words the error.
class QuickParser {
public:
    // Keeps pointers into `text`, which has to outlive the parser. The bytes need no terminator:
    // end_ bounds every read.
    QuickParser(std::string_view text, int max_depth)
        : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth) {}

    std::optional<Json> document() {
        // A scalar never reaches the depth tests in object() and array(), so a limit below 1 has
        // to be settled here.
        if (max_depth_ < 1) return std::nullopt;
        Json out;
        if (!value(out, 0)) return std::nullopt;
        skip_space();
        // Only white space may follow the value: "1 2" parses the 1 and is then declined.
        if (p_ != end_) return std::nullopt;
        return out;
    }

private:
    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    bool literal(std::string_view word) {
        // The length test comes first, so the comparison never looks past end_. What follows the
        // word is not examined: in "truex" the x is refused by the caller, which wants a comma, a
        // closing bracket or the end.
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // `depth`: the containers around the value.
    bool value(Json& out, int depth) {
        skip_space();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                // The new container counts itself, so the outermost one arrives with depth 1. With
                // a limit of 64, containers at depths 1 to 63 are built here and one at depth 64
                // is declined.
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            case 't':
                // Set before the word is checked; that does no harm, as a false return makes
                // document() drop the whole tree.
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                // Any other byte lands here, and number() declines it unless it is a minus sign or
                // a digit.
                return number(out);
        }
    }

    bool object(Json& out, int depth) {
        // The library counts its depth differently at the edges: near the limit it decides.
        if (depth >= max_depth_) return false;
        ++p_;
        out = Json::object();
        // Members are parsed straight into the map inside `out`, with no copy afterwards. `out`
        // has to be made an object first, as get_ptr gives null for any other type.
        auto& members = *out.get_ptr<Json::object_t*>();
        skip_space();
        // The empty object is handled apart because the loop demands a key on every turn. That
        // same demand refuses a trailing comma, as in {"a":1,}.
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        while (true) {
            skip_space();
            if (p_ == end_ || *p_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skip_space();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            // A repeated key keeps its last value, as the library's does.
            if (!value(members[std::move(key)], depth)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    bool array(Json& out, int depth) {
        if (depth >= max_depth_) return false;
        ++p_;
        out = Json::array();
        auto& items = *out.get_ptr<Json::array_t*>();
        skip_space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        // Most arrays of the content are short ([time, value] keys): one allocation holds them.
        items.reserve(4);
        while (true) {
            // The element is added as null and filled in place. Parsing it touches only its own
            // contents, so the reference from back() holds for the whole call, though the next
            // emplace_back may move the elements. After a trailing comma, value() meets the ']'
            // and declines.
            items.emplace_back();
            if (!value(items.back(), depth)) return false;
            skip_space();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return false;
            ++p_;
        }
    }

    // Copies in runs: `run` marks the first byte not yet appended, and plain bytes only move p_.
    // For "ab\ncd" with the escape written out, it appends "ab", then the newline, then "cd" at
    // the closing quote. On failure `out` may hold part of the text.
    bool string(std::string& out) {
        ++p_;  // the opening quote
        const char* run = p_;
        while (true) {
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw newline or tab
            // is declined.
            if (c < 0x20) return false;
            if (c == '\\') {
                out.append(run, p_);
                if (++p_ == end_) return false;
                switch (*p_) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    default:
                        return false;  // \u and anything else: the library's
                }
                // Steps over the escape letter and starts the next run after it, so neither the
                // backslash nor the letter is copied.
                run = ++p_;
                continue;
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            // A valid multi-byte sequence is stepped over whole and stays in the current run; an
            // ill-formed one declines the text.
            const std::size_t n = utf8_length(std::string_view(p_, end_ - p_));
            if (n == 0) return false;
            p_ += n;
        }
    }

    // Walks the token by JSON's grammar first and converts it afterwards, so the conversion
    // routines never get to accept forms that JSON forbids, such as "1." or ".5".
    bool number(Json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
        if (!digit()) return false;
        // A leading zero stands alone: in "01" the token ends after the 0, and the caller then
        // refuses the 1.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (digit())
                ++p_;
        }
        const char* int_end = p_;
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (!digit()) return false;
            while (digit())
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digit()) return false;
            while (digit())
                ++p_;
        }
        if (integral) {
            // Whole numbers the library keeps as integers: unsigned when not negative.
            std::uint64_t magnitude = 0;
            for (const char* d = start + (negative ? 1 : 0); d != int_end; ++d) {
                const auto v = static_cast<std::uint64_t>(*d - '0');
                // Tests before multiplying, so the sum cannot wrap. With 1844674407370955161 so
                // far, a next digit of 5 gives exactly the largest 64-bit value and passes; a 6
                // lowers the bound to 1844674407370955160 and is declined.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - v) / 10)
                    return false;  // the library reads it as a float
                magnitude = magnitude * 10 + v;
            }
            if (!negative) {
                out = magnitude;
                return true;
            }
            // The magnitude of the smallest int64, 9223372036854775808, has no positive int64
            // counterpart, so it cannot be cast and then negated and gets its own case. A plain
            // "-0" comes out as the signed integer 0.
            constexpr auto kMinMagnitude =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
            if (magnitude > kMinMagnitude) return false;
            out = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                             : -static_cast<std::int64_t>(magnitude);
            return true;
        }
        // Out of range (overflow, or underflow the library takes as it comes): its call.
        double d = 0;
#if defined(__cpp_lib_to_chars)
        // Has to consume the token exactly up to p_, where the grammar walk above ended.
        const auto [ptr, ec] = std::from_chars(start, p_, d);
        if (ec != std::errc() || ptr != p_) return false;
#else
        // The browser build's library has no from_chars for floats; strtod reads the locale's
        // decimal point, so only where that is '.'.
        char token[64];
        // strtod needs a terminator, which the text does not promise, so the token is copied. The
        // buffer takes at most 63 characters; a longer token is left to the library.
        const auto length = static_cast<std::size_t>(p_ - start);
        if (length >= sizeof token || std::localeconv()->decimal_point[0] != '.') return false;
        std::memcpy(token, start, length);
        token[length] = '\0';
        char* stop = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE
        // would otherwise decline a good number.
        errno = 0;
        d = std::strtod(token, &stop);
        if (errno == ERANGE || stop != token + length) return false;
#endif
        if (!std::isfinite(d)) return false;
        out = d;
        return true;
    }

    // The next byte to read. Each parsing method expects it on the first byte of its construct
    // and, on success, leaves it just past the last.
    const char* p_;
    const char* end_;
    int max_depth_;
};

}  // namespace

std::optional<Json> parse_json_quick(std::string_view text, int max_depth) {
    // The values own their strings, so the result does not depend on `text` afterwards.
    return QuickParser(text, max_depth).document();
}

std::optional<Json> parse_json_text(std::string_view text, const std::string& shown,
                                    std::string& error, const JsonLimits& limits) {
    const int max_depth = limits.max_depth;
    // A failed quick pass says nothing about the text being wrong, so no error is set yet. `error`
    // is written only on the paths that return nullopt.
    if (auto quick = parse_json_quick(text, max_depth)) return quick;
    // Called by the library as it parses; returning true keeps every value, so the callback only
    // guards the depth.
    auto bound = [max_depth](int depth, Json::parse_event_t, Json&) {
        if (depth > max_depth) throw TooDeep{};
        return true;
    };
    // The handlers run from the narrowest type to the widest: parse_error derives from
    // Json::exception, and that from std::exception. TooDeep derives from none of them and needs
    // its own.
    try {
        return Json::parse(text.begin(), text.end(), bound);
    } catch (const TooDeep&) {
        error = shown + ": nested deeper than " + std::to_string(max_depth) + " levels";
    } catch (const Json::parse_error& e) {
        // The library counts bytes from 1 while line_of() takes an offset from 0; a position of 0
        // stays 0 instead of wrapping round.
        const std::size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        std::string what = one_line(e.what());
        // "parse error at line 2, column 10: syntax error ..." -> the place once, up front.
        std::string column;
        if (auto at = what.find(", column "); at != std::string::npos)
            if (auto colon = what.find(": ", at); colon != std::string::npos) {
                column = ", column " + what.substr(at + 9, colon - at - 9);
                what = what.substr(colon + 2);
            }
        error = shown + ": line " + std::to_string(line_of(text, byte)) + column +
                ": not valid JSON: " + what;
    } catch (const Json::exception& e) {
        // Numbers beyond the range of a double, for instance.
        const std::string what = one_line(e.what());
        error = shown + ": not valid JSON: " + what;
    } catch (const std::exception& e) {
        error = shown + ": cannot be read (" + std::string(e.what()) + ")";
    }
    return std::nullopt;
}

std::optional<Json> read_json_file(const fs::path& file, const std::string& shown,
                                   std::string& error, const JsonLimits& limits) {
    // Only a regular file of bounded size: never a device, a pipe, a directory or a link, and
    // never more than the limit read into memory.
    FileText read = read_small_file(file, limits.max_bytes, Links::Refuse);
    if (!read.ok()) {
        // I/O and permission reasons are wrapped as "cannot be read (...)"; the other reasons
        // follow the file name as they are.
        error = shown + ": " +
                (read.failure == ReadFailure::Io || read.failure == ReadFailure::Permission
                     ? "cannot be read (" + read.reason + ")"
                     : read.reason);
        return std::nullopt;
    }
    return parse_json_text(read.text, shown, error, limits);
}

// ---------------------------------------------------------------- quoting

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8_length(std::string_view s) {
    // `s` must not be empty, as b(0) is read unchecked. Both callers pass a view that starts at a
    // byte they have just looked at.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    // The lead byte fixes the length. Continuation bytes (80 to BF), C0 and C1 (overlong forms
    // only) and F5 upwards match no range and leave n at 0. For C3 A9, n is 2 and A9 passes the
    // continuation test, so the result is 2.
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80) return 0;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F) || (c == 0xF0 && b(1) < 0x90) ||
        (c == 0xF4 && b(1) > 0x8F))
        return 0;
    return n;
}

}  // namespace

std::string quote_text(std::string_view text, std::size_t max_chars) {
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Tested only while text remains, so a text of exactly max_chars is shown whole; with a
        // limit of 3, abcd becomes "abc...". An escape or a multi-byte sequence counts as one, so
        // the result can have more bytes than max_chars.
        if (shown >= max_chars) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t n = utf8_length(text.substr(i)); n > 0) {
            out.append(text.substr(i, n));  // well-formed UTF-8 reads as it is
            // The loop's own ++i accounts for the last byte of the sequence.
            i += n - 1;
        } else {
            // A raw byte: shown as its value, so the report stays one readable line.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        ++shown;
    }
    out += '"';
    return out;
}

std::string shown_key(std::string_view key) {
    // A dot is quoted because it separates the parts of a path: a key a.b shown bare would read as
    // field b inside a.
    for (unsigned char c : key)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '.' || c == ' ') return quote_text(key);
    // An empty key is quoted too, or nothing would mark its place in the path.
    return key.empty() ? quote_text(key) : std::string(key);
}

std::string number_text(double v) {
    // The stream's default precision gives six significant digits: 0.1234567 reads 0.123457.
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string quote_json(const Json& v, std::size_t max_chars) {
    switch (v.type()) {
        case Json::value_t::string:
            return quote_text(v.get_ref<const std::string&>(), max_chars);
        case Json::value_t::array: {
            if (v.empty()) return "[]";
            // The first few scalars only: a long or deep value is never serialised whole.
            std::string out = "[";
            std::size_t n = 0;
            for (const Json& e : v) {
                // Stops after three elements, or sooner once the text has passed max_chars:
                // [1,2,3,4] gives "[1,2,3,...]".
                if (n == 3 || out.size() > max_chars) {
                    out += ",...";
                    break;
                }
                if (n) out += ",";
                // Nested containers are only marked, even empty ones, so the recursion goes one
                // level down and meets scalars alone.
                out += e.is_structured() ? (e.is_array() ? "[...]" : "{...}")
                                         : quote_json(e, max_chars / 2);
                ++n;
            }
            return out + "]";
        }
        case Json::value_t::object:
            return v.empty() ? "{}" : "{...}";
        default: {
            // Booleans, null and numbers come here, so dump() has a single scalar to write.
            std::string s = v.dump();
            if (s.size() > max_chars) s = s.substr(0, max_chars) + "...";
            return s;
        }
    }
}

// ---------------------------------------------------------------- problems

void JsonProblems::bad(const std::string& path, const std::string& value_text,
                       std::string_view expected) {
    // A stored report is never empty, since it holds at least its separators, and so a non-empty
    // first_ serves as the "already found" flag.
    if (any()) return;
    first_ =
        source_ + ": " + where(path) + " = " + value_text + ": expected " + std::string(expected);
}

void JsonProblems::missing(const std::string& path, std::string_view expected) {
    if (any()) return;
    first_ = source_ + ": " + where(path) + ": missing; expected " + std::string(expected);
}

void JsonProblems::note(const std::string& path, std::string_view text) {
    if (any()) return;
    first_ = source_ + ": " + where(path) + ": " + std::string(text);
}

// Paths are made for every field read, not only for the faulty ones: each in one allocation.
std::string JsonProblems::join(const std::string& path, std::string_view key) {
    // The top level has an empty path, so its fields are named "a" and not ".a".
    if (path.empty()) return std::string(key);
    std::string out;
    out.reserve(path.size() + 1 + key.size());
    out.append(path).append(1, '.').append(key);
    return out;
}

std::string JsonProblems::indexed(const std::string& path, std::string_view key, std::size_t i) {
    // Room for the 20 digits of the largest 64-bit index, so `ec` needs no check. Path and key are
    // joined without a dot: ("a", ".b", 2) gives "a.b[2]" and ("a", "", 2) gives "a[2]".
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, i);
    const auto n = static_cast<std::size_t>(end - digits);
    std::string out;
    out.reserve(path.size() + key.size() + n + 2);
    out.append(path).append(key).append(1, '[').append(digits, n).append(1, ']');
    return out;
}

// ---------------------------------------------------------------- typed reads

bool JsonReader::only(const Json& obj, const std::string& path,
                      std::initializer_list<std::string_view> keys) {
    // Expects an object, since it.key() throws for the elements of an array. The walk ends at the
    // first unknown field, and the list of allowed names is built only then.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (is_note(it.key())) continue;
        // Views of the literals: the lengths are known, most keys differ in them.
        const std::string_view key = it.key();
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        std::string list;
        for (std::string_view k : keys)
            list += (list.empty() ? "" : ", ") + std::string(k);
        p_.note(JsonProblems::join(path, shown_key(it.key())),
                "unknown field; expected one of " + list);
        return false;
    }
    return true;
}

bool JsonReader::object(const Json& v, const std::string& path) {
    // `path` names `v` itself, while the reads that take a `key` are given the path of the object
    // around it.
    if (v.is_object()) return true;
    p_.bad(path, v, "an object");
    return false;
}

const Json* JsonReader::array(const Json& obj, const std::string& path, const char* key) {
    auto it = obj.find(key);
    // Null means either absent or not an array; only the second is reported. The pointer returned
    // leads into `obj` and is good only while that lives unchanged.
    if (it == obj.end()) return nullptr;
    if (!it->is_array()) {
        p_.bad(JsonProblems::join(path, key), *it, "an array");
        return nullptr;
    }
    return &*it;
}

bool JsonReader::string(const Json& obj, const std::string& path, const char* key, std::string& out,
                        bool required, std::string_view expected) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) p_.missing(JsonProblems::join(path, key), expected);
        // An absent optional field counts as success and leaves `out` as it was, so the caller
        // puts the default there beforehand.
        return !required;
    }
    // The field's path only for a report.
    if (it->is_string() && !it->get_ref<const std::string&>().empty()) {
        out = it->get_ref<const std::string&>();
        return true;
    }
    // Only a wrong type or an empty string gets this far; string_value() repeats the test, reports
    // it and returns false. An empty string is thus refused even for an optional field.
    return string_value(*it, JsonProblems::join(path, key), out, expected);
}

bool JsonReader::string_value(const Json& v, const std::string& path, std::string& out,
                              std::string_view expected) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) {
        p_.bad(path, v, expected);
        return false;
    }
    out = v.get<std::string>();
    return true;
}

bool JsonReader::number(const Json& obj, const std::string& path, const char* key, float& out,
                        bool required, std::string_view expected) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) p_.missing(JsonProblems::join(path, key), expected);
        return !required;
    }
    // Checked before the narrowing below, so `out` never receives a value outside the range of a
    // float.
    if (!float_fits(*it)) {
        p_.bad(JsonProblems::join(path, key), *it, expected);
        return false;
    }
    out = it->get<float>();
    return true;
}

bool JsonReader::integer_value(const Json& v, const std::string& path, int& out,
                               std::string_view expected) {
    // A number written 5.0 is refused too, as it is stored as a float.
    if (!integer_fits(v)) {
        p_.bad(path, v, expected);
        return false;
    }
    out = v.get<int>();
    return true;
}

bool JsonReader::boolean(const Json& obj, const std::string& path, const char* key, bool& out) {
    auto it = obj.find(key);
    // There is no `required` flag here: an absent field is accepted and `out` keeps its value.
    if (it == obj.end()) return true;
    if (!it->is_boolean()) {
        p_.bad(JsonProblems::join(path, key), *it, "true or false");
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool JsonReader::integer_fits(const Json& v) {
    // Has to come before the signed test, because is_number_integer() is also true for unsigned
    // values. Read as int64, 18446744073709551615 would turn into -1 and pass.
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
    }
    return false;
}

bool JsonReader::float_fits(const Json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // Compared as a double, before any narrowing: 1e39 is refused, while 0.1 passes though a float
    // only approximates it.
    return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max();
}

bool identical_json(const Json& a, const Json& b) {
    // The type test separates 1, 1.0 and a signed 1. Equal sizes let the loops below step through
    // both values while testing the end of `a` alone.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        // Objects keep their members sorted by key, so equal objects line up pair by pair whatever
        // order the text had.
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !identical_json(x.value(), y.value())) return false;
        return true;
    }
    if (a.is_array()) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!identical_json(a[i], b[i])) return false;
        return true;
    }
    return a.dump() == b.dump();  // tells -0.0 from 0.0
}

}  // namespace engine
