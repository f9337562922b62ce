#pragma once

namespace brindlecove {

class Ledger;

// Saves the ledger after steps that change it.
class LedgerStore {
public:
    virtual ~LedgerStore() = default;
    virtual void save(const Ledger& ledger) noexcept = 0;
};

}  // namespace brindlecove
