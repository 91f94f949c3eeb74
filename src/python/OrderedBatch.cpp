/*
 * Starts a fixed pool of workers. Each claims the next file index through TakeFile, examines that
 * file with its own examiner, and stores the JSON or the caught exception in that index's slot.
 * Next hands the slots out strictly in path order, waiting for the one it needs. One mutex guards
 * all counters and slots: resultReady_ wakes the reader, and roomReady_ wakes workers held back by
 * the lookahead window or released by the destructor.
 */
#include "python/OrderedBatch.h"

#include "report/Examine.h"

#include <algorithm>

namespace pellvane::python {

// How many results each worker may have ready ahead of the reader.
constexpr size_t kLookaheadPerWorker = 4;

cOrderedBatch::cOrderedBatch(std::vector<std::string> paths, size_t jobs, provenance::TrustSettings trust,
                             decltype(AnalysisSettings::exemplarsOf) exemplarsOf)
    : paths_(std::move(paths)), trust_(std::move(trust)), exemplarsOf_(std::move(exemplarsOf)),
      results_(paths_.size()), failures_(paths_.size()) {
    // Example: jobs 8 with 3 paths gives 3 workers and a window of 12; jobs 0 gives 1 worker.
    const size_t workerCount = std::clamp<size_t>(jobs, 1, std::max<size_t>(paths_.size(), 1));
    window_ = workerCount * kLookaheadPerWorker;
    for (size_t w = 0; w < workerCount; ++w)
        workers_.emplace_back([this] { Work(); });
}

cOrderedBatch::~cOrderedBatch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Wakes workers waiting for room. The jthreads, declared last, are joined first during
    // destruction, after their current file.
    roomReady_.notify_all();
}

std::optional<size_t> cOrderedBatch::TakeFile() {
    std::unique_lock lock(mutex_);
    roomReady_.wait(lock, [&] { return stopping_ || handedOut_ < read_ + window_; });
    // Once every index is handed out or stopping is set, workers leave their loop.
    if (stopping_ || handedOut_ >= paths_.size()) return std::nullopt;
    return handedOut_++;
}

void cOrderedBatch::Work() {
    report::cExaminer examiner;
    examiner.SetC2paTrust(trust_);
    examiner.SetExemplarsOf(exemplarsOf_);
    while (const std::optional<size_t> index = TakeFile()) {
        nlohmann::json object;
        std::exception_ptr failure;
        try {
            object = examiner.ExamineJson(paths_[*index]);
        } catch (...) {
            failure = std::current_exception();
        }
        // Storing and notifying under the lock keeps the reader from missing a result between its
        // check and its wait.
        const std::lock_guard lock(mutex_);
        results_[*index] = std::move(object);
        failures_[*index] = failure;
        resultReady_.notify_all();
    }
}

std::optional<nlohmann::json> cOrderedBatch::Next() {
    std::unique_lock lock(mutex_);
    if (read_ >= paths_.size()) return std::nullopt;
    // Waits for the slot at read_ only, so a finished later file never overtakes an earlier one.
    resultReady_.wait(lock, [&] { return results_[read_].has_value(); });
    const size_t index = read_++;
    std::optional<nlohmann::json> object = std::move(results_[index]);
    // Resets the moved-from slot so that it no longer counts as having a value.
    results_[index].reset();
    const std::exception_ptr failure = failures_[index];
    lock.unlock();
    // Taking a result frees one place in the window, so a held-back worker may continue.
    roomReady_.notify_all();
    // The failure is rethrown after the lock is released and the read position has advanced.
    if (failure) std::rethrow_exception(failure);
    return object;
}

} // namespace pellvane::python
