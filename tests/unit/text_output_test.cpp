#include "streams/text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace cyclemax {
namespace {

class TextOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    out.bind(platform::standard_output(), result);
  }

  // The calls that reach the output when `held` bytes are buffered first
  // and `statements` then run.
  template <typename Statements>
  std::vector<std::string> calls_after(std::uint32_t held, Statements statements) {
    fake::reset();
    for (std::uint32_t k = 0; k < held; ++k) {
      out.write_integer(1);
    }
    statements();
    return fake::write_calls();
  }

  // A pair's echo and answer, each value an operation of its own.
  void write_one_by_one(std::int32_t value) {
    out.write_integer(value);
    out.write_char(' ');
    out.write_integer(value);
    out.write_char(' ');
    out.write_integer(value);
    out.write_line_end();
  }

  IoResult result;
  TextOutput out;
};

// A write that takes part of what it is asked: the next asks for the rest,
// and no more.
TEST_F(TextOutputTest, ShortWritesAskForTheRestOnly) {
  fake::reset();
  fake::script_output({.per_call = 100});
  const std::string text(150, 'x');
  out.write_text(text);
  out.end_write();
  EXPECT_FALSE(result.failed());
  EXPECT_EQ(fake::written(), text);
  EXPECT_EQ(fake::write_calls(),
            (std::vector<std::string>{std::string(100, 'x'), std::string(50, 'x')}));
}

// A text that crosses the buffer's end and whose flush there fails: nothing
// of it is kept for a later write to carry.
TEST_F(TextOutputTest, NothingIsKeptAfterAFlushFailsInsideAText) {
  for (std::uint32_t held = kOutputBufferSize - 1; held <= kOutputBufferSize; ++held) {
    fake::reset();
    fake::script_output({.failing_call = 1});
    for (std::uint32_t k = 0; k < held; ++k) {
      out.write_integer(1);
    }
    out.write_line_end();
    out.end_write();
    EXPECT_EQ(result.number(), kShortWrite) << held;
    EXPECT_EQ(fake::written(), "") << held;
    result = IoResult{};
    out.bind(platform::standard_output(), result);
  }
  // The same for a text written a byte at a time.
  fake::reset();
  fake::script_output({.failing_call = 1});
  for (std::uint32_t k = 0; k < kOutputBufferSize - 1; ++k) {
    out.write_integer(1);
  }
  out.write_text("abc");
  out.end_write();
  EXPECT_EQ(result.number(), kShortWrite);
  EXPECT_EQ(fake::written(), "");
}

TEST_F(TextOutputTest, IntegersInPlainDecimal) {
  std::vector<std::int32_t> values = {0, 7, -1, 65535, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  // Each side of every change in the number of digits.
  for (std::int64_t power = 10; power <= INT32_MAX; power *= 10) {
    for (const std::int64_t value : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::int32_t>(value));
      values.push_back(static_cast<std::int32_t>(-value));
    }
  }
  for (const std::int32_t value : values) {
    fake::reset();
    out.write_integer(value);
    out.end_write();
    EXPECT_EQ(fake::written(), std::to_string(value));
    fake::reset();
    out.write(value, ' ', value);
    out.write_line(' ', value);
    EXPECT_EQ(fake::written(), std::to_string(value) + " " + std::to_string(value) + " " +
                                   std::to_string(value) + "\r\n");
  }
}

// The widest numbers, as the fallback of a statement writes them.
TEST_F(TextOutputTest, WideIntegersInPlainDecimal) {
  for (const std::int64_t value : {INT64_MIN, INT64_MAX, std::int64_t{-4294967296}}) {
    fake::reset();
    out.write_integer(value);
    out.end_write();
    EXPECT_EQ(fake::written(), std::to_string(value));
  }
}

// A number held in 16 bits is written as the number it stands for: each
// side of every change in the number of digits and of the 16-bit range.
TEST_F(TextOutputTest, HeldNumbersInPlainDecimal) {
  std::vector<std::int16_t> values = {0, 7, -1, 308, 999, 1000, INT16_MIN, INT16_MAX};
  for (std::int32_t power = 10; power <= 10000; power *= 10) {
    for (const std::int32_t value : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::int16_t>(value));
      values.push_back(static_cast<std::int16_t>(-value));
    }
  }
  for (const std::int16_t value : values) {
    const std::string text = std::to_string(value);
    fake::reset();
    out.write(value, ' ', value);
    out.write_line(' ', value);
    std::string expected = text;
    expected.append(" ").append(text).append(" ").append(text).append("\r\n");
    EXPECT_EQ(fake::written(), expected);
  }
}

// Several items written at once go out exactly as written one at a time,
// wherever the buffer edge falls: in place when they fit, and else flushed
// where the buffer fills, in the same calls.
TEST_F(TextOutputTest, ItemsWrittenTogetherMatchTheOperationsOneByOne) {
  const std::int32_t values[] = {INT32_MIN, -32768, 12345, 99, 7, 0, 1000000000};
  for (const std::int32_t value : values) {
    for (std::uint32_t held = 220; held <= kOutputBufferSize; ++held) {
      const auto together = calls_after(held, [&] {
        out.write(value, ' ', value);
        out.write_line(' ', value);
      });
      EXPECT_EQ(together, calls_after(held, [&] { write_one_by_one(value); }))
          << held << " bytes held, then " << value;
    }
  }
}

// The same for numbers held in 16 bits, as the query loop writes them.
TEST_F(TextOutputTest, HeldNumbersWrittenTogetherMatchTheOperationsOneByOne) {
  const std::int16_t values[] = {INT16_MIN, -1000, -7, 0, 5, 308, 999, 1000, 12345, INT16_MAX};
  for (const std::int16_t value : values) {
    for (std::uint32_t held = 220; held <= kOutputBufferSize; ++held) {
      const auto together = calls_after(held, [&] {
        out.write(value, ' ', value);
        out.write_line(' ', value);
      });
      EXPECT_EQ(together, calls_after(held, [&] { write_one_by_one(value); }))
          << held << " bytes held, then " << value;
    }
  }
}

// While a failure stands, items written together are not written at all,
// and the line end does not flush.
TEST_F(TextOutputTest, ItemsWrittenTogetherDoNothingWhileAFailureStands) {
  result.record(39);
  out.write(12, ' ', 34);
  out.write_line(' ', 56);
  EXPECT_TRUE(fake::write_calls().empty());
  EXPECT_FALSE(out.holds_bytes());
  EXPECT_EQ(result.number(), 39);
}

TEST_F(TextOutputTest, StatementsGoOutWhenTheyEnd) {
  out.write_integer(1);
  out.write_char(' ');
  out.write_integer(10);
  EXPECT_TRUE(fake::write_calls().empty());
  out.end_write();
  out.write_char(' ');
  out.write_integer(20);
  out.write_line_end();
  EXPECT_EQ(fake::write_calls(), (std::vector<std::string>{"1 10", " 20\r\n"}));
}

TEST_F(TextOutputTest, LongStatementGoesOutInOrderInSeveralCalls) {
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    out.write_integer(-1234567 - i);
    out.write_char(' ');
    expected += std::to_string(-1234567 - i) + " ";
  }
  out.write_line_end();
  expected += "\r\n";
  EXPECT_EQ(fake::written(), expected);
  ASSERT_GT(fake::write_calls().size(), 1U);
  for (const std::string& call : fake::write_calls()) {
    EXPECT_LE(call.size(), kOutputBufferSize);
  }
  EXPECT_EQ(result.number(), 0);
}

// A number or a line end is appended whole where it fits and a byte at a
// time where it does not; either way the buffer goes out exactly when it is
// full and a byte remains, wherever in the text that falls.
TEST_F(TextOutputTest, TextAcrossTheBufferEdgeGoesOutIn256ByteCalls) {
  const std::int32_t values[] = {INT32_MIN, -32768, 12345, 99, 7, 0, 1000000000};
  for (const std::int32_t value : values) {
    for (std::uint32_t held = 240; held <= kOutputBufferSize; ++held) {
      fake::reset();
      // One-digit numbers fill the buffer without flushing it.
      for (std::uint32_t k = 0; k < held; ++k) {
        out.write_integer(1);
      }
      out.write_integer(value);
      out.write_line_end();
      const std::string text = std::string(held, '1') + std::to_string(value) + "\r\n";
      std::vector<std::string> expected;
      for (std::size_t at = 0; at < text.size(); at += kOutputBufferSize) {
        expected.push_back(text.substr(at, kOutputBufferSize));
      }
      EXPECT_EQ(fake::write_calls(), expected) << held << " bytes held, then " << value;
    }
  }
}

TEST_F(TextOutputTest, CharactersFlushBeforeTheLastByte) {
  for (int i = 0; i < 300; ++i) {
    out.write_char('x');
  }
  out.end_write();
  EXPECT_EQ(fake::write_calls(),
            (std::vector<std::string>{std::string(255, 'x'), std::string(45, 'x')}));
}

TEST_F(TextOutputTest, ShortWritesAreRetriedForTheRest) {
  fake::script_output({.per_call = 3});
  out.write_integer(12345);
  out.write_char(' ');
  out.write_integer(678);
  out.end_write();
  EXPECT_EQ(fake::write_calls(), (std::vector<std::string>{"123", "45 ", "678"}));
  EXPECT_EQ(result.number(), 0);
}

TEST_F(TextOutputTest, BytesThatDidNotGoAreDroppedAsShortWrite) {
  struct Case {
    const char* name;
    fake::OutputScript script;
  };
  const Case cases[] = {
      {"output stops taking bytes", {.per_call = 2, .capacity = 4}},
      {"output fails with its own number", {.per_call = 2, .capacity = 4, .error_when_full = 39}},
  };
  for (const Case& c : cases) {
    fake::reset();
    fake::script_output(c.script);
    result = IoResult{};
    out.write_integer(12345);
    out.end_write();
    EXPECT_EQ(fake::written(), "1234") << c.name;
    EXPECT_EQ(result.number(), kShortWrite) << c.name;
    EXPECT_FALSE(out.holds_bytes()) << c.name;

    // While the failure stands nothing more is written; once taken, the
    // next statement starts afresh.
    out.write_integer(9);
    out.write_line_end();
    EXPECT_EQ(fake::written(), "1234") << c.name;
    result.take();
    fake::script_output({});
    out.write_integer(9);
    out.write_line_end();
    EXPECT_EQ(fake::written(), "12349\r\n") << c.name;
  }
}

TEST_F(TextOutputTest, EmptyStatementStillReachesTheHandle) {
  out.end_write();
  EXPECT_EQ(fake::write_calls(), std::vector<std::string>{""});
  EXPECT_EQ(result.number(), 0);
}

}  // namespace
}  // namespace cyclemax
