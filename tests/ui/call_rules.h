#pragma once
// The rules that the Win32 documentation gives the callers of the functions that the probe logs
// (ui_probe.h), held against one program's call log, as an API verifier does on Windows. Wine
// forgives most of what they forbid (it copies clipboard data at once, and lets a font be deleted
// while selected), so the suites would never see a break on the screen.
#include <string>
#include <vector>

#include "tests/ui/ui_probe.h"

namespace tavora::ui {

// One line per broken rule, naming the call, its record's place in the log and the rule. Whatever
// the program still holds at its end counts only when the log records that end (ProcessEnd): a
// program terminated from outside gives nothing back.
std::vector<std::string> BrokenCallRules(const std::vector<CallRecord>& calls);

}  // namespace tavora::ui
