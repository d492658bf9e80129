#pragma once
// A port that hears nothing and takes every write: the fuzzers drive the engine directly.
#include <string>
#include <string_view>

#include "cat/byte_stream.h"

namespace tav::fuzz {

class SilentPort final : public ByteStream {
public:
    ReadResult read(char*, size_t) override { return {}; }
    std::string write(std::string_view) override { return {}; }
    void close() override {}
};

}  // namespace tav::fuzz
