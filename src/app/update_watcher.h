#pragma once
// The self-update: a new program file dropped beside the running one is swapped in and
// started once its size has stopped changing.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "util/one_shot.h"

namespace tav {

struct UpdateFiles {
    std::string self;       // the running program
    std::string fresh;      // the new version waiting to be installed
    std::string old;        // where the running version goes
    std::string freshName;  // file name of `fresh`, for the log
};

// `withExtension`: ".new"/".old" go before the extension (Windows, "Tavrin710.exe" gives
// "Tavrin710.new.exe"); otherwise they follow the whole name (POSIX programs have none).
UpdateFiles updateFiles(const std::string& exe, bool withExtension);

struct UpdateHooks {
    std::function<void(const std::string&)> log;     // application log line
    std::function<void(const std::string&)> notice;  // console and application log
    // After a successful swap, before the new version starts: leave the radio in receive,
    // save, let go of the single-instance lock.
    std::function<void()> beforeStart;
    std::function<void()> exit;  // ends the process at once
};

struct UpdateTiming {
    std::chrono::milliseconds poll{3000};
    std::chrono::milliseconds settle{1500};  // the size must not change over this time
};

class UpdateWatcher {
public:
    UpdateWatcher(UpdateFiles files, UpdateHooks hooks, UpdateTiming timing = {});
    ~UpdateWatcher();  // stop()
    UpdateWatcher(const UpdateWatcher&) = delete;
    UpdateWatcher& operator=(const UpdateWatcher&) = delete;

    void start();
    void stop();

private:
    void run();
    bool install();  // one attempt; true when the new version was started

    const UpdateFiles files_;
    const UpdateHooks hooks_;
    const UpdateTiming timing_;
    OneShot stopping_;
    bool refusalLogged_ = false;  // watcher thread only
    std::thread thread_;
};

}  // namespace tav
