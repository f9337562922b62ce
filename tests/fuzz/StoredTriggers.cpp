// Stored triggers (the undo entries' reversing triggers): the first line names the trigger
// type, the rest is its JSON. Whatever decodes is written again and must decode to an equal
// trigger.

#include "Core/Flows.h"
#include "Core/Undo.h"
#include "FuzzCheck.h"
#include "support/DeskFake.h"

using namespace brindlecove;

BC_FUZZ_TARGET(bytes) {
    static const testing::DeskFake desk;
    static const FlowRegistry registry = Flows::registry(desk);
    auto parsed = parseJson(bytes);
    if (parsed) StoredTrigger::fromJson(*parsed);

    std::size_t cut = bytes.find('\n');
    std::string_view name = cut == std::string_view::npos ? std::string_view() : bytes.substr(0, cut);
    std::string_view json = cut == std::string_view::npos ? bytes : bytes.substr(cut + 1);
    std::vector<std::string_view> names;
    if (registry.lineNamed(name)) names.push_back(name);
    else
        for (const On& line : registry.lines()) names.push_back(line.name);
    for (std::string_view type : names) {
        auto decoded = registry.lineNamed(type)->decode(json);
        if (!decoded) continue;
        const AnyTrigger& trigger = *decoded;
        StoredTrigger stored = StoredTrigger::from(trigger);
        if (stored.data.empty()) continue;
        const On* line = registry.lineNamed(stored.name);
        fuzz::check(line != nullptr, "a stored trigger names its line");
        auto again = line->decode(stored.data);
        fuzz::check(again.ok(), "a stored trigger reads back");
        fuzz::check(*again == trigger, "a stored trigger reads back equal");
    }
}
