// The printers that the process tests give the stand-in service: out of order, with extra state.
#pragma once

namespace testing_sim {

inline const char* const fixturePrinters = R"json([
  {"key": "zeta-2", "displayName": "Zeta (bench 2)", "canPrint": true, "nozzle": {"mm": 0.4}},
  {"key": "alpha-1", "displayName": "Alpha (bench 1)", "canPrint": true},
  {"key": "model-b", "displayName": "Model B", "canPrint": false},
  {"key": "model-a", "displayName": "Model A", "canPrint": false},
  {"key": "mid-3", "displayName": "Mid (bench 3)", "canPrint": true}
])json";

}  // namespace testing_sim
