#include "zv_core.h"

#include <algorithm>

namespace zv {

bool Gate::Enter()
{
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_) {
        return false;
    }
    inside_.push_back(std::this_thread::get_id());
    return true;
}

void Gate::Leave()
{
    std::lock_guard<std::mutex> lock(mu_);
    auto it = std::find(inside_.begin(), inside_.end(), std::this_thread::get_id());
    if (it != inside_.end()) {
        inside_.erase(it);
    }
    cv_.notify_all();
}

void Gate::Close()
{
    std::unique_lock<std::mutex> lock(mu_);
    open_ = false;
    const std::thread::id self = std::this_thread::get_id();
    // A callback may close its own gate: only calls on other threads are waited for. Their
    // end is not bounded by time: returning while one still runs would let the caller free
    // what it uses.
    cv_.wait(lock, [&] {
        return std::all_of(inside_.begin(), inside_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

void Gate::Open()
{
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
}

bool Gate::IsOpen()
{
    std::lock_guard<std::mutex> lock(mu_);
    return open_;
}

void HookSlot::Set(ZEV_V_PFN_HOOK fn, uint64_t user)
{
    std::shared_ptr<Reg> old;
    {
        std::lock_guard<std::mutex> lock(mu_);
        old = std::move(reg_);
        if (fn != nullptr) {
            reg_ = std::make_shared<Reg>();
            reg_->fn = fn;
            reg_->user = user;
        }
    }
    if (old) {
        old->gate.Close();
    }
}

void HookSlot::Call(const Picture &pic)
{
    std::shared_ptr<Reg> reg;
    {
        std::lock_guard<std::mutex> lock(mu_);
        reg = reg_;
    }
    if (!reg) {
        return;
    }
    GatePass pass(reg->gate);
    if (!pass) {
        return;
    }
    ZEV_V_HOOK_FRAME frame{};
    frame.uiKind = ZEV_V_FORMAT_I420;
    frame.uiWidth = pic.width;
    frame.uiHeight = pic.height;
    frame.pucData = pic.data.data();
    frame.uiLength = static_cast<uint32_t>(pic.data.size());
    reg->fn(reg->user, id_, &frame);
}

bool HookSlot::IsSet()
{
    std::lock_guard<std::mutex> lock(mu_);
    return reg_ != nullptr;
}

}  // namespace zv
