#include "web/web_store.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include "engine/log.hpp"

namespace {

EM_JS(int, page_store_owner, (), {
    const s = Module.tbStore;
    return s && s.owner ? 1 : 0;
});

// Bytes of the stored text as UTF-8, or -1 when nothing is stored.
EM_JS(int, page_store_text_bytes, (), {
    const s = Module.tbStore;
    if (!s || typeof s.text != "string") return -1;
    return lengthBytesUTF8(s.text);
});

EM_JS(void, page_store_text_copy, (char* out, int size),
      { stringToUTF8(Module.tbStore.text, out, size); });

// Writes the saved text to the storage; returns null, or why the browser refused.
EM_JS(char*, page_store_put, (const char* text), {
    const s = Module.tbStore;
    try {
        localStorage.setItem(s.key, UTF8ToString(text));
        return 0;
    } catch (e) {
        return allocateUTF8(String(e && e.name || e));
    }
});

// The damaged text, exactly as it was stored, goes under its aside name; only once it is kept
// there does it leave the store's own key. Returns null, or why it could not.
EM_JS(char*, page_store_set_aside, (const char* name), {
    const s = Module.tbStore;
    try {
        const stored = localStorage.getItem(s.key);
        if (stored == null) return 0;
        let key = s.prefix + UTF8ToString(name);
        for (let n = 2; localStorage.getItem(key) != null; ++n)
            key = s.prefix + UTF8ToString(name) + "-" + n;
        localStorage.setItem(key, stored);
        localStorage.removeItem(s.key);
        s.aside = key;
        return 0;
    } catch (e) {
        return allocateUTF8(String(e && e.name || e));
    }
});

std::optional<std::string> take(char* line) {
    if (!line) return std::nullopt;
    std::string s(line);
    std::free(line);
    return s;
}

}  // namespace

namespace web {

void WebStore::open(const std::filesystem::path& directory) {
    owner_ = page_store_owner() != 0;
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const int bytes = page_store_text_bytes();
    if (bytes < 0) return;
    std::string text(static_cast<std::size_t>(bytes) + 1, '\0');
    page_store_text_copy(text.data(), bytes + 1);
    text.resize(static_cast<std::size_t>(bytes));
    // Whatever it holds: the preferences judge it as they judge a file on the desktop.
    std::ofstream out(directory / "preferences.txt", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        report("preferences: the stored progress could not be read in; starting from defaults");
}

engine::Preferences::Hooks WebStore::hooks() {
    engine::Preferences::Hooks h;
    h.claim = [this]() -> std::optional<std::string> {
        if (owner_) return std::nullopt;
        return "preferences: the game is open in another tab, which keeps the progress; this "
               "tab saves none";
    };
    h.saved = [this](std::string_view text) { saved(text); };
    h.moved_aside = [this](const std::filesystem::path& aside) { moved_aside(aside); };
    return h;
}

void WebStore::saved(std::string_view text) {
    if (!owner_) return;
    const std::string copy(text);
    if (auto why = take(page_store_put(copy.c_str()))) {
        report("preferences: the browser refused to keep the progress (" + *why +
               "); it lasts until the tab closes");
        return;
    }
    last_failure_.clear();
}

void WebStore::moved_aside(const std::filesystem::path& aside) {
    // A tab that does not own the store leaves it as it is.
    if (!owner_) return;
    if (auto why = take(page_store_set_aside(aside.filename().string().c_str())))
        report("preferences: the damaged progress could not be kept aside in the browser (" + *why +
               "); it stays where it was");
}

void WebStore::report(const std::string& line) {
    if (line == last_failure_) return;
    last_failure_ = line;
    engine::log_error(line);
}

}  // namespace web
