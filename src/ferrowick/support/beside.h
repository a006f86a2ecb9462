// Work run beside the calling thread: `beside(task, alone)` starts `task` on a thread of its
// own and gives a future of its result. With `alone`, or when no thread can be started, the
// task runs where its result is asked for (`get`), on the calling thread. Either way `get`
// gives the result or throws the task's error. The future of a started task waits for it
// when it is destroyed, so whatever the task refers to must outlive the future.
#pragma once

#include <future>
#include <system_error>
#include <type_traits>
#include <utility>

namespace ferrowick::support {

template <class Task>
std::future<std::invoke_result_t<Task&>> beside(Task task, bool alone = false) {
    if (!alone) {
        try {
            // A copy: a task moved into a thread that could not start would be lost.
            return std::async(std::launch::async, task);
        } catch (const std::system_error&) {
        }
    }
    return std::async(std::launch::deferred, std::move(task));
}

}  // namespace ferrowick::support
