/*
 * Loads or creates the page key and checks the one a request carries. loadPageKey() keeps a stored
 * key only if it is well formed and private to its owner, and otherwise writes a fresh one.
 * queryParam() extracts a parameter from a request target, and pageKeyMatches() compares a given
 * text with the key.
 */
#include "app/page_key.h"

#include "platform/paths.h"
#include "platform/random.h"

namespace tav {
namespace {

constexpr size_t kKeyBytes = 32;

bool wellFormed(std::string_view key) {
    // Two hex digits a byte, so 64 characters. Uppercase digits are refused, as newKey() writes
    // lowercase only.
    if (key.size() != 2 * kKeyBytes) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string newKey() {
    unsigned char bytes[kKeyBytes];
    if (!platform::secureRandom(bytes, sizeof bytes)) return {};
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High half first: 0xa7 gives "a7".
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    return key;
}

}  // namespace

std::string loadPageKey(const std::string& dir, std::string& note) {
    note.clear();
    const std::string path = platform::joinPath(dir, kPageKeyFile);
    platform::removeInterruptedWrites(path);
    // Read like config.json: a FIFO or a link to a device in its place must not hang or fill
    // the start; whatever is not a small regular file is replaced.
    std::string text;
    // An outcome other than Missing counts as found, so an unreadable file is reported while a
    // first start stays silent.
    const bool found = platform::readRegularFile(path, 256, text) != platform::ReadOutcome::Missing;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (found && wellFormed(text) && platform::fileIsOwnerOnly(path)) return text;
    if (found) note = "clé de la page illisible ou lisible par d'autres : remplacée";

    std::string key = newKey();
    if (key.empty()) return key;
    if (!platform::writePrivateFileAtomic(path, key + "\n")) {
        if (!note.empty()) note += " ; ";
        note +=
            "clé de la page non enregistrée dans " + path + " (elle change au prochain démarrage)";
    }
    return key;
}

bool pageKeyMatches(std::string_view given, std::string_view key) {
    // Without this an empty given text would match an empty key.
    if (key.empty()) return false;
    // Every character of the key is looked at, whatever the given text.
    unsigned diff = given.size() == key.size() ? 0u : 1u;
    // The loop's length depends on the key alone. A short text is padded with zeros and a long one
    // has its tail ignored, but the length difference already set diff.
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        diff |= g ^ static_cast<unsigned char>(key[i]);
    }
    return diff == 0;
}

std::optional<std::string_view> queryParam(std::string_view target, std::string_view name) {
    const size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view rest = target.substr(q + 1);
    rest = rest.substr(0, rest.find('#'));
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        // The first match wins. With no '=' the whole pair is the name and its value is empty,
        // distinct from the nullopt of an absent parameter. Nothing is percent-decoded.
        if (pair.substr(0, eq) == name)
            return eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

}  // namespace tav
