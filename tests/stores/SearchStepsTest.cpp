// The search's workers under stress: many searches in a row, each leaving a
// worker behind that finishes while the next search runs. CMake also runs
// this under `taskset -c 0`, where every worker, the waiting search and the
// late finishers share one core.

#include "stores/SearchSteps.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vellmora {
namespace {

// Opens once, for good.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  void wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

// A step that finds the folder named as its label, and hands on `then`.
SearchStep Finding(const std::string& label, std::vector<SearchStep> then, std::shared_ptr<void> token) {
  return {label, [label, then, token](const ClaimFolder&) {
            StepOutcome out;
            out.found.push_back({label, "Steam", label, std::nullopt});
            out.next = then;
            return out;
          }};
}

std::size_t Count(const std::vector<std::string>& texts, const std::string& label) {
  return static_cast<std::size_t>(std::count_if(texts.begin(), texts.end(), [&](const std::string& text) {
    return text == label || text.starts_with(label + " did not answer") || text.starts_with(label + " not searched");
  }));
}

TEST(SearchStepsStress, EveryStepIsAccountedForOnceWhileLateWorkersFinish) {
  // Held by every step; the test ends once the last worker has let it go.
  auto token = std::make_shared<int>(0);
  constexpr int kRuns = 150;
  constexpr int kSteps = 12;  // more than the workers, so some wait for a free one
  for (int run = 0; run < kRuns; ++run) {
    auto gate = std::make_shared<Gate>();
    std::vector<SearchStep> steps;
    for (int i = 0; i < kSteps; ++i) {
      const std::string label = "step " + std::to_string(i);
      steps.push_back(Finding(label, {Finding(label + " then", {}, token)}, token));
    }
    steps.push_back({"hung", [gate, token](const ClaimFolder&) {
                       gate->wait();
                       return StepOutcome{};
                     }});

    const GameSearchResult result = RunSearchSteps(std::move(steps), std::chrono::milliseconds(20));
    // It finishes while the next search runs.
    gate->release();

    ASSERT_EQ(Count(result.notes, "hung"), 1U) << run;
    for (int i = 0; i < kSteps; ++i) {
      const std::string label = "step " + std::to_string(i);
      ASSERT_EQ(Count(result.searched, label) + Count(result.notes, label), 1U) << run << ' ' << label;
      // A step that finished handed on its next one, which is then accounted for too.
      if (Count(result.searched, label) == 1) {
        ASSERT_EQ(Count(result.searched, label + " then") + Count(result.notes, label + " then"), 1U) << run;
      }
    }
    ASSERT_EQ(result.found.size(), result.searched.size()) << run;
    ASSERT_TRUE(std::is_sorted(result.found.begin(), result.found.end(),
                               [](const FoundGame& a, const FoundGame& b) { return a.folder < b.folder; }));
  }
  const std::weak_ptr<int> held = token;
  token.reset();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!held.expired() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(held.expired()) << "a released worker never finished";
}

}  // namespace
}  // namespace vellmora
