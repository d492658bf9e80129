#pragma once
// The few XML-RPC documents the flrig interface uses: a methodCall in, a methodResponse (value or
// fault) out. Values are held as Json: int, double, boolean, string, array, struct (object).
// The parser reads only this vocabulary; no DOCTYPE, no entity but the five predefined ones and
// character references, bounded nesting, so hostile text costs no more than its length.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cat/state.h"

namespace tav::flrig {

// Arrays and structs nested deeper are refused.
constexpr int kMaxDepth = 32;

struct Call {
    std::string method;
    std::vector<Json> params;
};

struct Response {
    Json value;          // the result, or the fault's struct
    bool fault = false;  // faultCode and faultString in `value`
};

// A methodCall document; nothing, with the reason in `error` when given, for anything else.
std::optional<Call> parseCall(std::string_view xml, std::string* error = nullptr);
// A methodResponse document (the client's side: tests and the benchmark).
std::optional<Response> parseResponse(std::string_view xml, std::string* error = nullptr);

// Strings go untyped, as flrig writes them, and an empty one as "<value></value>": some
// clients read a typed empty string as the name of its closing tag.
std::string formatResponse(const Json& value);
std::string formatFault(int code, std::string_view message);
std::string formatCall(std::string_view method, const std::vector<Json>& params);

}  // namespace tav::flrig
