/*
 * Reads and writes XML-RPC documents, turning calls and responses into Json values and back.
 * parseCall and parseResponse drive a Reader, a cursor that moves forward through the text, and
 * hand each value to parseValue, which recurses through array and structure and leaves the simple
 * types to scalar. Errors are not thrown: the first one stays in the Reader, later steps may fail
 * on top of it without harm, and finish() reports it at the end. The format functions build their
 * text with valueInto, which recurses in the same way.
 */
#include "flrig/xmlrpc.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/numbers.h"

namespace tav::flrig {

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == ':' || c == '-';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Expects a code point that reference() has already checked. Each following byte carries six bits:
// U+00E9 becomes C3 A9 (0xE9 >> 6 is 3, the low bits are 0x29), and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A cursor over the document. Every method either moves on or records why it could not; once
// failed, the reader stays failed.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Keeps the first reason only, since later failures mostly follow from it. Returns false so
    // that callers can write `return fail(...)`.
    bool fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    // White space, comments, processing instructions (the XML declaration among them).
    bool skipMisc() {
        for (;;) {
            while (pos_ < s_.size() && isXmlSpace(s_[pos_])) ++pos_;
            if (at("<?")) {
                if (!skipPast("?>")) return fail("instruction sans fin");
            } else if (at("<!--")) {
                if (!skipPast("-->")) return fail("commentaire sans fin");
            } else if (at("<!")) {
                // With no DOCTYPE a document cannot declare entities, so reference() needs to know
                // only XML's five predefined ones.
                return fail("DOCTYPE refusé");
            } else {
                return !failed();
            }
        }
    }

    bool atEnd() const { return pos_ >= s_.size(); }

    // The name of the opening tag that comes next, or "" when something else does.
    std::string_view peekOpen() {
        // skipMisc() returns false once the reader has failed, so this gives "" from then on and
        // the loops that wait for a given tag name come to an end.
        if (!skipMisc() || !at("<") || at("</")) return {};
        size_t i = pos_ + 1;
        while (i < s_.size() && isNameChar(s_[i])) ++i;
        return s_.substr(pos_ + 1, i - pos_ - 1);
    }

    // `<name>`, or `<name/>` with `empty` set (refused when `empty` is not given).
    bool open(std::string_view name, bool* empty = nullptr) {
        // Compares the whole tag name, so "<values>" does not pass for "value". Only white space
        // may follow the name: a tag with attributes is refused as malformed.
        if (peekOpen() != name || name.empty()) return fail("<" + std::string(name) + "> attendu");
        pos_ += 1 + name.size();
        while (pos_ < s_.size() && isXmlSpace(s_[pos_])) ++pos_;
        if (empty && at("/>")) {
            pos_ += 2;
            *empty = true;
            return true;
        }
        if (!at(">")) return fail("balise <" + std::string(name) + "> mal formée");
        ++pos_;
        if (empty) *empty = false;
        return true;
    }

    bool peekClose(std::string_view name) {
        if (!skipMisc() || !at("</")) return false;
        // The character after the name must end it, or "</values>" would pass for "</value>".
        return s_.substr(pos_ + 2, name.size()) == name && pos_ + 2 + name.size() < s_.size() &&
               (s_[pos_ + 2 + name.size()] == '>' || isXmlSpace(s_[pos_ + 2 + name.size()]));
    }

    bool close(std::string_view name) {
        if (!peekClose(name)) return fail("</" + std::string(name) + "> attendu");
        pos_ += 2 + name.size();
        while (pos_ < s_.size() && isXmlSpace(s_[pos_])) ++pos_;
        if (!at(">")) return fail("</" + std::string(name) + "> mal formée");
        ++pos_;
        return true;
    }

    // Character data up to the next tag: references decoded, CDATA taken as it is, comments
    // left out.
    bool text(std::string& out) {
        // White space is kept, as it may belong to a string. Pieces around a comment are joined:
        // "a<!-- x -->b" gives "ab". Reaching the end of the document is no error here; the
        // caller's next tag check reports it.
        out.clear();
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c == '<') {
                if (at("<![CDATA[")) {
                    size_t end = s_.find("]]>", pos_ + 9);
                    if (end == std::string_view::npos) return fail("CDATA sans fin");
                    out.append(s_.substr(pos_ + 9, end - pos_ - 9));
                    pos_ = end + 3;
                } else if (at("<!--")) {
                    if (!skipPast("-->")) return fail("commentaire sans fin");
                } else {
                    return true;
                }
            } else if (c == '&') {
                if (!reference(out)) return false;
            } else {
                out += c;
                ++pos_;
            }
        }
        return true;
    }

private:
    bool at(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }

    bool skipPast(std::string_view end) {
        size_t e = s_.find(end, pos_);
        if (e == std::string_view::npos) return false;
        pos_ = e + end.size();
        return true;
    }

    // Decodes one reference starting at '&' and moves past its semicolon. The result is not
    // scanned again, so "&amp;lt;" yields the text "&lt;".
    bool reference(std::string& out) {
        size_t semi = s_.find(';', pos_);
        // The longest reference is "&#x10FFFF;"; a longer run is not one.
        if (semi == std::string_view::npos || semi - pos_ > 10) return fail("référence mal formée");
        std::string_view name = s_.substr(pos_ + 1, semi - pos_ - 1);
        pos_ = semi + 1;
        struct Named {
            std::string_view name;
            char c;
        };
        static constexpr Named kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& n : kNamed) {
            if (n.name == name) {
                out += n.c;
                return true;
            }
        }
        // At least two characters, '#' and one more, so name[0] still exists after the '#' is
        // removed.
        if (name.size() < 2 || name[0] != '#') return fail("entité inconnue");
        int base = 10;
        name.remove_prefix(1);
        if (name[0] == 'x') {
            base = 16;
            name.remove_prefix(1);
        }
        uint32_t cp = 0;
        auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), cp, base);
        // The digits must fill the whole name: "&#65;" and "&#x41;" both give "A", while "&#x;"
        // and "&#6z;" are refused. Zero, surrogates and values past U+10FFFF are not characters
        // XML can carry.
        if (ec != std::errc() || p != name.data() + name.size() || name.empty() || cp == 0 ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return fail("référence de caractère invalide");
        appendUtf8(out, cp);
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
    std::string error_;
};

std::optional<Json> parseValue(Reader& r, int depth);

// Reads the content of a typed value and leaves its closing tag to parseValue. Strings keep their
// white space, numbers and booleans are trimmed first, and base64 stays as its encoded text.
std::optional<Json> scalar(Reader& r, std::string_view type) {
    std::string t;
    if (!r.text(t)) return std::nullopt;
    if (type == "string" || type == "base64" || type == "dateTime.iso8601") return Json(t);
    const std::string_view v = trim(t);
    if (type == "i4" || type == "int" || type == "i8") {
        const auto n = num::parseInteger(v);
        const bool wide = type == "i8";
        // 2147483648 is one too many for i4 and int, but valid as i8.
        if (!n || (!wide && (*n < std::numeric_limits<int32_t>::min() ||
                             *n > std::numeric_limits<int32_t>::max()))) {
            r.fail("entier invalide");
            return std::nullopt;
        }
        return Json(*n);
    }
    if (type == "boolean") {
        if (v == "0" || v == "1") return Json(v == "1");
        r.fail("booléen invalide");
        return std::nullopt;
    }
    if (type == "double") {
        if (auto d = num::parseReal(v)) return Json(*d);
        r.fail("réel invalide");
        return std::nullopt;
    }
    r.fail("type inconnu");
    return std::nullopt;
}

std::optional<Json> array(Reader& r, int depth) {
    Json out = Json::array();
    bool empty = false;
    if (!r.open("data", &empty)) return std::nullopt;
    if (empty) return out;
    while (r.peekOpen() == "value") {
        // The result needs no check: if this fails, for instance on "<value/>", parseValue fails
        // too and the first error stands.
        r.open("value");
        auto v = parseValue(r, depth + 1);
        if (!v) return std::nullopt;
        out.push_back(std::move(*v));
    }
    if (!r.close("data")) return std::nullopt;
    return out;
}

std::optional<Json> structure(Reader& r, int depth) {
    Json out = Json::object();
    while (r.peekOpen() == "member") {
        std::string name;
        if (!r.open("member") || !r.open("name") || !r.text(name) || !r.close("name") ||
            !r.open("value"))
            return std::nullopt;
        auto v = parseValue(r, depth + 1);
        if (!v || !r.close("member")) return std::nullopt;
        // A repeated member name overwrites the earlier value.
        out[name] = std::move(*v);
    }
    return out;
}

// After `<value>`: the value and its closing tag.
std::optional<Json> parseValue(Reader& r, int depth) {
    // Each array or struct level adds one to depth, which bounds the recursion and so the stack a
    // nested document can use.
    if (depth > kMaxDepth) {
        r.fail("imbrication trop profonde");
        return std::nullopt;
    }
    std::string t;
    if (!r.text(t)) return std::nullopt;
    // "<value> a </value>" ends here as the string " a ", spaces included. If a type tag follows
    // instead, the text read so far may only be white space.
    if (r.peekClose("value")) {
        r.close("value");
        return Json(t);  // no type: a string
    }
    if (!trim(t).empty()) {
        r.fail("texte mêlé à un type");
        return std::nullopt;
    }
    const std::string type(r.peekOpen());
    bool empty = false;
    if (!r.open(type, &empty)) return std::nullopt;
    std::optional<Json> v;
    if (type == "array") {
        v = empty ? Json::array() : array(r, depth);
    } else if (type == "struct") {
        v = empty ? Json::object() : structure(r, depth);
    } else if (type == "nil") {
        // A null Json is a value; only an empty optional means failure.
        v = Json();
    } else if (empty) {
        if (type == "string")
            v = Json("");
        else
            r.fail("valeur vide");
    } else {
        v = scalar(r, type);
    }
    if (!v) return std::nullopt;
    // "<nil/>" has already closed itself, whereas "<nil></nil>" still has its closing tag to read.
    if (!empty && !r.close(type)) return std::nullopt;
    if (!r.close("value")) return std::nullopt;
    return v;
}

// `<value>…</value>` as the next element.
std::optional<Json> valueElement(Reader& r) {
    if (!r.open("value")) return std::nullopt;
    return parseValue(r, 0);
}

// Both parsers end here, whatever happened before. After an earlier failure close() fails as well,
// but the first message is kept. On success *error is set to an empty string.
bool finish(Reader& r, std::string_view root, std::string* error) {
    if (r.close(root) && r.skipMisc() && !r.atEnd()) r.fail("texte après le document");
    if (error) *error = r.error();
    return !r.failed();
}

// The name is not trimmed, so white space around it is refused.
bool methodNameOk(std::string_view s) {
    if (s.empty() || s.size() > 128) return false;
    for (char c : s)
        if (!isNameChar(c) && c != '/') return false;
    return true;
}

void escapeInto(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be dropped as control characters.
            default:
                // XML 1.0 has no way to carry the other control characters.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                    out += c;
        }
    }
}

// Writes a string without a type tag, which parseValue reads back as a string. A null matches no
// branch and leaves "<value></value>", which reads back as an empty string.
void valueInto(std::string& out, const Json& v) {
    out += "<value>";
    if (v.is_string()) {
        escapeInto(out, v.get_ref<const std::string&>());
    } else if (v.is_boolean()) {
        out += v.get<bool>() ? "<boolean>1</boolean>" : "<boolean>0</boolean>";
    } else if (v.is_number_integer() || v.is_number_unsigned()) {
        const long long n = num::fromJson(v, num::Rounding::TowardZero).value_or(0);
        const bool small =
            n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
        // The size of the number picks the tag: 14074000 goes out as i4, 5000000000 as i8.
        out += small ? "<i4>" : "<i8>";
        out += std::to_string(n);
        out += small ? "</i4>" : "</i8>";
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        char buf[32];
        // Gives the shortest text that reads back as the same double, at most 24 characters, so
        // buf is large enough. Infinities and NaN have no XML-RPC form and are written as 0.
        auto res = std::to_chars(buf, buf + sizeof buf, std::isfinite(d) ? d : 0.0);
        out += "<double>";
        out.append(buf, res.ptr);
        out += "</double>";
    } else if (v.is_array()) {
        out += "<array><data>";
        for (const auto& e : v) valueInto(out, e);
        out += "</data></array>";
    } else if (v.is_object()) {
        out += "<struct>";
        for (const auto& [k, e] : v.items()) {
            out += "<member><name>";
            escapeInto(out, k);
            out += "</name>";
            valueInto(out, e);
            out += "</member>";
        }
        out += "</struct>";
    }
    out += "</value>";
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\"?>\r\n";

}  // namespace

// A call without parameters may leave out <params>, write "<params/>" or leave the element empty;
// each gives an empty list.
std::optional<Call> parseCall(std::string_view xml, std::string* error) {
    Reader r(xml);
    Call call;
    if (r.open("methodCall") && r.open("methodName") && r.text(call.method) &&
        r.close("methodName")) {
        if (!methodNameOk(call.method)) r.fail("nom de méthode invalide");
        bool empty = false;
        if (!r.failed() && r.peekOpen() == "params" && r.open("params", &empty) && !empty) {
            while (r.peekOpen() == "param") {
                r.open("param");
                auto v = valueElement(r);
                // Leaving the loop early makes the close below fail too, which does no harm
                // because the reader already holds the real error.
                if (!v || !r.close("param")) break;
                call.params.push_back(std::move(*v));
            }
            r.close("params");
        }
    }
    if (!finish(r, "methodCall", error)) return std::nullopt;
    return call;
}

std::optional<Response> parseResponse(std::string_view xml, std::string* error) {
    Reader r(xml);
    Response res;
    if (r.open("methodResponse")) {
        std::optional<Json> v;
        if (r.peekOpen() == "fault") {
            res.fault = true;
            // The condition tests whether a value was read, not the value itself, so a boolean
            // false or a nil is accepted.
            if (r.open("fault") && (v = valueElement(r)) && r.close("fault")) res.value = *v;
        } else if (r.open("params") && r.open("param") && (v = valueElement(r)) &&
                   r.close("param") && r.close("params")) {
            res.value = *v;
        }
    }
    if (!finish(r, "methodResponse", error)) return std::nullopt;
    return res;
}

std::string formatResponse(const Json& value) {
    std::string out(kDeclaration);
    out += "<methodResponse><params><param>\r\n\t";
    valueInto(out, value);
    // Hamlib reads the answer line by line: the last one needs its end of line.
    out += "\r\n</param></params></methodResponse>\r\n";
    return out;
}

std::string formatFault(int code, std::string_view message) {
    std::string out(kDeclaration);
    out += "<methodResponse><fault>\r\n\t";
    // nlohmann::json turns a list of pairs that each start with a string into an object, so this
    // goes out as a struct with two members.
    valueInto(out, Json{{"faultCode", code}, {"faultString", std::string(message)}});
    out += "\r\n</fault></methodResponse>\r\n";
    return out;
}

// Keeps the parameters in order. With none it writes "<params></params>", which parseCall accepts.
std::string formatCall(std::string_view method, const std::vector<Json>& params) {
    std::string out(kDeclaration);
    out += "<methodCall><methodName>";
    escapeInto(out, method);
    out += "</methodName><params>";
    for (const auto& p : params) {
        out += "<param>";
        valueInto(out, p);
        out += "</param>";
    }
    out += "</params></methodCall>\r\n";
    return out;
}

}  // namespace tav::flrig
