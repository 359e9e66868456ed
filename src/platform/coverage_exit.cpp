// Linked into the coverage build alone, which routes the process's end
// through here: _exit would leave the run's counts unwritten. The limits a
// test lowered for the run (file size, open files) do not hold for them.
#include <sys/resource.h>

#include <initializer_list>

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" int __llvm_profile_write_file();
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status) {
  for (const int resource : {RLIMIT_FSIZE, RLIMIT_NOFILE}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      (void)::setrlimit(resource, &limit);
    }
  }
  (void)__llvm_profile_write_file();
  __real__exit(status);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
