#include "app/update_watcher.h"

#include "platform/paths.h"
#include "platform/process.h"
#include "util/strf.h"

namespace tav {

UpdateFiles updateFiles(const std::string& exe, bool withExtension) {
    const size_t sep = exe.find_last_of(withExtension ? "\\/" : "/");
    const std::string folder = sep == std::string::npos ? std::string() : exe.substr(0, sep + 1);
    const std::string name = exe.substr(folder.size());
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
    : files(std::move(files)), hooks(std::move(hooks)), timing(timing) {}

UpdateWatcher::~UpdateWatcher() {
    stop();
}

void UpdateWatcher::start() {
    if (!thread.joinable()) thread = std::thread([this] { run(); });
}

void UpdateWatcher::stop() {
    stopping.fire();
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void UpdateWatcher::run() {
    while (!stopping.waitFor(timing.poll)) {
        const int64_t size = platform::fileSize(files.fresh);
        if (size < 0) refusalLogged = false;  // gone: a later file gets its own notice
        if (size <= 0) continue;
        // Still being copied when its size moves between two looks.
        if (stopping.waitFor(timing.settle)) return;
        if (platform::fileSize(files.fresh) != size) continue;
        if (install()) return;
    }
}

bool UpdateWatcher::install() {
    // Anyone else able to write the file could have us run their code.
    if (!platform::fileIsPrivate(files.fresh)) {
        if (!refusalLogged && hooks.notice)
            hooks.notice(
                strf("Mise à jour ignorée : %s doit appartenir à l'utilisateur et n'être "
                     "modifiable que par lui",
                     files.freshName.c_str()));
        refusalLogged = true;
        return false;
    }
    refusalLogged = false;
    if (hooks.log)
        hooks.log(strf("Mise à jour détectée : installation de %s", files.freshName.c_str()));
    platform::removeFile(files.old);
    platform::makeExecutable(files.fresh);
    std::string err;
    if (!platform::renameFile(files.self, files.old, err)) {
        if (hooks.log)
            hooks.log(
                strf("Mise à jour : impossible de déplacer l'ancienne version (%s)", err.c_str()));
        return false;
    }
    if (!platform::renameFile(files.fresh, files.self, err)) {
        std::string ignored;
        platform::renameFile(files.old, files.self, ignored);
        if (hooks.log)
            hooks.log(
                strf("Mise à jour : impossible d'installer la nouvelle version (%s)", err.c_str()));
        return false;
    }
    if (hooks.beforeStart) hooks.beforeStart();
    platform::startDetached(files.self, {});  // a failure to start changes nothing now
    if (hooks.exit) hooks.exit();
    return true;
}

}  // namespace tav
