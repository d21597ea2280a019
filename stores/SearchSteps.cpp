#include "stores/SearchSteps.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <utility>

namespace vellmora {

namespace {

// What the waiting search and its workers share; the workers hold it too, so
// it outlives an abandoned search.
struct Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::tuple<std::string, std::uint64_t, std::uint64_t>> claimed;
  std::map<std::size_t, StepOutcome> finished;  // by step number
};

[[nodiscard]] std::string Duration(std::chrono::milliseconds time) {
  if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " s";
  return std::to_string(time.count()) + " ms";
}

void StartWorker(const std::shared_ptr<Shared>& shared, std::size_t number, SearchStep step) {
  std::thread([shared, number, run = std::move(step.run)] {
    const ClaimFolder claim = [shared](std::string_view tag, const FileIdentity& folder) {
      const std::lock_guard lock(shared->mutex);
      return shared->claimed.emplace(std::string(tag), folder.device, folder.file).second;
    };
    StepOutcome outcome = run(claim);
    const std::lock_guard lock(shared->mutex);
    shared->finished.emplace(number, std::move(outcome));
    shared->changed.notify_all();
  }).detach();
}

void Collect(GameSearchResult& result, StepOutcome outcome, const std::string& label) {
  for (FoundGame& game : outcome.found) {
    const auto seen = std::find_if(result.found.begin(), result.found.end(), [&game](const FoundGame& other) {
      return game.identity ? other.identity == game.identity : other.folder == game.folder;
    });
    // Of two steps that found one folder, whichever answered first, the same
    // one is shown each time; one step's first name for it stays.
    if (seen == result.found.end())
      result.found.push_back(std::move(game));
    else if (game.where < seen->where)
      *seen = std::move(game);
  }
  // A place two lists name (an absent card listed by two Steams) is said once.
  for (std::string& note : outcome.notes)
    if (std::find(result.notes.begin(), result.notes.end(), note) == result.notes.end())
      result.notes.push_back(std::move(note));
  if (outcome.searched) result.searched.push_back(label);
}

}  // namespace

GameSearchResult RunSearchSteps(std::vector<SearchStep> first, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  auto shared = std::make_shared<Shared>();
  std::deque<SearchStep> waiting(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
  std::map<std::size_t, std::string> running;  // step number, label
  std::size_t numbered = 0;
  GameSearchResult result;
  std::unique_lock lock(shared->mutex);
  for (;;) {
    while (!waiting.empty() && running.size() < kSearchWorkers) {
      running.emplace(numbered, waiting.front().label);
      StartWorker(shared, numbered++, std::move(waiting.front()));
      waiting.pop_front();
    }
    if (running.empty()) break;
    if (!shared->changed.wait_until(lock, until, [&] { return !shared->finished.empty(); })) break;
    // In the order the steps began, so the list comes out the same each time.
    std::map<std::size_t, StepOutcome> finished = std::move(shared->finished);
    shared->finished.clear();
    for (auto& [number, outcome] : finished) {
      for (SearchStep& next : outcome.next) waiting.push_back(std::move(next));
      Collect(result, std::move(outcome), running.at(number));
      running.erase(number);
    }
  }
  // By folder, so the list reads the same whichever worker answered first.
  std::sort(result.found.begin(), result.found.end(),
            [](const FoundGame& a, const FoundGame& b) { return a.folder < b.folder; });
  for (const auto& [number, label] : running)
    result.notes.push_back(label + " did not answer within " + Duration(deadline) + "; not searched");
  for (const SearchStep& step : waiting)
    result.notes.push_back(step.label + " not searched: the search ran out of time");
  return result;
}

}  // namespace vellmora
