// The program itself with a table that answers 1 for every range: it reads
// and checks the input the same way and makes the same two writes per
// pair, so what the filter costs beyond this is the cost of its answers.
// The table is bench/floor_table's, which the floor's sources find first.
#include "platform/platform.h"
#include "run/standard_streams.h"

namespace {

cyclemax::StandardStreams streams;

}  // namespace

int main() {
  cyclemax::platform::prepare_process();
  streams.bind();
  streams.run_queries(0);
  streams.end_normally();
}
