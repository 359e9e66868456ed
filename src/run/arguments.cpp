#include "run/arguments.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/platform.h"

namespace cyclemax {
namespace {

enum class Option { buffered, line_buffered, wide, jobs, help, version };

struct LongOption {
  std::string_view name;
  Option option;
};

// More than the longest name of an option.
constexpr std::size_t kLongest = 32;

constexpr LongOption kLongOptions[] = {
    {"buffered", Option::buffered},           {"help", Option::help},       {"jobs", Option::jobs},
    {"line-buffered", Option::line_buffered}, {"version", Option::version}, {"wide", Option::wide},
};
static_assert(std::ranges::all_of(kLongOptions, [](const LongOption& known) {
  return known.name.size() < kLongest;
}));

static_assert([] {
  for (const LongOption& one : kLongOptions) {
    for (const LongOption& other : kLongOptions) {
      if (&one != &other && one.name[0] == other.name[0]) {
        return false;
      }
    }
  }
  return true;
}());

// The edits (a byte added, dropped or changed) from a name given to an
// option's, a capital taken for its small letter. The row of the count is
// as long as the option's name, which is short.
std::size_t edits_between(std::string_view from, std::string_view to) {
  const auto same = [](char given, char known) {
    return given == known || given + ('a' - 'A') == known;
  };
  std::array<std::size_t, kLongest + 1> row{};
  for (std::size_t j = 0; j <= to.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t changed = diagonal + (same(from[i - 1], to[j - 1]) ? 0 : 1);
      row[j] = std::min({changed, above + 1, row[j - 1] + 1});
      diagonal = above;
    }
  }
  return row[to.size()];
}

// The option a name within two edits stands nearest, or none.
std::string_view nearest_option(std::string_view name) {
  std::string_view nearest;
  std::size_t fewest = 3;
  for (const LongOption& known : kLongOptions) {
    const std::size_t edits = edits_between(name, known.name);
    if (edits < fewest) {
      fewest = edits;
      nearest = known.name;
    }
  }
  return nearest;
}

class Reader {
 public:
  explicit Reader(Arguments& taken) : taken_(taken) {}

  // An option that takes no value.
  void take(Option option) {
    if (option == Option::buffered) {
      taken_.modes.buffered = true;
    } else if (option == Option::wide) {
      taken_.modes.wide = true;
    } else if (option == Option::line_buffered) {
      taken_.modes.line_buffered = true;
    } else if (!asked_) {
      // Of --help and --version, the first wins.
      asked_ = true;
      text_ = option;
    }
  }

  // "--NAME" or "--NAME=VALUE", NAME any start of one option's name. An
  // option that takes a value and has none takes the next argument, if
  // `next` has one: returns whether it did.
  bool take_long(std::string_view argument, const std::string_view* next) {
    // Past "--", which the caller saw; taken apart by hand, as the value
    // below, so that no check of the place is made again.
    std::string_view name(argument.data() + 2, argument.size() - 2);
    const std::size_t equals = name.find('=');
    const bool valued = equals != std::string_view::npos;
    const std::string_view value =
        valued ? std::string_view(name.data() + equals + 1, name.size() - equals - 1)
               : std::string_view();
    name = name.substr(0, equals);
    // No two names begin alike, so a start of one is of that one alone.
    const LongOption* found = nullptr;
    for (const LongOption& known : kLongOptions) {
      if (!name.empty() && known.name.starts_with(name)) {
        found = &known;
      }
    }
    if (found == nullptr) {
      refuse(Arguments::Refusal::unrecognized, argument, nearest_option(name));
    } else if (found->option == Option::jobs) {
      if (valued) {
        take_jobs(value);
      } else if (next != nullptr) {
        take_jobs(*next);
        return true;
      } else {
        refuse(Arguments::Refusal::needs_value, found->name, {});
      }
    } else if (valued) {
      refuse(Arguments::Refusal::takes_no_value, found->name, {});
    } else {
      take(found->option);
    }
    return false;
  }

  // A count from 1 to the most, in decimal digits alone; a later one wins.
  void take_jobs(std::string_view value) {
    unsigned jobs = 0;
    for (const char c : value) {
      if (c < '0' || c > '9' || jobs > Arguments::kMostJobs) {
        jobs = 0;
        break;
      }
      jobs = jobs * 10 + static_cast<unsigned>(c - '0');
    }
    if (jobs == 0 || jobs > Arguments::kMostJobs) {
      refuse(Arguments::Refusal::bad_value, value, {});
    } else {
      taken_.jobs = jobs;
    }
  }

  // "-LETTERS": each letter an option of its own.
  void take_letters(std::string_view argument) {
    for (std::size_t at = 1; at < argument.size(); ++at) {
      if (argument[at] == 'h') {
        take(Option::help);
      } else {
        refuse(Arguments::Refusal::invalid_letter, argument.substr(at, 1), {});
      }
    }
  }

  void name_operand(std::string_view operand) {
    if (taken_.operands < Arguments::kShownOperands) {
      taken_.shown_operands[taken_.operands] = operand;
    }
    ++taken_.operands;
  }

  void finish() {
    // Only the wide engine has threads.
    if (taken_.jobs != 0 && !taken_.modes.wide) {
      refuse(Arguments::Refusal::needs_wide, "jobs", {});
    }
    if (taken_.refusal != Arguments::Refusal::none) {
      taken_.asks = Arguments::Asks::refused;
    } else if (asked_) {
      taken_.asks = text_ == Option::help ? Arguments::Asks::help : Arguments::Asks::version;
    }
  }

 private:
  // Only the first refusal is told.
  void refuse(Arguments::Refusal why, std::string_view what, std::string_view suggestion) {
    if (taken_.refusal == Arguments::Refusal::none) {
      taken_.refusal = why;
      taken_.refused = what;
      taken_.suggestion = suggestion;
    }
  }

  Arguments& taken_;
  bool asked_ = false;
  Option text_ = Option::help;
};

}  // namespace

Arguments read_arguments(std::span<char* const> arguments) {
  Arguments taken;
  Reader reader(taken);
  // A lone "/?" asks for help where that is how a user asks.
  if (arguments.size() == 1 && std::string_view(arguments[0]) == "/?" &&
      platform::slash_question_asks_for_help()) {
    reader.take(Option::help);
    reader.finish();
    return taken;
  }
  bool options_ended = false;
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (options_ended || argument == "-" || !argument.starts_with('-')) {
      if (argument != "-") {
        reader.name_operand(argument);
      }
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument.starts_with("--")) {
      const std::string_view next = at + 1 < arguments.size() ? arguments[at + 1] : "";
      if (reader.take_long(argument, at + 1 < arguments.size() ? &next : nullptr)) {
        ++at;
      }
    } else {
      reader.take_letters(argument);
    }
  }
  reader.finish();
  return taken;
}

}  // namespace cyclemax
