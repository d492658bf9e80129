#pragma once
// Slow work (opening a port, joining a thread, a whole link operation) done by one caller at a
// time without a lock held across it: a flag guarded by the owner's lock, and a condition the
// other callers wait on. Never waited for with another lock held.
#include <condition_variable>
#include <mutex>

namespace tav {

class Turn {
public:
    // `mu` is the owner's lock, taken only to look at the flag.
    explicit Turn(std::mutex& mu) : mu_(mu) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // The turn, held for the life of the object.
    class Hold {
    public:
        explicit Hold(Turn& turn) : turn_(turn) {
            std::unique_lock lk(turn_.mu_);
            turn_.free_.wait(lk, [this] { return !turn_.busy_; });
            turn_.busy_ = true;
        }
        ~Hold() {
            {
                std::lock_guard lk(turn_.mu_);
                turn_.busy_ = false;
            }
            turn_.free_.notify_all();
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Turn& turn_;
    };

private:
    std::mutex& mu_;
    bool busy_ = false;  // guarded by mu_
    std::condition_variable free_;
};

}  // namespace tav
