#pragma once

#include <atomic>

// What a catch-all at a port edge does with what it caught: an operation
// behind a port never throws, so whatever reaches its `catch (...)` is either
// a failure the edge turns into its answer (no result, false) or a
// programming error. Either way one line on standard error names the catch
// site and what was thrown, once per site and process, so neither passes
// without a trace:
//
//   } catch (...) {
//       BC_ESCAPED();
//       return std::nullopt;
//   }

namespace brindlecove {

// Writes the line for the exception being handled; call only inside a catch block.
void noteEscaped(const char* where) noexcept;
// The same, the first time `told` is seen unset.
void noteEscapedOnce(std::atomic<bool>& told, const char* where) noexcept;

// The site's file (from src/) and line.
const char* escapedSite(const char* file) noexcept;

}  // namespace brindlecove

#define BC_ESCAPED_STR2(x) #x
#define BC_ESCAPED_STR(x) BC_ESCAPED_STR2(x)
#define BC_ESCAPED()                                                                                        \
    do {                                                                                                    \
        static std::atomic<bool> bcEscapedTold{false};                                                      \
        ::brindlecove::noteEscapedOnce(bcEscapedTold,                                                       \
                                       ::brindlecove::escapedSite(__FILE__ ":" BC_ESCAPED_STR(__LINE__))); \
    } while (false)
