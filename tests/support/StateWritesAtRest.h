#pragma once

// The program's record of failed writes, `StateWrites::shared()`, is one for the
// process, as standard error is: every store tells it of its failures. A test that
// reads the record or listens to it holds a `StateWritesAtRest` for its whole body:
// the record is forgotten (the counts, what was told, the listener and the trace)
// as the test begins and again as it ends, however it ends, so no test sees another's
// failures and no listener outlives the test that set it.

#include "FileAdapter/JsonFile.h"

namespace brindlecove::testing {

class StateWritesAtRest {
public:
    StateWritesAtRest() { StateWrites::shared().reset(); }
    ~StateWritesAtRest() { StateWrites::shared().reset(); }
    StateWritesAtRest(const StateWritesAtRest&) = delete;
    StateWritesAtRest& operator=(const StateWritesAtRest&) = delete;

    StateWrites& operator*() const { return StateWrites::shared(); }
    StateWrites* operator->() const { return &StateWrites::shared(); }
};

}  // namespace brindlecove::testing
