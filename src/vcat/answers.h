#pragma once
// The virtual CAT port's answers: one command of the client program, with the engine's state,
// into what the radio would answer, or into the settings and actions the engine carries out, or
// into a question for the radio itself. Pure: the port (port.h) does what it says.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cat/state.h"

namespace tav::vcat {

enum class Route {
    Local,  // answered here (reply, sets and act say what to do)
    Send,   // written to the radio through the engine's queue; the radio does not answer
    Ask,    // written to the radio; its line that begins with the command is the reply
};

struct Answer {
    Route route = Route::Local;
    std::string reply;                               // ";" included; empty: nothing to say
    std::vector<std::pair<std::string, Json>> sets;  // Engine::set, in this order
    std::string act;                                 // Engine::act when not empty
    Json actArgs = Json::object();
};

// The radio's "nothing understood".
inline constexpr std::string_view kRefused = "?;";

// `cmd` without its ";". An empty command stands for one the splitter refused.
Answer answer(std::string_view cmd, const StateMap& state);

// Cuts the client's bytes into commands (without ";"). Line ends and spaces before a command
// are dropped; a command with control bytes, or longer than kMaxCommand, comes out empty so
// that it is refused whole. Keeps at most kMaxCommand bytes between calls.
class CommandSplitter {
public:
    static constexpr size_t kMaxCommand = 64;

    void feed(std::string_view bytes, std::vector<std::string>& out);
    void reset();

private:
    std::string cur_;
    bool bad_ = false;
};

}  // namespace tav::vcat
