#include "kit_service.h"

#include <memory>
#include <mutex>
#include <utility>

namespace nxtestkit::detail {

namespace {

struct Slot {
    std::mutex mutex;
    std::shared_ptr<SimulatedService> service;
};

// Created on first use and never destroyed, as the kit's state.
Slot& TheSlot() {
    static Slot* const slot = new Slot;
    return *slot;
}

std::shared_ptr<SimulatedService> Running() {
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.service;
}

}  // namespace

void StartKitService(const ServiceState& state) {
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.service) {
        slot.service->SetState(state);
    } else {
        slot.service = std::make_shared<SimulatedService>(state);
    }
}

void StopKitService() {
    std::shared_ptr<SimulatedService> stopped;
    {
        Slot& slot = TheSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        stopped = std::move(slot.service);
    }
    // Destroyed here, outside the slot's lock: it waits for its worker.
}

bool WaitForKitService(std::chrono::milliseconds timeout) {
    const std::shared_ptr<SimulatedService> service = Running();
    return !service || service->WaitForFollowUps(timeout);
}

}  // namespace nxtestkit::detail
