// A plain filter to measure against: standard C input and output, lengths
// kept across pairs, and every number of a range looked at. It reads decimal
// pairs only and has none of the filter's stream rules.
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kStored = 32767;
int lengths[kStored + 1];

int cycle_length(std::int64_t n) {
  if (n <= kStored && lengths[n] != 0) {
    return lengths[n];
  }
  const int length = n == 1 ? 1 : 1 + cycle_length(n % 2 == 0 ? n / 2 : 3 * n + 1);
  if (n <= kStored) {
    lengths[n] = length;
  }
  return length;
}

}  // namespace

int main() {
  int a = 0;
  int b = 0;
  // Plain on purpose: this is the program written without the filter's care.
  while (std::scanf("%d %d", &a, &b) == 2) {  // NOLINT(cert-err34-c)
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    int best = 1;
    for (int n = low < 1 ? 1 : low; n <= high; ++n) {
      const int length = cycle_length(n);
      best = length > best ? length : best;
    }
    std::printf("%d %d %d\r\n", a, b, best);
  }
  return 0;
}
