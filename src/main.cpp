#include "platform/platform.h"
#include "queries/cycle_table.h"
#include "queries/query_loop.h"
#include "textio/error_stop.h"
#include "textio/standard_streams.h"

namespace {

// Static for the whole run: nothing is allocated while pairs are answered.
cyclemax::StandardStreams streams;
// One table for every pair: a cycle length is the same whichever pair asks
// for it, so what one pair learned answers the later ones without new walks.
cyclemax::CycleTable table;

}  // namespace

// Arguments and environment are not consulted.
int main() {
  cyclemax::platform::prepare_process();
  cyclemax::bind_standard_streams(streams);
  cyclemax::run_queries(streams, table);
  cyclemax::end_normally();
}
