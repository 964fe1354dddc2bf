#pragma once
// What the benchmark programs share: every benchmark runs at least five repetitions and
// stands for the median of them (other work on the machine makes single runs swing both
// ways), and each measure is printed beside its goal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Repetitions unless the command line names its own, run in random interleaved order so
// that a measure and its anchor meet the same spells of load on the machine; only the
// aggregates are shown.
inline void Initialize(int* argc, char** argv, int repetitions = 5) {
  static std::vector<char*> args;
  static std::string reps;
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.assign(argv, argv + *argc);
  bool has_reps = false;
  for (int i = 1; i < *argc; ++i) has_reps |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!has_reps) {
    reps = "--benchmark_repetitions=" + std::to_string(repetitions);
    args.push_back(reps.data());
  }
  args.push_back(aggregates);
  args.push_back(interleave);
  args.push_back(nullptr);
  *argc = int(args.size()) - 1;
  benchmark::Initialize(argc, args.data());
}

// The console table without colour codes, keeping each benchmark's median: real and CPU
// time per iteration in the benchmark's own unit, and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : benchmark::ConsoleReporter(OO_Tabular) {}

  struct Median {
    double real = 0, cpu = 0;
    std::map<std::string, double> counters;
  };
  std::map<std::string, Median> median;


  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With one repetition there are no aggregates: the run itself stands.
      const bool stands = r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : r.repetitions <= 1;
      if (!stands) continue;
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
      Median& m = median[name];
      m.real = r.GetAdjustedRealTime();
      m.cpu = r.GetAdjustedCPUTime();
      for (const auto& [key, counter] : r.counters) m.counters[key] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Has(const std::string& name) const { return median.count(name) != 0; }
  double Real(const std::string& name) const { return Has(name) ? median.at(name).real : 0; }
  double Cpu(const std::string& name) const { return Has(name) ? median.at(name).cpu : 0; }
  double Counter(const std::string& name, const std::string& key) const {
    if (!Has(name)) return 0;
    auto it = median.at(name).counters.find(key);
    return it == median.at(name).counters.end() ? 0 : it->second;
  }
};

// One line: what was measured, its value and the goal it is held to. at_most picks the
// direction of the goal. Returns whether the goal is met.
inline bool PrintGoal(const std::string& what, double value, const char* unit, bool at_most, double goal) {
  const bool met = at_most ? value <= goal : value >= goal;
  std::printf("%-58s %8.3f%s  (goal %s %.2f%s: %s)\n", what.c_str(), value, unit, at_most ? "<=" : ">=", goal, unit,
              met ? "met" : "MISSED");
  return met;
}

// A line for a figure that has no goal of its own.
inline void PrintFigure(const std::string& what, double value, const char* unit) {
  std::printf("%-58s %8.3f%s\n", what.c_str(), value, unit);
}

}  // namespace bench
