#include "platform/platform.h"
#include "queries/query_loop.h"
#include "textio/error_stop.h"
#include "textio/standard_streams.h"

namespace {

// Static for the whole run: nothing is allocated while pairs are answered.
cyclemax::StandardStreams streams;

}  // namespace

// Arguments and environment are not consulted.
int main() {
  cyclemax::platform::prepare_process();
  cyclemax::bind_standard_streams(streams);
  cyclemax::run_queries(streams);
  cyclemax::end_normally();
}
