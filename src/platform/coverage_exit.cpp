// Linked into the coverage build alone, which routes the process's end
// through here: _exit, and a signal raised, would leave the run's counts
// unwritten. The limits a
// test lowered for the run (file size, open files) do not hold for them.
#include <sys/resource.h>

#include <initializer_list>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __llvm_profile_write_file();
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" int __real_raise(int signal);

namespace {

void write_counts() {
  for (const int resource : {RLIMIT_FSIZE, RLIMIT_NOFILE}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      (void)::setrlimit(resource, &limit);
    }
  }
  (void)__llvm_profile_write_file();
}

}  // namespace

extern "C" [[noreturn]] void __wrap__exit(int status) {
  write_counts();
  __real__exit(status);
}

// An interrupt ends the process by its signal, raised again.
extern "C" int __wrap_raise(int signal) {
  write_counts();
  return __real_raise(signal);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
