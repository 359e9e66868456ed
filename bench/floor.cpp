// The program itself with a table that answers 1 for every range: it reads
// and checks the input the same way and makes the same two writes per
// pair, so what the filter costs beyond this is the cost of its answers.
// Its own table stands in for the program's, which is then never linked.
#include <cstdint>

#include "cycle_table/cycle_table.h"
#include "platform/platform.h"
#include "run/standard_streams.h"

namespace cyclemax {

std::int16_t CycleTable::largest_cycle_length(std::int16_t /*low*/, std::int16_t /*high*/) const {
  return 1;
}

const CycleTable kCycleTable{};

}  // namespace cyclemax

namespace {

cyclemax::StandardStreams streams;

}  // namespace

int main() {
  cyclemax::platform::prepare_process();
  streams.bind();
  streams.run_queries();
  streams.end_normally();
}
