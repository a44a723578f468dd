// The simulated account service in the process: the service model's answers,
// and the broadcasts of its scripted user, delivered in order by one worker.
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "builders.h"
#include "nx_service_model.h"
#include "nx_simulated_service.h"
#include "platform.h"

namespace nxtestkit {

namespace {

using Json = nlohmann::json;

}  // namespace

class SimulatedService::Core {
public:
    explicit Core(ServiceState state) : model_(std::move(state)) {}

    Response Answer(const Request& request);
    void Start() {
        worker_ = std::thread([this] { RunFollowUps(); });
    }
    // Drops the broadcasts not yet sent and waits for one being delivered.
    void Stop();

    ServiceState CurrentState() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return model_.State();
    }
    void SetState(const ServiceState& state) {
        std::lock_guard<std::mutex> lock(mutex_);
        model_.SetState(state);
    }
    void SetProcessId(std::uint32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        caller_.processId = id;
    }
    void SetSessionId(std::uint32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        caller_.sessionId = id;
    }
    bool WaitForFollowUps(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return !model_.NextDue() && !delivering_; });
    }

private:
    void RunFollowUps();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    model::ServiceModel model_;
    model::Caller caller_{detail::OwnProcessId(), detail::OwnSessionId(), 0};
    bool delivering_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

Response SimulatedService::Core::Answer(const Request& request) {
    const Json body = Json::parse(request.body, nullptr, false);
    std::optional<Json> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = model_.Answer(body, caller_);
    }
    changed_.notify_all();  // a page may have scheduled its user's step
    if (!answer) return Response::Error(model::kUnknownRequestError);
    return Response::Ok(model::Dumped(*answer));
}

// The worker: each step in turn when it is due, its broadcasts delivered and
// waited for, so that a login is handled before the access code that follows it.
void SimulatedService::Core::RunFollowUps() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const std::optional<model::ModelClock::time_point> due = model_.NextDue();
        if (!due) {
            changed_.wait(lock);
            continue;
        }
        if (model::ModelClock::now() < *due) {
            changed_.wait_until(lock, *due);
            continue;
        }
        std::vector<model::OutgoingBroadcast> broadcasts;
        model_.RunDueStep(model::ModelClock::now(), broadcasts);
        delivering_ = true;
        lock.unlock();
        for (const model::OutgoingBroadcast& broadcast : broadcasts) {
            try {
                DeliverBroadcast(broadcast.text);
            } catch (...) {
                // No thread for the delivery: the broadcast is lost, as a real one can be.
            }
        }
        lock.lock();
        delivering_ = false;
        changed_.notify_all();
    }
}

void SimulatedService::Core::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        model_.DropScheduledSteps();
    }
    changed_.notify_all();
    worker_.join();
}

// The responder shares the core, so that a request still being answered
// when the service goes keeps it alive; the worker is joined before that.
SimulatedService::SimulatedService(ServiceState state) : core_(std::make_shared<Core>(std::move(state))) {
    core_->Start();
    std::shared_ptr<Core> core = core_;
    SetResponder([core](const Request& request) { return core->Answer(request); });
}

SimulatedService::~SimulatedService() {
    SetResponder(nullptr);
    core_->Stop();
}

ServiceState SimulatedService::CurrentState() const { return core_->CurrentState(); }

void SimulatedService::SetState(const ServiceState& state) { core_->SetState(state); }

void SimulatedService::SetProcessId(std::uint32_t processId) { core_->SetProcessId(processId); }

void SimulatedService::SetSessionId(std::uint32_t sessionId) { core_->SetSessionId(sessionId); }

bool SimulatedService::WaitForFollowUps(std::chrono::milliseconds timeout) {
    return core_->WaitForFollowUps(timeout);
}

}  // namespace nxtestkit
