// The message of the std::runtime_error that a call throws.
#pragma once

#include <stdexcept>
#include <string>

namespace testing_sim {

// The what() of the std::runtime_error that f throws, or "" when it throws none.
template <typename F>
std::string failureOf(F f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace testing_sim
