/*
 * Polls for a new program file beside the running one, swaps it in by renaming and starts it.
 * updateFiles() works out the names; the thread's run() waits for a file of steady size, then
 * install() checks it, renames and calls the hooks. Both waits are on stopping_, so stop() cuts
 * them short, and a failed attempt is repeated at a later poll.
 */
#include "app/update_watcher.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "util/strf.h"

namespace tav {

UpdateFiles updateFiles(const std::string& exe, bool withExtension) {
    const size_t sep = exe.find_last_of(withExtension ? "\\/" : "/");
    const std::string folder = sep == std::string::npos ? std::string() : exe.substr(0, sep + 1);
    const std::string name = exe.substr(folder.size());
    // The stem starts as the whole name, so without `withExtension` a dot means nothing:
    // "/opt/tav-2.1" gives "/opt/tav-2.1.new".
    std::string stem = name, ext;
    if (withExtension) {
        if (size_t dot = name.rfind('.'); dot != std::string::npos) {
            stem = name.substr(0, dot);
            ext = name.substr(dot);
        }
    }
    UpdateFiles f;
    f.self = exe;
    f.freshName = stem + ".new" + ext;
    f.fresh = folder + f.freshName;
    f.old = folder + stem + ".old" + ext;
    return f;
}

UpdateWatcher::UpdateWatcher(UpdateFiles files, UpdateHooks hooks, UpdateTiming timing)
    : files_(std::move(files)), hooks_(std::move(hooks)), timing_(timing) {}

UpdateWatcher::~UpdateWatcher() {
    stop();
}

void UpdateWatcher::start() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void UpdateWatcher::stop() {
    stopping_.fire();
    // The hooks run on the watcher thread and may lead here; a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void UpdateWatcher::run() {
    while (!stopping_.waitFor(timing_.poll)) {
        const int64_t size = platform::fileSize(files_.fresh);
        if (size < 0) refusalLogged_ = false;  // gone: a later file gets its own notice
        // An empty file counts as not yet written and is looked at again after the next poll.
        if (size <= 0) continue;
        // Still being copied when its size moves between two looks.
        if (stopping_.waitFor(timing_.settle)) return;
        if (platform::fileSize(files_.fresh) != size) continue;
        if (install()) return;
    }
}

bool UpdateWatcher::install() {
    // Anyone else able to write the file could have us run their code.
    if (!platform::fileIsPrivate(files_.fresh)) {
        if (!refusalLogged_ && hooks_.notice)
            hooks_.notice(
                strf("Mise à jour ignorée : %s doit appartenir à l'utilisateur et n'être "
                     "modifiable que par lui",
                     files_.freshName.c_str()));
        refusalLogged_ = true;
        return false;
    }
    refusalLogged_ = false;
    if (hooks_.log)
        hooks_.log(strf("Mise à jour détectée : installation de %s", files_.freshName.c_str()));
    platform::removeFile(files_.old);
    platform::makeExecutable(files_.fresh);
    std::string err;
    // The running program moves aside first, to free its name for the new file.
    if (!platform::renameFile(files_.self, files_.old, err)) {
        if (hooks_.log)
            hooks_.log(
                strf("Mise à jour : impossible de déplacer l'ancienne version (%s)", err.c_str()));
        return false;
    }
    if (!platform::renameFile(files_.fresh, files_.self, err)) {
        // The old program goes back under its name, so that a later start still finds one; the
        // separate string keeps `err` for the log line.
        std::string ignored;
        platform::renameFile(files_.old, files_.self, ignored);
        if (hooks_.log)
            hooks_.log(
                strf("Mise à jour : impossible d'installer la nouvelle version (%s)", err.c_str()));
        return false;
    }
    if (hooks_.beforeStart) hooks_.beforeStart();
    platform::startDetached(files_.self, {});  // a failure to start changes nothing now
    if (hooks_.exit) hooks_.exit();
    // Reached only when the exit hook is unset or returns; run() then ends its loop.
    return true;
}

}  // namespace tav
