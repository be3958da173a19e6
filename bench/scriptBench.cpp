// The bytecode interpreter against Lua 5.4 on the same loops, in one run.
//
// Four loops, written once in our assembler syntax (assembled here with
// vmc_tools) and once in Lua, with the same shape: the loop body, then the
// test at the bottom (ADD ... JL in ours, repeat ... until in Lua), except
// WhileLoop, which tests at the top.
//   AddLoop     a counted loop of ADD and JL: i += 1, s += i, 10 million times;
//   WhileLoop   the same sums with the test at the top (JGE out, JMP back in
//               ours, while ... do in Lua), 10 million times;
//   CallLoop    a loop that CALLs a small subroutine (x * 2 + 1) and adds its
//               result, 10 million times;
//   ConcatLoop  a loop of string concatenation: s = "item" .. i, 1 million
//               times (a fresh string each time, so memory stays flat).
// Each benchmark iteration runs both sides once, taking turns at going first
// so that drift in clock speed falls on both; the row's time is the
// interpreter's. Counters: vm_ms and lua_ms per run, vm_vs_lua the time ratio
// (below 1 means the interpreter is faster). After the run a table prints the
// medians over all iterations and their ratios; the goal is a ratio of at
// most 1.0 on the integer loops.
//
// With --count-once=LOOP (add, while, call or concat) the program runs that
// loop once on each side, 1 million times, inside CountedVm and CountedLua,
// for bench/scriptInstructions.sh to count with callgrind.
//
// Lua is reached with dlopen, never linked, so the rest of the project has
// no use of it; without liblua5.4.so.0 the benchmarks skip with an error.
// Both sides check their results, so a loop that ends early cannot pass for
// a fast one.
//
//   build/bench/scriptBench
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lua5.4/lua.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fwkScript.h"
#include "testSupport.h"
#include "vmcAssembler.h"

namespace {

using benchClock = std::chrono::steady_clock;

constexpr int32_t integerLoopCount = 10000000;
constexpr int32_t concatLoopCount = 1000000;

// The interpreter's side. The main code returns at once; the three entries
// sit at fixed addresses right after it (RET is one byte, JMP five), so the
// benchmark starts the main thread at them. Each loop takes its count at $-1
// and leaves its results in place of its locals for the benchmark to read.
const char* const vmSource = R"(
version 29
code
main:
  ret
  jmp AddLoop            ; @1
  jmp CallLoop           ; @6
  jmp ConcatLoop         ; @11
  jmp WhileLoop          ; @16

AddLoop:                 ; $-1 count
  push 0                 ; $+0 i
  push 0                 ; $+1 s
AddAgain:
  add 1, $+0
  add $+0, $+1
  jl $+0, $-1, AddAgain
  ret

WhileLoop:               ; $-1 count
  push 0                 ; $+0 i
  push 0                 ; $+1 s
WhileTest:
  jge $+0, $-1, WhileDone
  add 1, $+0
  add $+0, $+1
  jmp WhileTest
WhileDone:
  ret

CallLoop:                ; $-1 count
  push 0                 ; $+0 i
  push 0                 ; $+1 s
CallAgain:
  push $+0               ; $+2 the argument, replaced by the result
  call TwicePlusOne
  add $+2, $+1
  pop
  add 1, $+0
  jl $+0, $-1, CallAgain
  ret

TwicePlusOne:            ; $-1 x becomes x * 2 + 1
  mul 2, $-1
  add 1, $-1
  ret

ConcatLoop:              ; $-1 count
  push 0                 ; $+0 i
  push ""                ; $+1 s
ConcatAgain:
  mov "item", $+1
  add $+0, $+1
  add 1, $+0
  jl $+0, $-1, ConcatAgain
  ret
)";
constexpr int32_t addEntry = 1;
constexpr int32_t callEntry = 6;
constexpr int32_t concatEntry = 11;
constexpr int32_t whileEntry = 16;

// Lua's side: each chunk returns a function of the count giving i and s.
const char* const luaAddSource = R"(
return function(n)
  local i, s = 0, 0
  repeat
    i = i + 1
    s = s + i
  until i >= n
  return i, s
end)";
const char* const luaWhileSource = R"(
return function(n)
  local i, s = 0, 0
  while i < n do
    i = i + 1
    s = s + i
  end
  return i, s
end)";
const char* const luaCallSource = R"(
local function TwicePlusOne(x) return x * 2 + 1 end
return function(n)
  local i, s = 0, 0
  repeat
    s = s + TwicePlusOne(i)
    i = i + 1
  until i >= n
  return i, s
end)";
const char* const luaConcatSource = R"(
return function(n)
  local i, s = 0, ""
  repeat
    s = "item" .. i
    i = i + 1
  until i >= n
  return i, s
end)";

// The few entry points of the Lua library that the benchmark uses.
// The Lua stack slots that hold the prepared loop functions.
constexpr int luaSlots = 4;

struct luaLibrary {
  void* handle = nullptr;
  lua_State* (*newState)() = nullptr;
  void (*close)(lua_State*) = nullptr;
  int (*loadString)(lua_State*, const char*) = nullptr;
  int (*pcallk)(lua_State*, int, int, int, lua_KContext, lua_KFunction) = nullptr;
  void (*setTop)(lua_State*, int) = nullptr;
  void (*pushValue)(lua_State*, int) = nullptr;
  void (*pushInteger)(lua_State*, lua_Integer) = nullptr;
  lua_Integer (*toIntegerX)(lua_State*, int, int*) = nullptr;
  const char* (*toLString)(lua_State*, int, size_t*) = nullptr;
  lua_State* state = nullptr;
  std::string error;

  template <typename F>
  bool Find(F& entry, const char* name) {
    entry = reinterpret_cast<F>(dlsym(handle, name));
    if (!entry) error = std::string("no ") + name + " in liblua5.4.so.0";
    return entry != nullptr;
  }

  luaLibrary() {
    handle = dlopen("liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      error = "liblua5.4.so.0 is not installed (apt-get install liblua5.4-0)";
      return;
    }
    if (!Find(newState, "luaL_newstate") || !Find(close, "lua_close") ||
        !Find(loadString, "luaL_loadstring") || !Find(pcallk, "lua_pcallk") ||
        !Find(setTop, "lua_settop") || !Find(pushValue, "lua_pushvalue") ||
        !Find(pushInteger, "lua_pushinteger") || !Find(toIntegerX, "lua_tointegerx") ||
        !Find(toLString, "lua_tolstring"))
      return;
    state = newState();
    if (!state) error = "luaL_newstate failed";
  }
  ~luaLibrary() {
    if (state) close(state);
    if (handle) dlclose(handle);
  }

  // Compiles a chunk and runs it, leaving the function it returns at stack
  // index `slot`. False with the message in error.
  bool Prepare(const char* source, int slot) {
    setTop(state, slot - 1);
    if (loadString(state, source) != LUA_OK || pcallk(state, 0, 1, 0, 0, nullptr) != LUA_OK) {
      const char* message = toLString(state, -1, nullptr);
      error = message ? message : "chunk failed";
      return false;
    }
    return true;
  }

  // Calls the function at `slot` with n; the two results stay on top.
  bool Run(int slot, lua_Integer n) {
    setTop(state, luaSlots);
    pushValue(state, slot);
    pushInteger(state, n);
    return pcallk(state, 1, 2, 0, 0, nullptr) == LUA_OK;
  }
};

constexpr int luaAddSlot = 1;
constexpr int luaCallSlot = 2;
constexpr int luaConcatSlot = 3;
constexpr int luaWhileSlot = 4;

struct Fixture {
  TestFolder folder;
  scriptID id = 0;
  std::string error;
  luaLibrary lua;

  Fixture() {
    CoreStart();
    ScriptInit();
    std::string bytes;
    if (!VmcAssemble(vmSource, bytes, error)) return;
    folder.write("game/bench.vmc", bytes);
    id = ScriptLoad("bench.vmc");
    if (id == 0) error = "ScriptLoad failed";
    if (!lua.state) return;
    if (!lua.Prepare(luaAddSource, luaAddSlot) || !lua.Prepare(luaCallSource, luaCallSlot) ||
        !lua.Prepare(luaConcatSource, luaConcatSlot) || !lua.Prepare(luaWhileSource, luaWhileSlot))
      lua.setTop(lua.state, 0);
  }
  ~Fixture() {
    if (id) ScriptUnload(id);
    ScriptFinal();
    CoreStop();
  }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// What a loop leaves: the count reached and the last s.
struct loopResult {
  int64_t i = 0;
  scriptValue s;
};

// Runs one loop on the main thread: pushes the count, starts at the entry,
// reads the two locals and pops everything the run left.
bool VmRun(int32_t entry, int32_t count, loopResult& result) {
  const int32_t position = ScriptIndexGet(fixture().id);
  if (!ScriptStackPush(position, 0, scriptValue::Integer(count))) return false;
  bool ok = ScriptThreadStart(position, 0, entry);
  scriptValue i;
  ok = ok && ScriptStackGet(position, 0, 1, i) && ScriptStackGet(position, 0, 2, result.s);
  result.i = i.integer;
  while (ScriptStackPop(position, 0)) {
  }
  return ok;
}

bool LuaRun(int slot, int32_t count, loopResult& result) {
  luaLibrary& lua = fixture().lua;
  if (!lua.Run(slot, count)) return false;
  int isNumber = 0;
  result.i = lua.toIntegerX(lua.state, -2, &isNumber);
  lua_Integer s = lua.toIntegerX(lua.state, -1, &isNumber);
  if (isNumber) {
    result.s = scriptValue::Integer(static_cast<int32_t>(static_cast<uint32_t>(s)));
  } else {
    size_t length = 0;
    const char* text = lua.toLString(lua.state, -1, &length);
    result.s = scriptValue::String(text ? std::string(text, length) : std::string());
  }
  return true;
}

bool SameResult(const loopResult& a, const loopResult& b) {
  if (a.i != b.i || a.s.type != b.s.type) return false;
  return a.s.type == scriptValueString ? a.s.text == b.s.text : a.s.integer == b.s.integer;
}

struct timings {
  std::vector<double> vm, lua;
};
std::map<std::string, timings>& Collected() {
  static std::map<std::string, timings> collected;
  return collected;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Compare(benchmark::State& state, const char* name, int32_t entry, int slot, int32_t count) {
  Fixture& f = fixture();
  if (!f.error.empty() || f.id == 0) {
    state.SkipWithError(("interpreter: " + f.error).c_str());
    return;
  }
  if (!f.lua.state || !f.lua.error.empty()) {
    state.SkipWithError(("Lua 5.4: " + f.lua.error).c_str());
    return;
  }
  timings& t = Collected()[name];
  bool vmFirst = true;
  for (auto _ : state) {
    loopResult vm, lua;
    double vmSeconds = 0, luaSeconds = 0;
    bool vmOk = false, luaOk = false;
    for (int side = 0; side < 2; ++side) {
      const bool runVm = (side == 0) == vmFirst;
      const auto start = benchClock::now();
      if (runVm) vmOk = VmRun(entry, count, vm);
      else luaOk = LuaRun(slot, count, lua);
      const double seconds = std::chrono::duration<double>(benchClock::now() - start).count();
      (runVm ? vmSeconds : luaSeconds) = seconds;
    }
    vmFirst = !vmFirst;
    if (!vmOk || !luaOk || !SameResult(vm, lua)) {
      state.SkipWithError("the two sides disagree on the loop's result");
      return;
    }
    state.SetIterationTime(vmSeconds);
    t.vm.push_back(vmSeconds);
    t.lua.push_back(luaSeconds);
  }
  const double vmMedian = Median(t.vm), luaMedian = Median(t.lua);
  state.counters["vm_ms"] = vmMedian * 1e3;
  state.counters["lua_ms"] = luaMedian * 1e3;
  state.counters["vm_vs_lua"] = luaMedian > 0 ? vmMedian / luaMedian : 0;
  state.counters["vm_ns_per_loop"] = vmMedian * 1e9 / count;
}

void AddLoop(benchmark::State& state) { Compare(state, "AddLoop", addEntry, luaAddSlot, integerLoopCount); }
void WhileLoop(benchmark::State& state) {
  Compare(state, "WhileLoop", whileEntry, luaWhileSlot, integerLoopCount);
}
void CallLoop(benchmark::State& state) { Compare(state, "CallLoop", callEntry, luaCallSlot, integerLoopCount); }
void ConcatLoop(benchmark::State& state) {
  Compare(state, "ConcatLoop", concatEntry, luaConcatSlot, concatLoopCount);
}

BENCHMARK(AddLoop)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(WhileLoop)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(CallLoop)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(ConcatLoop)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// One run of a loop on each side for callgrind to count: the count runs
// inside these two only (--toggle-collect).
constexpr int32_t countedLoopCount = 1000000;

__attribute__((noinline)) bool CountedVm(int32_t entry, loopResult& result) {
  return VmRun(entry, countedLoopCount, result);
}
__attribute__((noinline)) bool CountedLua(int slot, loopResult& result) {
  return LuaRun(slot, countedLoopCount, result);
}

// --count-once=LOOP: 0 when both sides ran and agree.
int CountOnce(const std::string& loop) {
  struct entry {
    const char* name;
    int32_t vm;
    int lua;
  };
  const entry entries[] = {{"add", addEntry, luaAddSlot},
                           {"while", whileEntry, luaWhileSlot},
                           {"call", callEntry, luaCallSlot},
                           {"concat", concatEntry, luaConcatSlot}};
  Fixture& f = fixture();
  if (!f.error.empty() || f.id == 0 || !f.lua.state || !f.lua.error.empty()) {
    std::fprintf(stderr, "not ready: %s%s\n", f.error.c_str(), f.lua.error.c_str());
    return 1;
  }
  for (const entry& e : entries) {
    if (loop != e.name) continue;
    loopResult vm, lua;
    const bool ok = CountedVm(e.vm, vm) && CountedLua(e.lua, lua) && SameResult(vm, lua);
    std::printf("iterations %d\n", countedLoopCount);
    return ok ? 0 : 1;
  }
  std::fprintf(stderr, "unknown loop %s\n", loop.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string once = "--count-once=";
  if (argc == 2 && std::string(argv[1]).rfind(once, 0) == 0) return CountOnce(argv[1] + once.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Collected().empty()) return 0;
  std::printf("\n%-12s %12s %12s %10s\n", "loop", "vm median", "lua median", "vm / lua");
  for (const auto& [name, t] : Collected()) {
    const double vm = Median(t.vm), lua = Median(t.lua);
    std::printf("%-12s %9.1f ms %9.1f ms %10.2f\n", name.c_str(), vm * 1e3, lua * 1e3,
                lua > 0 ? vm / lua : 0.0);
  }
  std::printf("goal: vm / lua at most 1.00 on AddLoop, WhileLoop and CallLoop\n");
  return 0;
}
