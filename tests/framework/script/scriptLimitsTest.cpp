// Runaway scripts: each bound of scriptLimits ends the thread that passes it
// with one error line naming the script and the bound, memory stays within the
// bound, and legal scripts far below the bounds are untouched.
#include <chrono>
#include <ostream>

#include "scriptTestFixture.h"

namespace {

class ScriptLimits : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // Only the instruction budget is lowered, so that the endless loops end
    // quickly under the sanitizers; every other bound is the real one.
    scriptLimits limits = ScriptLimitsGet();
    limits.instructions = budget;
    ScriptLimitsSet(limits);
  }
  static constexpr int64_t budget = 1 << 22;
};

std::string LimitLine(const std::string& bound, threadID thread = 1) {
  return "ScriptThreadExecute - Thread " + std::to_string(thread) +
         " of script \"test.vmc\" passed the limit of " + bound + " and was ended.";
}

struct RunawayCase {
  const char* what;
  const char* source;
  std::string bound;       // the bound in the error line
  size_t mainStackAtMost;  // what the main thread holds afterwards
};

void PrintTo(const RunawayCase& c, std::ostream* out) { *out << c.what; }

class ScriptRunaway : public ScriptLimits, public testing::WithParamInterface<RunawayCase> {};

TEST_P(ScriptRunaway, EndsTheThreadWithItsLine) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(GetParam().source, bytes, error)) << error;
  auto start = std::chrono::steady_clock::now();
  scriptID id = Load(bytes);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The load comes back: the main code faulted, the script stays loaded.
  ASSERT_NE(id, 0);
  EXPECT_LT(seconds, 60.0);
  EXPECT_FALSE(ScriptIsRunning(id));
  EXPECT_FALSE(ScriptIsWaiting(id));
  EXPECT_EQ(Errors(), std::vector<std::string>{LimitLine(GetParam().bound)});
  EXPECT_LE(MainStack(id).size(), GetParam().mainStackAtMost);
  // The script still takes events and updates.
  ScriptUpdate(id);
  ScriptUnload(id);
}

const RunawayCase runawayCases[] = {
    {"an endless jump", "code\nagain:\n  jmp again\n", std::to_string(1 << 22) + " instructions in one run", 0},
    {"an endless loop of no-ops", "code\nagain:\n  nop\n  nop\n  jmp again\n",
     std::to_string(1 << 22) + " instructions in one run", 0},
    {"an endless loop back by a branch", "code\n  push 0\nagain:\n  add 1, $0\n  jne $0, 0, again\n",
     std::to_string(1 << 22) + " instructions in one run", 1},
    {"an endless loop of forward jumps and calls",
     "code\nagain:\n  jmp ahead\nf:\n  ret\nahead:\n  call f\n  jmp again\n",
     std::to_string(1 << 22) + " instructions in one run", 0},
    {"endless pushes", "code\nagain:\n  push 1\n  jmp again\n", "65536 stack values", 65536},
    {"endless getprop", "object Color C\nend\ncode\nagain:\n  getprop C.255\n  jmp again\n", "65536 stack values",
     65536},
    {"endless recursion", "code\nf:\n  call f\n", "65536 nested calls", 0},
    {"endless recursion that pushes", "code\nf:\n  push \"frame\"\n  call f\n", "65536 stack values", 65536},
    {"a text that doubles", "code\n  push \"ab\"\nagain:\n  add $0, $0\n  jmp again\n",
     "16777216 bytes of text", 1},
    {"endless forks", "code\nagain:\n  fork again\n  ret\n", "64 threads", 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ScriptRunaway, testing::ValuesIn(runawayCases));

// Pushing long texts passes the text bound long before the value bound.
TEST_F(ScriptLimits, LongTextsPassTheTextBound) {
  std::string source = "code\nagain:\n  push \"" + std::string(60000, 'x') + "\"\n  jmp again\n";
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(source, bytes, error)) << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{LimitLine("16777216 bytes of text")});
  EXPECT_EQ(MainStack(id).size(), size_t(16777216 / 60000));
}

// Popped texts give their bytes back: a loop that pushes and pops a long
// text for many rounds stays within the bound.
TEST_F(ScriptLimits, PoppedTextsGiveTheirBytesBack) {
  std::string source = "code\n  push 0\nagain:\n  push \"" + std::string(60000, 'y') +
                       "\"\n  pop\n  add 1, $0\n  jl $0, 2000, again\n";
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(source, bytes, error)) << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(MainStack(id).size(), 1u);
  EXPECT_EQ(MainStack(id)[0].integer, 2000);
}

// A deep recursion far below the bounds runs to its end: 10000 calls, each
// with a value of its own.
TEST_F(ScriptLimits, DeepLegalRecursionStillWorks) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble(R"(
code
  push 0
  call f
  ret
f:
  push $-1
  add 1, $+0
  jl $+0, 10000, deeper
  ret
deeper:
  call f
  ret
)",
                          bytes, error))
      << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(Errors().empty());
  auto stack = MainStack(id);
  ASSERT_EQ(stack.size(), 10001u);
  EXPECT_EQ(stack.back().integer, 10000);
}

// The budget counts one run: a thread that waits in each round starts every
// resume with a full budget.
TEST_F(ScriptLimits, TheBudgetIsPerRun) {
  scriptLimits limits = ScriptLimitsGet();
  limits.instructions = 100000;
  ScriptLimitsSet(limits);
  std::string bytes, error;
  // Each round takes about 40000 of the budget of 100000 (the budget is
  // taken at each jump back); three rounds together take more.
  ASSERT_TRUE(VmcAssemble(R"(
code
  push 0
round:
  mov 0, $0
again:
  add 1, $0
  jl $0, 40000, again
  wait
  jmp round
)",
                          bytes, error))
      << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(ScriptIsWaiting(id)) << round;
    ScriptThreadResume(id, -1);
  }
  EXPECT_TRUE(Errors().empty());
}

// Threads that fork a successor and end would keep one pass going for ever:
// a pass stops after its bound of thread runs, with one line, and the next
// pass goes on.
TEST_F(ScriptLimits, APassRunsABoundedNumberOfThreads) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("code\nagain:\n  fork done\n  jmp again\ndone:\n  ret\n", bytes, error)) << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  ASSERT_EQ(ScriptThreadCount(id), 2);
  ScriptThreadsProcess(id);
  EXPECT_EQ(Errors(), std::vector<std::string>{"ScriptThreadsProcess - Script \"test.vmc\" passed the limit of 1024 "
                                               "thread runs in one pass; the rest run in the next pass."});
  EXPECT_EQ(ScriptThreadCount(id), 2);
  ScriptThreadsProcess(id);
  EXPECT_EQ(Errors().size(), 2u);
}

// The stack primitives keep the value bound too, and a listener event that
// finds the main stack full is dropped.
TEST_F(ScriptLimits, StackPushKeepsTheBound) {
  std::string bytes, error;
  ASSERT_TRUE(VmcAssemble("listener ev\ncode\nagain:\n  push 1\n  jmp again\nev:\n  push 2\n  ret\n", bytes, error))
      << error;
  scriptID id = Load(bytes);
  ASSERT_NE(id, 0);
  ASSERT_EQ(MainStack(id).size(), 65536u);
  EXPECT_FALSE(ScriptStackPush(ScriptIndexGet(id), 0, scriptValue::Integer(3)));
  ScriptEventSend(id, 5, "x");
  EXPECT_EQ(MainStack(id).size(), 65536u);
  EXPECT_TRUE(ScriptStackPop(ScriptIndexGet(id), 0));
  EXPECT_TRUE(ScriptStackPush(ScriptIndexGet(id), 0, scriptValue::Integer(3)));
}

// The defaults: what the program runs with.
TEST(ScriptLimitsDefaults, AreGenerous) {
  scriptLimits limits;
  EXPECT_EQ(limits.stackValues, 65536);
  EXPECT_EQ(limits.callDepth, 65536);
  EXPECT_EQ(limits.textBytes, 16 << 20);
  EXPECT_EQ(limits.instructions, int64_t(1) << 28);
  EXPECT_EQ(limits.threads, 64);
  EXPECT_EQ(limits.threadRunsPerPass, 1024);
}

}  // namespace
